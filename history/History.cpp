// The peak history read as people and spreadsheets leave it, and what it says beside the value
// files. Sections, in order:
//   Dates          a date, and the forms people and spreadsheets write it in
//   Reading rows   fields, encodings, the plug-in's own rows, dates settled by neighbours, the
//                  line that names dates read month first
//   The folder     where HighWater's files are, value files beside the history, the summary's
//                  notes, restore
//   Terminal text  the files' text made safe to print, the summary table (formatSummary)
#include "History.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "Utf8.h"

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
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
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

namespace {

bool isCalendarDay(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// The number `text` holds when it is `least` to `most` digits and nothing else.
std::optional<int> digitsNumber(std::string_view text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The date of "one/two/year", day first or month first as far as the numbers tell.
DateReading readDayMonth(int one, int two, int year) {
  DateReading reading;
  const bool dayFirst = isCalendarDay(year, two, one);
  const bool monthFirst = isCalendarDay(year, one, two);
  if (dayFirst && monthFirst && one != two) {
    reading.kind = DateReading::Kind::ambiguous;
    reading.dayFirst = Date{year, two, one};
    reading.monthFirst = Date{year, one, two};
  } else if (dayFirst || monthFirst) {
    reading.kind = DateReading::Kind::certain;
    reading.dayFirst = dayFirst ? Date{year, two, one} : Date{year, one, two};
    if (!(dayFirst && monthFirst)) {
      reading.order = dayFirst ? DateReading::Order::dayFirst : DateReading::Order::monthFirst;
    }
  }
  return reading;
}

}  // namespace

namespace {

// `text` without a time of day after its date, as spreadsheets add one ("15/12/2026 00:00",
// "2026-12-15 00:00:00", "2026-12-15T00:00"): hours, minutes, maybe seconds, maybe AM or PM.
std::string_view withoutTime(std::string_view text) {
  const std::size_t gap = text.find_first_of(" T");
  if (gap == std::string_view::npos) return text;
  std::string_view time = text.substr(gap + 1);
  while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
  if (time.ends_with("AM") || time.ends_with("PM") || time.ends_with("am") || time.ends_with("pm")) {
    time.remove_suffix(2);
    while (!time.empty() && time.back() == ' ') time.remove_suffix(1);
  }
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos || !digitsNumber(time.substr(0, colon), 1, 2)) return text;
  const std::string_view rest = time.substr(colon + 1);
  const bool minutes = digitsNumber(rest, 2, 2).has_value();
  const bool seconds =
      rest.size() == 5 && rest[2] == ':' && digitsNumber(rest.substr(0, 2), 2, 2) && digitsNumber(rest.substr(3), 2, 2);
  return minutes || seconds ? text.substr(0, gap) : text;
}

}  // namespace

DateReading readDate(std::string_view text) {
  DateReading reading;
  text = withoutTime(text);
  const std::size_t first = text.find_first_of("-/.");
  if (first == std::string_view::npos) return reading;
  const std::size_t second = text.find(text[first], first + 1);
  if (second == std::string_view::npos) return reading;
  const std::string_view head = text.substr(0, first);
  const std::string_view middle = text.substr(first + 1, second - first - 1);
  const std::string_view tail = text.substr(second + 1);
  if (head.size() == 4) {
    // Year first (2026-12-15, 2026/12/15): never month last.
    const auto year = digitsNumber(head, 4, 4);
    const auto month = digitsNumber(middle, 1, 2);
    const auto day = digitsNumber(tail, 1, 2);
    if (year && month && day && isCalendarDay(*year, *month, *day)) {
      reading.kind = DateReading::Kind::certain;
      reading.dayFirst = Date{*year, *month, *day};
    }
    return reading;
  }
  if (text[first] == '-') return reading;
  const auto one = digitsNumber(head, 1, 2);
  const auto two = digitsNumber(middle, 1, 2);
  // A two-digit year, as spreadsheets show dates by default, is in this century.
  auto year = digitsNumber(tail, 4, 4);
  if (!year && (year = digitsNumber(tail, 2, 2))) *year += 2000;
  if (!one || !two || !year) return reading;
  return readDayMonth(*one, *two, *year);
}

// ---------------------------------------------------------------------------------------------
// Reading rows

namespace {

// The modes' history names in row order, as views measured once: the plug-in's own rows, every
// row of a long history, look their mode up in them.
const std::array<std::string_view, kModeCount>& historyNames() {
  static const auto names = [] {
    std::array<std::string_view, kModeCount> views;
    for (std::size_t i = 0; i < kModeCount; ++i) views[i] = modesInRowOrder()[i].historyName;
    return views;
  }();
  return names;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A rating outside the variables' bounds is kept, but flagged as suspicious.
bool suspicious(int32_t rating) { return rating < kLowestPeak || rating > kHighestPeak; }

std::string boundsText() { return std::to_string(kLowestPeak) + " to " + std::to_string(kHighestPeak); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits `line` at `separator` outside double quotes into `fields`, blanks around each dropped
// (inside quotes too: no field's meaning hangs on them), a quoted field without its quotes and
// with its doubled quotes made single (its text then lives in `storage`). Returns the number of
// fields, not counting empty ones past the fourth.
std::size_t splitFields(std::string_view line, char separator, std::string_view (&fields)[4],
                        std::string (&storage)[4]) {
  // One pass, byte by byte: the fields are short.
  const std::size_t size = line.size();
  std::size_t count = 0;
  std::size_t lastFilled = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t start = at;
    while (start < size && isBlank(line[start])) ++start;
    std::size_t end = start;
    std::string_view field;
    if (start < size && line[start] == '"') {
      std::string text;
      for (end = start + 1; end < size; ++end) {
        if (line[end] != '"') {
          text += line[end];
        } else if (end + 1 < size && line[end + 1] == '"') {
          text += '"';
          ++end;
        } else {
          break;
        }
      }
      while (end < size && line[end] != separator) ++end;
      if (count < 4) {
        storage[count] = std::move(text);
        field = trimmed(storage[count]);
      }
    } else {
      while (end < size && line[end] != separator) ++end;
      std::size_t stop = end;
      while (stop > start && isBlank(line[stop - 1])) --stop;
      field = line.substr(start, stop - start);
    }
    if (count < 4) fields[count] = field;
    ++count;
    if (!field.empty()) lastFilled = count;
    if (end >= size) return std::max<std::size_t>(std::min<std::size_t>(count, 4), lastFilled);
    at = end + 1;
  }
}

// Reads a row written exactly as the plug-in writes it, "Mode,rating,rank,dd/mm/yyyy": a known
// mode, a rating of one to nine digits, a rank with no comma and no quote first, and nothing
// after the date. Every row of a long history comes here, so it is one pass with no copy; a line
// in any other form is left to the general reading, which reads this form the same way. Its date
// is the plug-in's, day first, when the line ends in CR LF as the plug-in's lines do.
bool readOwnRow(std::string_view line, HistoryRow& row, DateReading& date, std::string_view& dateText) {
  const auto& names = historyNames();
  std::size_t at = 0;
  for (std::size_t i = 0; i < kModeCount; ++i) {
    const std::string_view name = names[i];
    if (line.size() > name.size() && line[name.size()] == ',' && line[0] == name[0] && line.starts_with(name)) {
      row.mode = &modesInRowOrder()[i];
      at = name.size() + 1;
      break;
    }
  }
  if (row.mode == nullptr) return false;
  const std::size_t ratingStart = at;
  int32_t rating = 0;
  while (at < line.size() && isDigit(line[at]) && at - ratingStart < 9) rating = rating * 10 + (line[at++] - '0');
  if (at == ratingStart || at >= line.size() || line[at] != ',') return false;
  const std::size_t rankEnd = line.find(',', at + 1);
  if (rankEnd == std::string_view::npos) return false;
  // Blanks around the rank go, as in every other row; the title of tier 21 begins with one.
  const std::string_view rank = trimmed(line.substr(at + 1, rankEnd - at - 1));
  if (!rank.empty() && rank.front() == '"') return false;
  const std::string_view day = line.substr(rankEnd + 1);
  if (day.size() != 10 || day[2] != '/' || day[5] != '/') return false;
  const std::optional<int> dayOrMonth = digitsNumber(day.substr(0, 2), 2, 2);
  const std::optional<int> monthOrDay = digitsNumber(day.substr(3, 2), 2, 2);
  const std::optional<int> year = digitsNumber(day.substr(6), 4, 4);
  if (!dayOrMonth || !monthOrDay || !year) return false;
  row.rating = rating;
  row.rank = rank;
  date = readDayMonth(*dayOrMonth, *monthOrDay, *year);
  dateText = day;
  return true;
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

void HistoryReader::feed(std::string_view piece) {
  if (!encoding_) {
    undecoded_.append(piece);
    if (undecoded_.size() < 2) return;
    encoding_ = encodingOf(undecoded_);
    std::string bytes = std::move(undecoded_);
    undecoded_.clear();
    bytes.erase(0, markSize(*encoding_));
    feed(bytes);
    return;
  }
  if (*encoding_ == TextEncoding::utf8) {
    feedText(piece);
    return;
  }
  // UTF-16 into UTF-8; an odd byte waits for its pair, a high surrogate for its low one.
  undecoded_.append(piece);
  std::string text;
  std::size_t at = 0;
  for (; at + 1 < undecoded_.size(); at += 2) {
    uint32_t unit = codeUnitAt(undecoded_, at, *encoding_);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (highSurrogate_ != 0) appendUtf8(text, kReplacementCharacter);  // two high surrogates
      highSurrogate_ = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      unit =
          highSurrogate_ != 0 ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00) : kReplacementCharacter;
    } else if (highSurrogate_ != 0) {
      appendUtf8(text, kReplacementCharacter);  // a high surrogate without its low one
    }
    highSurrogate_ = 0;
    appendUtf8(text, unit);
  }
  undecoded_.erase(0, at);
  feedText(text);
}

void HistoryReader::feedText(std::string_view piece) {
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
  if (!encoding_) {
    encoding_ = TextEncoding::utf8;
    feedText(undecoded_);
  }
  if (!partial_.empty()) readLine(partial_, false);
  partial_.clear();
  settle(DateReading::Order::unknown);
  if (monthFirst_.empty()) return;
  // One line names every date read month first: none is ever read so unsaid.
  std::string lines;
  for (const auto& [from, to] : monthFirst_) {
    lines += (lines.empty() ? "" : ", ") + std::to_string(from);
    if (to != from) lines += "-" + std::to_string(to);
  }
  const bool one = monthFirst_.size() == 1 && monthFirst_[0].first == monthFirst_[0].second;
  warn_(monthFirst_.front().first, "dates read month first, as a spreadsheet saved them (" +
                                       quoted(std::string_view(monthFirstEvidence_)) + " on line " +
                                       std::to_string(monthFirstEvidenceLine_) +
                                       " is no date day first): " + (one ? "line " : "lines ") + lines);
}

void HistoryReader::noteMonthFirst(int line, std::string_view dateText, const DateReading& date) {
  if (date.kind == DateReading::Kind::certain && monthFirstEvidence_.empty()) {
    monthFirstEvidence_.assign(dateText);
    monthFirstEvidenceLine_ = line;
  }
  if (!monthFirst_.empty() && monthFirst_.back().second + 1 >= line) {
    monthFirst_.back().second = line;
  } else {
    monthFirst_.emplace_back(line, line);
  }
}

HistoryReader::Waiting& HistoryReader::nextWaiting() {
  if (waitingCount_ == waiting_.size()) waiting_.emplace_back();
  return waiting_[waitingCount_++];
}

void HistoryReader::warn(int line, std::string why) {
  if (waitingCount_ == 0) {
    warn_(line, why);
    return;
  }
  Waiting& held = nextWaiting();
  held.line = line;
  held.warning = std::move(why);
}

void HistoryReader::skip(int line, std::string why) {
  ++linesSkipped_;
  warn(line, std::move(why) + "; skipped");
}

void HistoryReader::readLine(std::string_view line, bool ended) {
  ++lineNumber_;
  if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  const bool crLf = ended && !line.empty() && line.back() == '\r';
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (std::all_of(line.begin(), line.end(), isBlank)) return;
  const bool first = !seenContent_;
  seenContent_ = true;

  HistoryRow row;
  DateReading date;
  std::string_view dateText;
  const bool ownForm = readOwnRow(line, row, date, dateText);
  if (!ownForm && !readOtherRow(line, ended, first, row, dateText)) return;
  // A row as the plug-in writes it, its CR LF included, is the plug-in's: its date is day first,
  // whatever rows a spreadsheet saved month first around it (a spreadsheet ends its lines in LF
  // alone here, or quotes, or writes two-digit years), and it tells nothing of their order.
  if (ownForm && crLf && date.kind != DateReading::Kind::none && date.order != DateReading::Order::monthFirst) {
    date = DateReading{DateReading::Kind::certain, DateReading::Order::plugIn, date.dayFirst, {}};
  }
  row.line = lineNumber_;
  row.text = line;
  if (suspicious(row.rating)) {
    warn(lineNumber_,
         "rating " + std::to_string(row.rating) + " is outside " + boundsText() + "; kept, but suspicious");
  }
  if (!dateText.empty()) {
    if (!ownForm) date = readDate(dateText);
    // A last line cut off inside its year would read as a two-digit year.
    const bool tornYear = !ended && dateText.size() >= 3 && isDigit(dateText.back()) &&
                          isDigit(dateText[dateText.size() - 2]) && !isDigit(dateText[dateText.size() - 3]);
    if (date.kind == DateReading::Kind::none || tornYear) {
      date = DateReading{};
      warn(lineNumber_, !ended ? "the last row's date is torn off; kept without a date"
                               : "date " + quoted(dateText) + " is no date; kept without a date");
    }
  }
  hand(row, date, dateText);
}

bool HistoryReader::readOtherRow(std::string_view line, bool ended, bool first, HistoryRow& row,
                                 std::string_view& dateText) {
  // The separator is the first that gives at least four fields with a known mode first; fields
  // past the fourth (a player's notes) are kept in the file and read no further.
  std::string_view parts[4];
  char fallback = 0;
  bool found = false;
  for (const char separator : {',', ';', '\t'}) {
    if (splitFields(line, separator, parts, fields_) < 4) continue;
    if (first && parts[0] == "GameMode" && parts[1] == "PeakMMR" && parts[2] == "Rank" && parts[3] == "DateAchieved") {
      return false;
    }
    if (findModeByHistoryName(parts[0]) != nullptr) {
      found = true;
      break;
    }
    if (fallback == 0) fallback = separator;
  }
  if (!found && fallback == 0) {
    // Counted as the plug-in writes its rows.
    const std::size_t fieldCount = splitFields(line, ',', parts, fields_);
    skip(lineNumber_, !ended ? "the last row is torn off" : "expected 4 fields, found " + std::to_string(fieldCount));
    return false;
  }
  if (!found) splitFields(line, fallback, parts, fields_);
  row.mode = findModeByHistoryName(parts[0]);
  if (row.mode == nullptr) {
    skip(lineNumber_, "unknown mode " + quoted(parts[0]));
    return false;
  }
  const std::string_view rating = parts[1];
  const auto [stop, failure] = std::from_chars(rating.data(), rating.data() + rating.size(), row.rating);
  if (rating.empty() || failure != std::errc() || stop != rating.data() + rating.size()) {
    skip(lineNumber_, "rating " + quoted(rating) + " is not a whole number");
    return false;
  }
  row.rank = parts[2];
  dateText = parts[3];
  return true;
}

void HistoryReader::hand(const HistoryRow& row, const DateReading& date, std::string_view dateText) {
  if (date.kind == DateReading::Kind::certain && date.order != DateReading::Order::unknown) settle(date.order);
  if (date.kind == DateReading::Kind::ambiguous || waitingCount_ > 0) {
    // Held, with its texts, until a row after it tells the order of its date.
    Waiting& held = nextWaiting();
    held.line = row.line;
    held.warning.clear();
    held.row = row;
    held.text.assign(row.text);
    held.rank.assign(row.rank);
    held.dateText.assign(dateText);
    held.date = date;
    return;
  }
  HistoryRow handed = row;
  if (date.kind == DateReading::Kind::certain) handed.date = date.dayFirst;
  if (date.order == DateReading::Order::monthFirst) noteMonthFirst(row.line, dateText, date);
  ++rowsUsed_;
  onRow_(handed);
}

namespace {

bool shownBySpreadsheet(DateReading::Order order) {
  return order == DateReading::Order::dayFirst || order == DateReading::Order::monthFirst;
}

// The order for dates held between rows that showed `before` and `next`: what a spreadsheet's rows
// show, where they agree; else day first where the plug-in's rows are the only sign; else unknown.
DateReading::Order settledOrder(DateReading::Order before, DateReading::Order next) {
  using Order = DateReading::Order;
  if (shownBySpreadsheet(before) && shownBySpreadsheet(next)) return before == next ? before : Order::unknown;
  if (shownBySpreadsheet(before)) return before;
  if (shownBySpreadsheet(next)) return next;
  return before == Order::plugIn || next == Order::plugIn ? Order::dayFirst : Order::unknown;
}

}  // namespace

void HistoryReader::settle(DateReading::Order next) {
  using Order = DateReading::Order;
  const Order before = lastOrder_;
  if (shownBySpreadsheet(next) || (next == Order::plugIn && !shownBySpreadsheet(lastOrder_))) lastOrder_ = next;
  if (waitingCount_ == 0) return;
  const Order order = settledOrder(before, next);
  // Nothing is held while these are handed on: the sinks do not call back into the reader.
  for (std::size_t i = 0; i < waitingCount_; ++i) {
    const Waiting& entry = waiting_[i];
    if (!entry.warning.empty()) {
      warn_(entry.line, entry.warning);
      continue;
    }
    HistoryRow row = entry.row;
    row.text = entry.text;
    row.rank = entry.rank;
    if (entry.date.kind == DateReading::Kind::ambiguous) {
      if (order == Order::unknown) {
        warn_(entry.line, "date " + quoted(std::string_view(entry.dateText)) + " could be day first (" +
                              entry.date.dayFirst.text() + ") or month first (" + entry.date.monthFirst.text() +
                              "); read day first");
      }
      row.date = order == Order::monthFirst ? entry.date.monthFirst : entry.date.dayFirst;
      if (order == Order::monthFirst) noteMonthFirst(entry.line, entry.dateText, entry.date);
    } else if (entry.date.kind == DateReading::Kind::certain) {
      row.date = entry.date.dayFirst;
      if (entry.date.order == Order::monthFirst) noteMonthFirst(entry.line, entry.dateText, entry.date);
    }
    ++rowsUsed_;
    onRow_(row);
  }
  waitingCount_ = 0;
}

HistoryReading readHistoryFile(const std::filesystem::path& path, const RowSink& onRow, const Warn& warn) {
  HistoryReader reader(onRow, warn);
  HistoryReading reading;
  reading.outcome = filestore::readPieces(path, [&](std::string_view piece) {
    reader.feed(piece);
    return true;
  });
  if (reading.outcome == filestore::ReadOutcome::read) reader.finish();
  reading.rowsUsed = reader.rowsUsed();
  reading.linesSkipped = reader.linesSkipped();
  return reading;
}

void History::keep(const HistoryRow& row) {
  // A deque never moves what it holds, so the kept row's texts stay where they point.
  HistoryRow kept = row;
  kept.text = texts.emplace_back(row.text);
  kept.rank = texts.emplace_back(row.rank);
  rows.push_back(kept);
}

History readHistory(std::string_view text, const Warn& warn) {
  History history;
  HistoryReader reader([&](const HistoryRow& row) { history.keep(row); }, warn);
  reader.feed(text);
  reader.finish();
  return history;
}

// ---------------------------------------------------------------------------------------------
// The folder

namespace {

bool holdsHighWaterFiles(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(folder / kHistoryFileName, error))) return true;
  for (const TrackedMode& mode : modesInRowOrder()) {
    if (std::filesystem::exists(std::filesystem::symlink_status(folder / valueFileName(mode.varName), error))) {
      return true;
    }
  }
  return false;
}

}  // namespace

FolderLookup findHighWaterFolder(const std::filesystem::path& given) {
  const std::string shown = terminalText(pathText(given));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(given, error);
  if (std::filesystem::is_regular_file(status)) {
    return {{},
            shown + " is a file, not a folder; give the folder that holds HighWater's files" +
                " (the host data path or its HighWater folder)"};
  }
  if (!std::filesystem::is_directory(status)) {
    return {{}, "no folder " + shown + (error ? ": " + error.message() : std::string())};
  }
  if (holdsHighWaterFiles(given)) return {given, ""};
  if (holdsHighWaterFiles(dataFolderOf(given))) return {dataFolderOf(given), ""};
  return {{},
          shown + " holds none of HighWater's files (HighWater.csv, duelMMR.txt and the others)" +
              ", nor does a HighWater folder in it"};
}

bool ModeSummary::lost() const {
  if (!best || best->rating < kLowestPeak || stored == filestore::ReadOutcome::unreadable) return false;
  return stored == filestore::ReadOutcome::missing || storedValue < best->rating;
}

std::vector<ModeSummary> trackedModes() {
  std::vector<ModeSummary> modes;
  for (const TrackedMode& mode : modesInRowOrder()) {
    ModeSummary summary;
    summary.mode = &mode;
    modes.push_back(summary);
  }
  return modes;
}

void readValueFiles(const std::filesystem::path& folder, std::vector<ModeSummary>& modes) {
  for (ModeSummary& mode : modes) {
    mode.stored = readModeFile(folder / valueFileName(mode.mode->varName), mode.storedValue);
  }
}

void addToSummary(std::vector<ModeSummary>& modes, const HistoryRow& row) {
  ModeSummary& summary = modes[rowIndex(*row.mode)];
  ++summary.peaks;
  if (!summary.best || row.rating > summary.best->rating) {
    summary.best = Peak{row.rating, std::string(row.rank), row.date, row.line};
  }
}

std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<HistoryRow>& rows) {
  std::vector<ModeSummary> modes = trackedModes();
  for (const HistoryRow& row : rows) addToSummary(modes, row);
  readValueFiles(folder, modes);
  return modes;
}

std::string summaryNote(const ModeSummary& mode) {
  if (mode.stored == filestore::ReadOutcome::unreadable) return "value file cannot be read";
  if (!mode.best) return mode.stored == filestore::ReadOutcome::missing ? "no value file, no peaks" : "";
  const std::string best = std::to_string(mode.best->rating);
  std::string note;
  if (mode.stored == filestore::ReadOutcome::missing) {
    note = mode.lost() ? "value file missing: restore brings back " + best : "value file missing";
  } else if (mode.storedValue < mode.best->rating) {
    note = mode.lost() ? "lost peak: restore brings back " + best : "below the history";
  } else if (mode.storedValue > mode.best->rating) {
    note = "above the history: edited by hand";
  }
  auto add = [&](const std::string& more) { note += (note.empty() ? "" : "; ") + more; };
  if (suspicious(mode.best->rating)) add("best outside " + boundsText() + ": suspicious");
  if (mode.stored == filestore::ReadOutcome::read && suspicious(mode.storedValue)) {
    add("stored value outside " + boundsText() + ": suspicious");
  }
  return note;
}

std::string readingNote(const HistoryReading& reading) {
  switch (reading.outcome) {
    case filestore::ReadOutcome::missing:
      return "No HighWater.csv: there is no history to weigh the value files against.";
    case filestore::ReadOutcome::unreadable:
      return "HighWater.csv cannot be read: there is no history to weigh the value files against.";
    case filestore::ReadOutcome::read:
      break;
  }
  const std::string rows = std::to_string(reading.rowsUsed) + (reading.rowsUsed == 1 ? " row" : " rows");
  if (reading.linesSkipped == 0) {
    return reading.rowsUsed == 0 ? "HighWater.csv holds no rows yet." : "HighWater.csv: " + rows + " used.";
  }
  return "HighWater.csv: " + rows + " used; " + std::to_string(reading.linesSkipped) +
         (reading.linesSkipped == 1 ? " line" : " lines") +
         " could not be used, so the peaks in them could not be weighed.";
}

RestoreOutcome restoreValueFile(const std::filesystem::path& path, int32_t best) {
  int32_t now = 0;
  const filestore::ReadOutcome current = readModeFile(path, now);
  if (current == filestore::ReadOutcome::unreadable) return RestoreOutcome::unreadable;
  if (best < kLowestPeak || (current == filestore::ReadOutcome::read && now >= best)) {
    return RestoreOutcome::raisedMeanwhile;
  }
  filestore::Replacement file(path, current == filestore::ReadOutcome::missing
                                        ? filestore::Replacement::Placement::createOnly
                                        : filestore::Replacement::Placement::replace);
  return file.isOpen() && file.commit(std::to_string(best)) ? RestoreOutcome::restored : RestoreOutcome::notWritten;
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

// ---------------------------------------------------------------------------------------------
// Terminal text

std::string terminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
    const std::optional<uint32_t> point = codePointAt(text, length);
    if (!point) {
      appendUtf8(out, kReplacementCharacter);
      text.remove_prefix(1);
      continue;
    }
    if (*point < 0x20 || (*point >= 0x7F && *point < 0xA0)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(*point));
      out += escape;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string formatSummary(const std::vector<ModeSummary>& modes) {
  std::vector<std::vector<std::string>> table = {
      {"Mode", "Stored", "Best in history", "Date", "Rank", "Peaks", "Note"}};
  for (const ModeSummary& mode : modes) {
    table.push_back({mode.mode->historyName, storedText(mode), mode.best ? std::to_string(mode.best->rating) : "-",
                     bestDateText(mode), mode.best ? terminalText(mode.best->rank) : "", std::to_string(mode.peaks),
                     summaryNote(mode)});
  }
  std::vector<std::size_t> widths(table[0].size(), 0);
  for (const auto& row : table) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], characters(row[column]));
    }
  }
  std::string text;
  for (const auto& row : table) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      if (column + 1 < row.size()) line += std::string(widths[column] - characters(row[column]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}
