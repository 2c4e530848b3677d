// The reader and the landing check held to the rows a history holds. The bytes pick rows and the
// forms spreadsheets save them in (separators, quotes, blanks, blank lines, line ends, UTF-8 with
// or without a mark, UTF-16 either way round, every date form the reader knows, month first,
// with a time); the history is rendered from them. Then:
//   - highwater-history's reader reads the same rows: mode, rating, rank, and the date, or, for a
//     date that could be either, the date with day and month swapped;
//   - the landing check finds exactly the rows that are there: a run of them, in the plug-in's own
//     form, has landed, and a run at the end followed by rows that are not there lands only those.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HistoryReader.h"
#include "LandingPlan.h"
#include "TextEncoding.h"

namespace {

// The input, taken a number at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next(unsigned below) { return at_ < size_ ? data_[at_++] % below : 0; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Row {
  const TrackedMode* mode;
  int32_t rating;
  int32_t tier;
  int32_t division;
  Date date;
};

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The date in one of the forms the reader knows.
std::string renderDate(const Date& d, unsigned form) {
  const std::string day = std::to_string(d.day), month = std::to_string(d.month), year = std::to_string(d.year);
  const std::string yy = twoDigits(d.year % 100);
  switch (form) {
    case 0:
      return twoDigits(d.day) + "/" + twoDigits(d.month) + "/" + year;
    case 1:
      return day + "/" + month + "/" + year;
    case 2:
      return day + "." + month + "." + year;
    case 3:
      return twoDigits(d.day) + "/" + twoDigits(d.month) + "/" + yy;
    case 4:
      return twoDigits(d.day) + "." + twoDigits(d.month) + "." + yy;
    case 5:
      return year + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
    case 6:
      return year + "/" + twoDigits(d.month) + "/" + twoDigits(d.day);
    case 7:
      return twoDigits(d.month) + "/" + twoDigits(d.day) + "/" + yy;
    case 8:
      return month + "/" + day + "/" + year;
    default:
      return twoDigits(d.day) + "/" + twoDigits(d.month) + "/" + year + " 00:00";
  }
}

std::string renderField(std::string_view text, bool quoted, bool blanks) {
  std::string field = blanks ? " " : "";
  field += quoted ? "\"" + std::string(text) + "\"" : std::string(text);
  if (blanks) field += "\t";
  return field;
}

std::string renderRow(const Row& row, Bytes& bytes) {
  const char separator = ",;\t"[bytes.next(3)];
  const std::string fields[] = {row.mode->historyName, std::to_string(row.rating),
                                rankTitle(row.tier) + " Div " + std::to_string(row.division + 1),
                                renderDate(row.date, bytes.next(10))};
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += separator;
    // A blank beside a tab would be part of the separator's neighbour only where it is no field.
    line += renderField(field, bytes.next(2) == 1, separator != '\t' && bytes.next(2) == 1);
  }
  if (bytes.next(3) == 0) line += std::string(1, separator) + "a note";
  return line;
}

std::string ownForm(const Row& row) {
  return formatHistoryRow(row.mode->historyName, static_cast<float>(row.rating), row.tier, row.division,
                          renderDate(row.date, 0));
}

std::vector<Row> pickRows(Bytes& bytes) {
  std::vector<Row> rows(1 + bytes.next(6));
  for (Row& row : rows) {
    row.mode = &modesInTableOrder()[bytes.next(kModeCount)];
    row.rating = static_cast<int32_t>(bytes.next(100) * 100 + bytes.next(100));
    row.tier = static_cast<int32_t>(bytes.next(23));
    row.division = static_cast<int32_t>(bytes.next(4));
    row.date = Date{2000 + static_cast<int>(bytes.next(100)), 1 + static_cast<int>(bytes.next(12)),
                    1 + static_cast<int>(bytes.next(28))};
  }
  return rows;
}

std::string renderHistory(const std::vector<Row>& rows, Bytes& bytes) {
  const std::string lineEnd = bytes.next(2) == 0 ? "\r\n" : "\n";
  std::string text = bytes.next(2) == 0 ? "GameMode,PeakMMR,Rank,DateAchieved" + lineEnd : "";
  for (const Row& row : rows) {
    if (bytes.next(4) == 0) text += lineEnd;
    text += renderRow(row, bytes) + lineEnd;
  }
  switch (bytes.next(4)) {
    case 0:
      return text;
    case 1:
      return "\xEF\xBB\xBF" + text;
    case 2:
      return "\xFF\xFE" + encodeText(text, TextEncoding::utf16le);
    default:
      return "\xFE\xFF" + encodeText(text, TextEncoding::utf16be);
  }
}

void checkReader(const std::vector<Row>& rows, std::string_view history) {
  const History read = readHistory(history, [](int, const std::string&) {});
  if (read.rows.size() != rows.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReadRow& got = read.rows[i];
    const Row& row = rows[i];
    if (got.mode != row.mode || got.rating != row.rating || !got.date) std::abort();
    if (std::string(got.rank) !=
        rankTitle(row.tier).substr(row.tier == 21) + " Div " + std::to_string(row.division + 1))
      std::abort();
    const Date swapped{row.date.year, row.date.day, row.date.month};
    if (*got.date != row.date && *got.date != swapped) std::abort();
  }
}

void checkLanding(const std::vector<Row>& rows, std::string_view history, Bytes& bytes) {
  // A run of the rows, anywhere: landed.
  const std::size_t first = bytes.next(static_cast<unsigned>(rows.size()));
  const std::size_t count = 1 + bytes.next(static_cast<unsigned>(rows.size() - first));
  std::vector<std::string> run;
  for (std::size_t i = first; i < first + count; ++i) run.push_back(ownForm(rows[i]));
  const filestore::AppendPlan landed = landingPlan(history, run);
  if (!landed.lines.empty() || landed.keep != history.size()) std::abort();
  // The last rows, then one that is not there (no rating above 9999 was rendered): only it lands.
  const std::size_t tail = 1 + bytes.next(static_cast<unsigned>(rows.size()));
  std::vector<std::string> waiting;
  for (std::size_t i = rows.size() - tail; i < rows.size(); ++i) waiting.push_back(ownForm(rows[i]));
  Row absent = rows.back();
  absent.rating = 20000;
  waiting.push_back(ownForm(absent));
  const filestore::AppendPlan part = landingPlan(history, waiting);
  if (part.lines != waiting.back() + "\r\n" || part.keep != history.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const std::vector<Row> rows = pickRows(bytes);
  const std::string history = renderHistory(rows, bytes);
  checkReader(rows, history);
  checkLanding(rows, history, bytes);
  return 0;
}
