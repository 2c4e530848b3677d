// The peak history read as people and spreadsheets leave it, row by row. Sections:
//   [reader.fields]    separators, quoting, blanks, the plug-in's own rows on a path of their own
//   [reader.encoding]  UTF-8 and UTF-16, lines put together from pieces
//   [reader.dates]     dates settled by neighbours, the line that names dates read month first
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "History.h"
#include "Utf8.h"

// [reader.fields] ----------------------------------------------------------------------------

namespace {

// The modes' history names in row order, each with the comma after it as a row's first eight bytes
// hold them: the plug-in's own rows, every row of a long history, look their mode up with one
// compare of eight bytes per name.
struct HistoryName {
  std::string_view name;
  const TrackedMode* mode = nullptr;  // so that a row takes its mode without a call
  uint64_t head = 0;                  // the first eight bytes of the name and its comma (fewer, for a shorter one)
  uint64_t mask = 0;                  // which bytes of `head` count
};

uint64_t firstEightBytes(std::string_view text) {
  uint64_t word = 0;
  std::memcpy(&word, text.data(), std::min<std::size_t>(text.size(), 8));
  return word;
}

const std::array<HistoryName, kModeCount>& historyNames() {
  static const auto names = [] {
    std::array<HistoryName, kModeCount> named;
    for (std::size_t i = 0; i < kModeCount; ++i) {
      const std::string_view name = modesInRowOrder()[i].historyName;
      const std::string withComma = std::string(name) + ',';
      const std::string counted(std::min<std::size_t>(withComma.size(), 8), '\xFF');
      named[i] = {name, &modesInRowOrder()[i], firstEightBytes(withComma), firstEightBytes(counted)};
    }
    return named;
  }();
  return names;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

// Where the first comma or line end at or after `from` is, or npos; eight bytes at a time, as
// the rank of every row is looked through.
std::size_t findCommaOrLineEnd(std::string_view text, std::size_t from) {
  constexpr uint64_t ones = 0x0101010101010101;
  constexpr uint64_t highs = 0x8080808080808080;
  const auto holds = [](uint64_t word, char c) {
    const uint64_t matches = word ^ (ones * static_cast<unsigned char>(c));
    return ((matches - ones) & ~matches & highs) != 0;
  };
  std::size_t at = from;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (holds(word, ',') || holds(word, '\n')) break;
  }
  for (; at < text.size(); ++at) {
    if (text[at] == ',' || text[at] == '\n') return at;
  }
  return std::string_view::npos;
}

// The number of the two digits at `text`; -1 when they are not two digits.
int twoDigits(const char* text) {
  const auto tens = static_cast<unsigned>(text[0] - '0');
  const auto ones = static_cast<unsigned>(text[1] - '0');
  return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// Reads a row written exactly as the plug-in writes it, "Mode,rating,rank,dd/mm/yyyy", from the
// start of `text`: a known mode, a rating of one to nine digits, a rank with no comma and no quote
// first, and the date. Returns the row's length, up to its line end, or 0 for none. Every row of a
// long history comes here, so it is one pass with no copy, which also finds where the row ends. Its
// date is the plug-in's, day first, when the line ends in CR LF as the plug-in's lines do; a row
// with another line end, or a line in any other form, is left to the general reading, which reads
// this form the same way.
std::size_t ownRowLength(std::string_view text, HistoryRow& row, DateReading& date, std::string_view& dateText) {
  // Any row of this form is longer than eight bytes.
  if (text.size() <= 8) return 0;
  const auto& names = historyNames();
  const uint64_t head = firstEightBytes(text);
  std::size_t at = 0;
  for (std::size_t i = 0; i < kModeCount; ++i) {
    const HistoryName& named = names[i];
    const std::size_t length = named.name.size();
    if (((head ^ named.head) & named.mask) == 0 && text.size() > length && text[length] == ',' &&
        (length < 8 || text.substr(8, length - 8) == named.name.substr(8))) {
      row.mode = named.mode;
      at = length + 1;
      break;
    }
  }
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
  date = readDayMonth(dayOrMonth, monthOrDay, centuries * 100 + years);
  dateText = day;
  return rankEnd + 11;
}

// A last line cut off inside its year would read as a two-digit year.
bool tornYear(std::string_view dateText) {
  return dateText.size() >= 3 && isDigit(dateText.back()) && isDigit(dateText[dateText.size() - 2]) &&
         !isDigit(dateText[dateText.size() - 3]);
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

// [reader.encoding] --------------------------------------------------------------------------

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
    // A whole row as the plug-in writes it is read where it lies, its line end found as it is read.
    // The first line goes the general way: it may begin with a byte-order mark.
    if (partial_.empty() && lineNumber_ > 0) {
      if (const std::size_t length = readOwnRow(piece); length > 0) {
        piece.remove_prefix(length);
        continue;
      }
    }
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(piece);
      break;
    }
    if (partial_.empty()) {
      readLine(piece.substr(0, end + 1), true, lineNumber_ == 0);
    } else {
      partial_.append(piece.substr(0, end + 1));
      readLine(partial_, true, true);
      keepHeldTexts();
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
  // The piece is the caller's: rows held past it keep copies of their texts.
  keepHeldTexts();
}

void HistoryReader::finish() {
  if (!encoding_) {
    encoding_ = TextEncoding::utf8;
    feedText(undecoded_);
  }
  if (!partial_.empty()) readLine(partial_, false, false);
  keepHeldTexts();
  partial_.clear();
  settle(DateReading::Order::unknown, std::nullopt);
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

void HistoryReader::noteMonthFirst(int line, std::string_view dateText, bool onlyMonthFirst) {
  if (onlyMonthFirst && monthFirstEvidence_.empty()) {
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

std::size_t HistoryReader::readOwnRow(std::string_view text) {
  HistoryRow row;
  DateReading date;
  std::string_view dateText;
  const std::size_t length = ownRowLength(text, row, date, dateText);
  if (length == 0 || text.size() < length + 2 || text[length] != '\r' || text[length + 1] != '\n') return 0;
  ++lineNumber_;
  seenContent_ = true;
  readRow(text.substr(0, length), row, date, dateText, true, true);
  return length + 2;
}

void HistoryReader::readLine(std::string_view line, bool ended, bool mayBeOwnRow) {
  if (lineNumber_ == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (mayBeOwnRow && readOwnRow(line) > 0) return;
  ++lineNumber_;
  if (ended) line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (std::all_of(line.begin(), line.end(), isBlank)) return;
  const bool first = !seenContent_;
  seenContent_ = true;

  HistoryRow row;
  std::string_view dateText;
  if (!readOtherRow(line, ended, first, row, dateText)) return;
  DateReading date;
  readRow(line, row, date, dateText, false, ended);
}

void HistoryReader::warnSuspicious(int32_t rating) {
  warn(lineNumber_, "rating " + std::to_string(rating) + " is outside " + boundsText() + "; kept, but suspicious");
}

void HistoryReader::warnNoDate(std::string_view dateText, bool ended) {
  warn(lineNumber_, !ended ? "the last row's date is torn off; kept without a date"
                           : "date " + quoted(dateText) + " is no date; kept without a date");
}

// Inline, as is hand: every row of a long history comes through both, and the warnings they may
// give are kept out of them.
inline void HistoryReader::readRow(std::string_view line, HistoryRow& row, DateReading& date, std::string_view dateText,
                                   bool ownForm, bool ended) {
  // A row as the plug-in writes it, its CR LF included, is the plug-in's as far as the file can
  // tell: its date is day first, and it tells nothing of the order of the rows around it. One
  // whose date could be either waits for the rows after it, though: a spreadsheet on Windows
  // that saved the history month first also writes such rows.
  const bool ownRow = ownForm && date.kind == DateReading::Kind::ambiguous;
  if (ownForm && date.kind == DateReading::Kind::certain && date.order != DateReading::Order::monthFirst) {
    date.order = DateReading::Order::plugIn;
  }
  row.line = lineNumber_;
  row.text = line;
  if (suspicious(row.rating)) warnSuspicious(row.rating);
  if (!dateText.empty()) {
    if (!ownForm) date = readDate(dateText);
    if (date.kind == DateReading::Kind::none || (!ended && tornYear(dateText))) {
      date = DateReading{};
      warnNoDate(dateText, ended);
    }
  }
  hand(row, date, dateText, ownForm, ownRow);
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

// Inline too: a row dated up to the 12th of a month may wait, so a long history holds many, and
// each date goes straight into the slot that holds it.
inline void HistoryReader::hold(const HistoryRow& row, DateReading date, std::string_view dateText, bool ownRow,
                                bool textsInLine) {
  // Held until a row after it tells the order of its date.
  Waiting& held = nextWaiting();
  held.line = row.line;
  held.warning.clear();
  held.row = row;
  held.dateText = dateText;
  held.date = date;
  held.ownRow = ownRow;
  held.textsKept = false;
  if (!textsInLine) held.keepTexts();
}

void HistoryReader::Waiting::keepTexts() {
  if (textsKept) return;
  text.assign(row.text);
  rank.assign(row.rank);
  keptDateText.assign(dateText);
  textsKept = true;
}

HistoryRow HistoryReader::Waiting::heldRow() const {
  HistoryRow held = row;
  if (textsKept) {
    held.text = text;
    held.rank = rank;
  }
  return held;
}

void HistoryReader::keepHeldTexts() {
  for (std::size_t i = 0; i < waitingCount_; ++i) {
    if (waiting_[i].warning.empty()) waiting_[i].keepTexts();  // a warning holds no texts of a row
  }
}

inline void HistoryReader::hand(HistoryRow& row, const DateReading& date, std::string_view dateText, bool ownForm,
                                bool ownRow) {
  // Most rows follow one of the same order with nothing held: then there is nothing to settle.
  if (date.kind == DateReading::Kind::certain && date.order != DateReading::Order::unknown &&
      (waitingCount_ > 0 || date.order != lastOrder_)) {
    settle(date.order, date.dayFirst);
  }
  if (date.kind == DateReading::Kind::ambiguous || waitingCount_ > 0) {
    // A row in the plug-in's own form points into the line alone; any other may point into fields_.
    hold(row, date, dateText, ownRow, ownForm);
    return;
  }
  if (date.kind == DateReading::Kind::certain) {
    // Each from the date itself: read back from the other, it would wait for the writes to it.
    const Date day{date.dayFirst.year, date.dayFirst.month, date.dayFirst.day};
    row.date = day;
    lastDate_ = day;
  }
  if (date.order == DateReading::Order::monthFirst)
    noteMonthFirst(row.line, dateText, date.kind == DateReading::Kind::certain);
  ++rowsUsed_;
  onRow_(row);
}

// [reader.dates] -----------------------------------------------------------------------------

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

DateReading::Order HistoryReader::ownRowOrder(const Waiting& entry, DateReading::Order before, DateReading::Order next,
                                              const std::optional<Date>& nextDate) const {
  using Order = DateReading::Order;
  const auto inOrder = [&](const Date& date) {
    return (!lastDate_ || *lastDate_ <= date) && (!nextDate || date <= *nextDate);
  };
  const bool dayFirstFits = inOrder(entry.date.dayFirst);
  if (dayFirstFits != inOrder(entry.date.monthFirst)) return dayFirstFits ? Order::dayFirst : Order::monthFirst;
  // A spreadsheet's save after which the plug-in went on writing shows month first only before.
  return before == Order::monthFirst && next == Order::monthFirst ? Order::monthFirst : Order::dayFirst;
}

void HistoryReader::settle(DateReading::Order next, const std::optional<Date>& nextDate) {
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
    HistoryRow row = entry.heldRow();
    const std::string_view dateText = entry.heldDateText();
    if (entry.ownRow) {
      const Order own = ownRowOrder(entry, before, next, nextDate);
      if (own == Order::dayFirst && before == Order::monthFirst && next == Order::monthFirst) {
        warn_(entry.line, "date " + quoted(dateText) + " read day first (" + entry.date.dayFirst.text() +
                              "), the only order that keeps the rows in time, though the rows around it were saved "
                              "month first");
      }
      row.date = own == Order::monthFirst ? entry.date.monthFirst : entry.date.dayFirst;
      if (own == Order::monthFirst) noteMonthFirst(entry.line, dateText, entry.date.kind == DateReading::Kind::certain);
    } else if (entry.date.kind == DateReading::Kind::ambiguous) {
      if (order == Order::unknown) {
        warn_(entry.line, "date " + quoted(dateText) + " could be day first (" + entry.date.dayFirst.text() +
                              ") or month first (" + entry.date.monthFirst.text() + "); read day first");
      }
      row.date = order == Order::monthFirst ? entry.date.monthFirst : entry.date.dayFirst;
      if (order == Order::monthFirst)
        noteMonthFirst(entry.line, dateText, entry.date.kind == DateReading::Kind::certain);
    } else if (entry.date.kind == DateReading::Kind::certain) {
      row.date = entry.date.dayFirst;
      if (entry.date.order == Order::monthFirst)
        noteMonthFirst(entry.line, dateText, entry.date.kind == DateReading::Kind::certain);
    }
    if (row.date) lastDate_ = row.date;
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

int readWaitingRows(const std::filesystem::path& folder, const RowSink& onRow, const WaitingWarn& warn) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (waitingFileWriter(entry->path().filename().string())) files.push_back(entry->path());
  }
  std::sort(files.begin(), files.end());
  int rows = 0;
  for (const std::filesystem::path& file : files) {
    std::vector<std::string> lines;
    const std::string name = file.filename().string();
    if (readWaitingFile(file, lines) != filestore::ReadOutcome::read) {
      warn(name, 0, "cannot be read; its rows are not weighed");
      continue;
    }
    HistoryReader reader(onRow, [&](int line, const std::string& why) { warn(name, line, why); });
    for (const std::string& line : lines) reader.feed(line + "\r\n");
    reader.finish();
    rows += reader.rowsUsed();
  }
  return rows;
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
