// What a waiting file holds, how it is read back, and how a value that waits lands.
#include "WaitingFile.h"

#include <algorithm>
#include <charconv>

#include "CsvFields.h"
#include "FileNames.h"
#include "HistoryRow.h"

namespace {

// Far more than the rows that ever wait, a few hundred kilobytes.
constexpr std::size_t kWaitingFileLimit = std::size_t{4} << 20;

constexpr std::string_view kMatchPeak = "peak";
constexpr std::string_view kTyped = "typed";
constexpr std::string_view kCandidate = "candidate";

std::string_view sourceName(ValueSource source) {
  switch (source) {
    case ValueSource::typed:
      return kTyped;
    case ValueSource::candidate:
      return kCandidate;
    case ValueSource::matchPeak:
      break;
  }
  return kMatchPeak;
}

std::optional<ValueSource> sourceNamed(std::string_view name) {
  if (name == kMatchPeak) return ValueSource::matchPeak;
  if (name == kTyped) return ValueSource::typed;
  if (name == kCandidate) return ValueSource::candidate;
  return std::nullopt;
}

// A whole number in decimal text, an optional "-" and digits, that fits its type.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// A value line read: its mode and value; none for a line that is no value line.
struct ValueLine {
  const TrackedMode* mode = nullptr;
  WaitingValue value;
};
std::optional<ValueLine> readValueLine(std::string_view line, int64_t written, CsvFields& fields) {
  splitFields(line, ',', fields);
  // Three fields: a line of an earlier version, which wrote no time.
  if (fields.count != 3 && fields.count != 4) return std::nullopt;
  const TrackedMode* mode = modeOfValueFile(fields.field[0]);
  const std::optional<int32_t> value = wholeNumber<int32_t>(fields.field[1]);
  const std::optional<ValueSource> source = sourceNamed(fields.field[2]);
  const std::optional<int64_t> time =
      fields.count == 4 ? wholeNumber<int64_t>(fields.field[3]) : std::optional<int64_t>(written);
  if (mode == nullptr || !value || !source || !time || *time < 0) return std::nullopt;
  if (fields.count == 3 && *source == ValueSource::candidate) return std::nullopt;
  return ValueLine{mode, WaitingValue{*value, *source, *time, {}}};
}

// Whether `line` is the row a candidate of `mode` with `value` would add.
bool isCandidateRow(std::string_view line, const TrackedMode& mode, int32_t value, CsvFields& fields) {
  RowMeaning row;
  return readRowMeaning(line, false, fields, row) == RowVerdict::row && row.mode == &mode && row.rating == value;
}

bool isRow(std::string_view line, CsvFields& fields) {
  RowMeaning row;
  return readRowMeaning(line, false, fields, row) == RowVerdict::row;
}

}  // namespace

WaitingValue laterWaitingValue(const WaitingValue& earlier, const WaitingValue& later) {
  if (later.source == ValueSource::typed) return later;
  if (earlier.source == ValueSource::typed) {
    WaitingValue raised = earlier;
    raised.value = std::max(earlier.value, later.value);
    return raised;
  }
  return earlier.value >= later.value ? earlier : later;
}

std::optional<WaitingValue> valueInOrder(std::vector<WaitingValue> values) {
  if (values.empty()) return std::nullopt;
  std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  WaitingValue together = values.front();
  for (std::size_t i = 1; i < values.size(); ++i) together = laterWaitingValue(together, values[i]);
  return together;
}

bool anyValue(const WaitingValues& values) {
  return std::ranges::any_of(values, [](const auto& value) { return value.has_value(); });
}

bool WaitingContent::empty() const { return rows.empty() && !anyValue(values) && unread.empty(); }

std::string waitingFileText(const std::deque<std::string>& rows, const WaitingValues& values,
                            const std::vector<std::string>& unread) {
  std::string text = historyLines(rows);
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (const std::optional<WaitingValue>& waiting = values[tableIndex(mode)]) {
      text.append(valueFileName(mode.varName)).append(",").append(std::to_string(waiting->value)).append(",");
      text.append(sourceName(waiting->source)).append(",").append(std::to_string(waiting->time)).append("\r\n");
      if (waiting->source == ValueSource::candidate) text.append(waiting->row).append("\r\n");
    }
  }
  for (const std::string& line : unread) text.append(line).append("\r\n");
  return text;
}

WaitingContent waitingContent(std::string_view text, int64_t written) {
  WaitingContent content;
  CsvFields fields;
  const std::vector<std::string_view> lines = filledLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    std::optional<ValueLine> read = readValueLine(line, written, fields);
    if (read && read->value.source == ValueSource::candidate) {
      if (i + 1 < lines.size() && isCandidateRow(lines[i + 1], *read->mode, read->value.value, fields)) {
        read->value.row = lines[++i];
      } else {
        read.reset();
      }
    }
    if (read) {
      std::optional<WaitingValue>& waiting = content.values[tableIndex(*read->mode)];
      if (!waiting) {
        waiting = read->value;
      } else {
        // Two lines for one file, which the plug-in never writes: they land in the order they came.
        const bool readFirst = read->value.time < waiting->time;
        waiting = readFirst ? laterWaitingValue(read->value, *waiting) : laterWaitingValue(*waiting, read->value);
      }
    } else if (isRow(line, fields)) {
      content.rows.emplace_back(line);
    } else {
      content.unread.emplace_back(line);
    }
  }
  return content;
}

filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, WaitingContent& content) {
  std::string text;
  bool tooLong = false;
  filestore::ReadOutcome outcome = filestore::readPieces(path, [&](std::string_view piece) {
    tooLong = text.size() + piece.size() > kWaitingFileLimit;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  if (outcome == filestore::ReadOutcome::read && tooLong) outcome = filestore::ReadOutcome::unreadable;
  // The file was written after the values it holds: none came later. Just past that time, so that
  // a value file the system stamped in the same tick of its coarser clock is not taken for later;
  // now, where that time cannot be told.
  const std::optional<int64_t> written = filestore::lastWritten(path);
  content = outcome == filestore::ReadOutcome::read
                ? waitingContent(text, written ? *written + 1 : filestore::clockNow())
                : WaitingContent{};
  return outcome;
}

StoredValue readStoredValue(const std::filesystem::path& path, std::chrono::milliseconds lockWait) {
  StoredValue stored;
  stored.written = filestore::lastWritten(path);
  stored.outcome = readValueFile(path, stored.value, lockWait);
  return stored;
}

Weighing weighValue(const StoredValue& stored, const WaitingValue& waiting) {
  using Verdict = Weighing::Verdict;
  const bool read = stored.outcome == filestore::ReadOutcome::read;
  // Where when the file was written cannot be told, it is taken for older than the value.
  if (stored.outcome != filestore::ReadOutcome::missing && stored.written && *stored.written >= waiting.time) {
    return {Verdict::keep, stored.value};
  }
  if (waiting.source == ValueSource::typed) return {Verdict::write, waiting.value};
  if (stored.outcome == filestore::ReadOutcome::unreadable) return {Verdict::waits, stored.value};
  const bool above = !read || waiting.value > stored.value ||
                     (waiting.source == ValueSource::matchPeak && waiting.value == stored.value);
  return above ? Weighing{Verdict::write, waiting.value} : Weighing{Verdict::keep, stored.value};
}

StoredValue onceLanded(StoredValue stored, const std::optional<WaitingValue>& waiting) {
  if (!waiting) return stored;
  const Weighing weighed = weighValue(stored, *waiting);
  if (weighed.verdict == Weighing::Verdict::write) {
    stored.outcome = filestore::ReadOutcome::read;
    stored.value = weighed.value;
  }
  return stored;
}

WaitingValues valuesWaitingIn(const std::filesystem::path& folder) {
  std::array<std::vector<WaitingValue>, kModeCount> came;
  for (const filestore::ProcessFile& file : filestore::processFiles(filestore::listFolder(folder), waitingFileWriter)) {
    WaitingContent content;
    if (readWaitingFile(file.path, content) != filestore::ReadOutcome::read) continue;
    for (std::size_t i = 0; i < kModeCount; ++i) {
      if (content.values[i]) came[i].push_back(std::move(*content.values[i]));
    }
  }
  WaitingValues values;
  for (std::size_t i = 0; i < kModeCount; ++i) values[i] = valueInOrder(std::move(came[i]));
  return values;
}
