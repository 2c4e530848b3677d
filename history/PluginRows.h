// The plug-in's own rows, "Mode,rating,rank,dd/mm/yyyy", read on a path of their own: every row of
// a long history comes here, so it is one pass with no copy. Inline, for the reader's loop.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "CsvFields.h"
#include "Dates.h"
#include "HistoryReader.h"
#include "ModeTable.h"
#include "WordSearch.h"

namespace pluginrows {

// The modes' history names in table order, each with its first eight bytes as a row holds them: a
// row looks its mode up by the length of its first field and one compare of eight bytes.
struct HistoryName {
  std::string_view name;
  const TrackedMode* mode = nullptr;  // so that a row takes its mode without a call
  uint64_t head = 0;                  // the name's first eight bytes (fewer, for a shorter name)
  uint64_t mask = 0;                  // which bytes of `head` count
};

inline uint64_t firstEightBytes(std::string_view text) {
  uint64_t word = 0;
  std::memcpy(&word, text.data(), std::min<std::size_t>(text.size(), 8));
  return word;
}

inline const std::array<HistoryName, kModeCount>& historyNames() {
  static const auto names = [] {
    std::array<HistoryName, kModeCount> named;
    for (std::size_t i = 0; i < kModeCount; ++i) {
      const std::string_view name = modesInTableOrder()[i].historyName;
      const std::string counted(std::min<std::size_t>(name.size(), 8), '\xFF');
      named[i] = {name, &modesInTableOrder()[i], firstEightBytes(name), firstEightBytes(counted)};
    }
    return named;
  }();
  return names;
}

// The number of the two digits at `text`; -1 when they are not two digits.
inline int twoDigits(const char* text) {
  const auto tens = static_cast<unsigned>(text[0] - '0');
  const auto ones = static_cast<unsigned>(text[1] - '0');
  return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// The mode whose history name is the `length` bytes that begin `text`, which holds more than eight.
// Its eight bytes are read at once, and no view is cut with a check: a call or a throw on this path
// would cost every row of a long history.
inline const TrackedMode* modeNamed(std::string_view text, std::size_t length) {
  uint64_t head = 0;
  std::memcpy(&head, text.data(), 8);
  for (const HistoryName& named : historyNames()) {
    if (named.name.size() == length && ((head ^ named.head) & named.mask) == 0 &&
        (length <= 8 || std::string_view(text.data() + 8, length - 8) == named.name.substr(8))) {
      return named.mode;
    }
  }
  return nullptr;
}

// The commas and line ends among the 64 bytes at `data`, one bit each.
inline uint64_t separatorBits(const char* data) {
  uint64_t bits = 0;
  for (unsigned at = 0; at < 64; at += 16)
    bits |= static_cast<uint64_t>(wordsearch::eitherBits(data + at, ',', '\n')) << at;
  return bits;
}

// The commas and line ends among the first 64 bytes of `text`, one bit each; bytes past its end
// count as neither.
inline uint64_t separatorBits(std::string_view text) {
  if (text.size() >= 64) return separatorBits(text.data());
  char window[64] = {};
  std::memcpy(window, text.data(), text.size());
  return separatorBits(window);
}

// Reads a row written exactly as the plug-in writes it from the start of `text`: a known mode, a
// rating of one to nine digits, a rank with no comma and no quote first, and the date "dd/mm/yyyy",
// its fields ending within the first 64 bytes. Returns the row's length, up to its line end, or 0
// for none. A line in any other form is left to the general reading, which reads this form the
// same way.
inline std::size_t pluginRowLength(std::string_view text, ReadRow& row, DateReading& reading,
                                   std::string_view& dateText) {
  // Any row of this form is longer than eight bytes.
  if (text.size() <= 8) return 0;
  // The first three separators end the mode, the rating and the rank; each must be a comma.
  uint64_t separators = separatorBits(text);
  const auto modeEnd = static_cast<std::size_t>(std::countr_zero(separators));
  separators &= separators - 1;
  const auto ratingEnd = static_cast<std::size_t>(std::countr_zero(separators));
  separators &= separators - 1;
  const auto rankEnd = static_cast<std::size_t>(std::countr_zero(separators));
  if (rankEnd >= 64 || text[modeEnd] != ',' || text[ratingEnd] != ',' || text[rankEnd] != ',') return 0;
  if (ratingEnd == modeEnd + 1 || ratingEnd - modeEnd - 1 > 9 || text.size() < rankEnd + 11) return 0;
  row.mode = modeNamed(text, modeEnd);
  if (row.mode == nullptr) return 0;
  int32_t rating = 0;
  for (std::size_t at = modeEnd + 1; at < ratingEnd; ++at) {
    if (!isDigit(text[at])) return 0;
    rating = rating * 10 + (text[at] - '0');
  }
  // Blanks around the rank go, as in every other row; the title of tier 21 begins with one.
  const std::string_view rank = trimmed(std::string_view(text.data() + ratingEnd + 1, rankEnd - ratingEnd - 1));
  if (!rank.empty() && rank.front() == '"') return 0;
  const std::string_view day(text.data() + rankEnd + 1, 10);
  if (day[2] != '/' || day[5] != '/') return 0;
  const int dayOrMonth = twoDigits(day.data());
  const int monthOrDay = twoDigits(day.data() + 3);
  const int centuries = twoDigits(day.data() + 6);
  const int years = twoDigits(day.data() + 8);
  if (dayOrMonth < 0 || monthOrDay < 0 || centuries < 0 || years < 0) return 0;
  row.rating = rating;
  row.rank = rank;
  reading = readDayMonth(dayOrMonth, monthOrDay, centuries * 100 + years);
  dateText = day;
  return rankEnd + 11;
}

}  // namespace pluginrows
