#include "History.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool digitsOnly(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const TrackedMode* modeByHistoryName(std::string_view name) {
  for (const TrackedMode& mode : modesInRowOrder()) {
    if (name == mode.historyName) return &mode;
  }
  return nullptr;
}

// Splits a row at its commas into `parts`; the number of fields, counting on past four.
std::size_t splitFields(std::string_view line, std::string_view (&parts)[4]) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (count < 4) parts[count] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    ++count;
    if (comma == std::string_view::npos) return count;
    start = comma + 1;
  }
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

int64_t Date::daysSinceEpoch() const {
  // Days from a civil date on the proleptic Gregorian calendar, counting March as the first month.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Date Date::fromDaysSinceEpoch(int64_t days) {
  // The inverse of daysSinceEpoch, again with March as the first month of the year.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t marchMonth = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
  return Date{static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month,
              static_cast<int>(dayOfYear - (153 * marchMonth + 2) / 5 + 1)};
}

std::string Date::text() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
  return buffer;
}

std::optional<Date> parseDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const std::string_view day = text.substr(0, 2);
  const std::string_view month = text.substr(3, 2);
  const std::string_view year = text.substr(6, 4);
  if (!digitsOnly(day) || !digitsOnly(month) || !digitsOnly(year)) return std::nullopt;
  Date date;
  std::from_chars(day.data(), day.data() + 2, date.day);
  std::from_chars(month.data(), month.data() + 2, date.month);
  std::from_chars(year.data(), year.data() + 4, date.year);
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

void HistoryReader::feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(piece);
      return;
    }
    if (partial_.empty()) {
      readLine(piece.substr(0, end), true);
    } else {
      partial_.append(piece.substr(0, end));
      readLine(partial_, true);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

void HistoryReader::finish() {
  if (!partial_.empty()) readLine(partial_, false);
  partial_.clear();
}

void HistoryReader::readLine(std::string_view line, bool ended) {
  ++lineNumber_;
  if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.find_first_not_of(" \t") == std::string_view::npos) return;
  const bool first = !seenContent_;
  seenContent_ = true;
  if (first && line == kHistoryHeader) return;

  std::string_view parts[4];
  const std::size_t fieldCount = splitFields(line, parts);
  if (fieldCount != 4) {
    warn_(lineNumber_, !ended && fieldCount < 4
                           ? "the last row is torn off; skipped"
                           : "expected 4 fields, found " + std::to_string(fieldCount) + "; skipped");
    return;
  }
  HistoryRow row;
  row.mode = modeByHistoryName(parts[0]);
  if (row.mode == nullptr) {
    warn_(lineNumber_, "unknown mode " + quoted(parts[0]) + "; skipped");
    return;
  }
  const std::string_view rating = parts[1];
  const auto [stop, failure] = std::from_chars(rating.data(), rating.data() + rating.size(), row.rating);
  if (rating.empty() || failure != std::errc() || stop != rating.data() + rating.size()) {
    warn_(lineNumber_, "rating " + quoted(rating) + " is not a whole number; skipped");
    return;
  }
  row.rank = parts[2];
  if (!parts[3].empty()) {
    row.date = parseDate(parts[3]);
    if (!row.date) {
      warn_(lineNumber_, !ended ? "the last row's date is torn off; kept without a date"
                                : "date " + quoted(parts[3]) + " is not dd/mm/yyyy; kept without a date");
    }
  }
  row.line = lineNumber_;
  row.text = line;
  onRow_(row);
}

filestore::ReadOutcome readHistoryFile(const std::filesystem::path& path, const RowSink& onRow, const Warn& warn) {
  HistoryReader reader(onRow, warn);
  const filestore::ReadOutcome outcome = filestore::readPieces(path, [&](std::string_view piece) {
    reader.feed(piece);
    return true;
  });
  if (outcome == filestore::ReadOutcome::read) reader.finish();
  return outcome;
}

void History::keep(const HistoryRow& row) {
  // A deque never moves what it holds, so the kept row's texts stay where they point.
  const std::string& line = lines.emplace_back(row.text);
  HistoryRow kept = row;
  kept.text = line;
  kept.rank =
      std::string_view(line).substr(static_cast<std::size_t>(row.rank.data() - row.text.data()), row.rank.size());
  rows.push_back(kept);
}

History readHistory(std::string_view text, const Warn& warn) {
  History history;
  HistoryReader reader([&](const HistoryRow& row) { history.keep(row); }, warn);
  reader.feed(text);
  reader.finish();
  return history;
}

bool ModeSummary::lost() const {
  if (!best || stored == filestore::ReadOutcome::unreadable) return false;
  return stored == filestore::ReadOutcome::missing || storedValue < best->rating;
}

std::vector<ModeSummary> valueFilesOf(const std::filesystem::path& folder) {
  std::vector<ModeSummary> modes;
  for (const TrackedMode& mode : modesInRowOrder()) {
    ModeSummary summary;
    summary.mode = &mode;
    summary.stored = readModeFile(folder / (std::string(mode.varName) + ".txt"), summary.storedValue);
    modes.push_back(std::move(summary));
  }
  return modes;
}

void count(std::vector<ModeSummary>& modes, const HistoryRow& row) {
  ModeSummary& summary = modes[rowIndex(*row.mode)];
  ++summary.peaks;
  if (!summary.best || row.rating > summary.best->rating) {
    summary.best = Peak{row.rating, std::string(row.rank), row.date, row.line};
  }
}

std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<HistoryRow>& rows) {
  std::vector<ModeSummary> modes = valueFilesOf(folder);
  for (const HistoryRow& row : rows) count(modes, row);
  return modes;
}

std::string summaryNote(const ModeSummary& mode) {
  if (mode.stored == filestore::ReadOutcome::unreadable) return "value file cannot be read";
  if (!mode.best) return mode.stored == filestore::ReadOutcome::missing ? "no value file, no peaks" : "";
  const std::string best = std::to_string(mode.best->rating);
  if (mode.stored == filestore::ReadOutcome::missing) return "value file missing: restore brings back " + best;
  if (mode.storedValue < mode.best->rating) return "lost peak: restore brings back " + best;
  if (mode.storedValue > mode.best->rating) return "above the history: edited by hand";
  return "";
}

std::string storedText(const ModeSummary& mode) {
  switch (mode.stored) {
    case filestore::ReadOutcome::read:
      return std::to_string(mode.storedValue);
    case filestore::ReadOutcome::missing:
      return "missing";
    case filestore::ReadOutcome::unreadable:
      break;
  }
  return "unreadable";
}

std::string bestDateText(const ModeSummary& mode) {
  if (!mode.best) return "";
  return mode.best->date ? mode.best->date->text() : "no date";
}

std::string formatSummary(const std::vector<ModeSummary>& modes) {
  std::vector<std::vector<std::string>> table = {
      {"Mode", "Stored", "Best in history", "Date", "Rank", "Peaks", "Note"}};
  for (const ModeSummary& mode : modes) {
    table.push_back({mode.mode->historyName, storedText(mode), mode.best ? std::to_string(mode.best->rating) : "-",
                     bestDateText(mode), mode.best ? mode.best->rank : "", std::to_string(mode.peaks),
                     summaryNote(mode)});
  }
  std::vector<std::size_t> widths(table[0].size(), 0);
  for (const auto& row : table) {
    for (std::size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  }
  std::string text;
  for (const auto& row : table) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      if (column + 1 < row.size()) line += std::string(widths[column] - row[column].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}
