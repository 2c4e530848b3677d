// What a waiting file holds, and how it is read back.
#include "WaitingFile.h"

#include <algorithm>
#include <charconv>

#include "FileNames.h"
#include "HistoryRow.h"

namespace {

// Far more than the rows that ever wait, a few hundred kilobytes.
constexpr std::size_t kWaitingFileLimit = std::size_t{4} << 20;

// These words stand in files on disk: after a change to one, readValueLine takes an older file's
// value lines for rows.
constexpr std::string_view kMatchPeak = "peak";
constexpr std::string_view kTyped = "typed";
constexpr std::string_view kValueFileExtension = ".txt";

std::string_view sourceName(ValueSource source) { return source == ValueSource::typed ? kTyped : kMatchPeak; }

// A whole number in decimal text, an optional "-" and digits, that fits 32 bits.
std::optional<int32_t> wholeNumber(std::string_view text) {
  int32_t number = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no "+", and a number past 32 bits is an error. "15x"
  // gives 15 but stops before the "x", so the test against `end` refuses it.
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// Reads a line as a waiting value into `values`; false when it is no such line (a row).
bool readValueLine(std::string_view line, WaitingValues& values) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    // At the last field `comma` is npos, and substr cuts the huge length down to what is left.
    fields.push_back(line.substr(at, comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // The count is tested first, since the fields are read by index from here on.
  if (fields.size() != 3 || !fields[0].ends_with(kValueFileExtension)) return false;
  const TrackedMode* mode = findModeByVarName(fields[0].substr(0, fields[0].size() - kValueFileExtension.size()));
  const std::optional<int32_t> value = wholeNumber(fields[1]);
  if (mode == nullptr || !value || (fields[2] != kMatchPeak && fields[2] != kTyped)) return false;
  // Set only once every field has passed, so a refused line changes nothing; a second line for the
  // same mode replaces the first.
  values[tableIndex(*mode)] = WaitingValue{*value, fields[2] == kTyped ? ValueSource::typed : ValueSource::matchPeak};
  return true;
}

}  // namespace

WaitingValue laterWaitingValue(const WaitingValue& earlier, const WaitingValue& later) {
  // Peaks 1500 then 1480 keep 1500, but a typed 1450 then a peak of 1480 gives 1480.
  if (earlier.source == ValueSource::matchPeak && later.source == ValueSource::matchPeak)
    return earlier.value > later.value ? earlier : later;
  return later;
}

bool anyValue(const WaitingValues& values) {
  return std::ranges::any_of(values, [](const auto& value) { return value.has_value(); });
}

bool WaitingContent::empty() const { return rows.empty() && !anyValue(values); }

std::string waitingFileText(const std::deque<std::string>& rows, const WaitingValues& values) {
  std::string text = historyLines(rows);
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (const std::optional<WaitingValue>& waiting = values[tableIndex(mode)]) {
      // The name must come out as the mode's varName plus ".txt", or readValueLine will not know
      // the line again.
      text.append(valueFileName(mode.varName)).append(",").append(std::to_string(waiting->value)).append(",");
      text.append(sourceName(waiting->source)).append("\r\n");
    }
  }
  return text;
}

WaitingContent waitingContent(std::string_view text) {
  WaitingContent content;
  for (const std::string_view line : filledLines(text)) {
    // A line refused as a value is kept as a row, unchanged and unchecked.
    if (!readValueLine(line, content.values)) content.rows.emplace_back(line);
  }
  return content;
}

filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, WaitingContent& content) {
  std::string text;
  bool tooLong = false;
  filestore::ReadOutcome outcome = filestore::readPieces(path, [&](std::string_view piece) {
    // Tested before the append, so `text` never grows past the limit.
    tooLong = text.size() + piece.size() > kWaitingFileLimit;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  // A read broken off at the limit must not pass for a whole file.
  if (outcome == filestore::ReadOutcome::read && tooLong) outcome = filestore::ReadOutcome::unreadable;
  // Earlier content is replaced even on failure, so only the outcome tells an empty file from an
  // unread one.
  content = outcome == filestore::ReadOutcome::read ? waitingContent(text) : WaitingContent{};
  return outcome;
}
