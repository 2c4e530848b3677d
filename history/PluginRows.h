// The plug-in's own rows, "Mode,rating,rank,dd/mm/yyyy", read on a path of their own: every row of
// a long history comes here, so it is one pass with no copy. Inline, for the reader's loop.
#pragma once

#include <algorithm>
#include <array>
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

// The modes' history names in table order, each with the comma after it as a row's first eight
// bytes hold them: a row looks its mode up with one compare of eight bytes per name.
struct HistoryName {
  std::string_view name;
  const TrackedMode* mode = nullptr;  // so that a row takes its mode without a call
  uint64_t head = 0;                  // the first eight bytes of the name and its comma (fewer, for a shorter one)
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
      const std::string withComma = std::string(name) + ',';
      const std::string counted(std::min<std::size_t>(withComma.size(), 8), '\xFF');
      named[i] = {name, &modesInTableOrder()[i], firstEightBytes(withComma), firstEightBytes(counted)};
    }
    return named;
  }();
  return names;
}

// Where the first comma or line end at or after `from` is, or npos.
inline std::size_t findCommaOrLineEnd(std::string_view text, std::size_t from) {
  return wordsearch::findFirst(
      text, from, [](uint64_t word) { return wordsearch::byteMask(word, ',') | wordsearch::byteMask(word, '\n'); },
      [](char c) { return c == ',' || c == '\n'; });
}

// The number of the two digits at `text`; -1 when they are not two digits.
inline int twoDigits(const char* text) {
  const auto tens = static_cast<unsigned>(text[0] - '0');
  const auto ones = static_cast<unsigned>(text[1] - '0');
  return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// The mode whose name and comma begin `text`; `at` is then just past the comma.
inline const TrackedMode* modeAtStart(std::string_view text, std::size_t& at) {
  const uint64_t head = firstEightBytes(text);
  for (const HistoryName& named : historyNames()) {
    const std::size_t length = named.name.size();
    if (((head ^ named.head) & named.mask) == 0 && text.size() > length && text[length] == ',' &&
        (length < 8 || text.substr(8, length - 8) == named.name.substr(8))) {
      at = length + 1;
      return named.mode;
    }
  }
  return nullptr;
}

// Reads a row written exactly as the plug-in writes it from the start of `text`: a known mode, a
// rating of one to nine digits, a rank with no comma and no quote first, and the date "dd/mm/yyyy".
// Returns the row's length, up to its line end, or 0 for none. A line in any other form is left
// to the general reading, which reads this form the same way.
inline std::size_t pluginRowLength(std::string_view text, ReadRow& row, DateReading& reading,
                                   std::string_view& dateText) {
  // Any row of this form is longer than eight bytes.
  if (text.size() <= 8) return 0;
  std::size_t at = 0;
  row.mode = modeAtStart(text, at);
  if (row.mode == nullptr) return 0;
  const std::size_t ratingStart = at;
  int32_t rating = 0;
  while (at < text.size() && isDigit(text[at]) && at - ratingStart < 9) rating = rating * 10 + (text[at++] - '0');
  if (at == ratingStart || at >= text.size() || text[at] != ',') return 0;
  const std::size_t rankEnd = findCommaOrLineEnd(text, at + 1);
  if (rankEnd == std::string_view::npos || text[rankEnd] != ',' || text.size() < rankEnd + 11) return 0;
  // Blanks around the rank go, as in every other row; the title of tier 21 begins with one.
  const std::string_view rank = trimmed(text.substr(at + 1, rankEnd - at - 1));
  if (!rank.empty() && rank.front() == '"') return 0;
  const std::string_view day = text.substr(rankEnd + 1, 10);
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
