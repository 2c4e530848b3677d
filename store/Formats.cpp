#include "Formats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ModeTable.h"
#include "TextEncoding.h"

namespace fs = std::filesystem;

namespace {

// One past the largest 32-bit magnitude: enough to saturate either way.
constexpr int64_t kMagnitudeCap = (int64_t{1} << 31) + 1;

}  // namespace

int32_t wholeRating(float rating) {
  if (std::isnan(rating)) return 0;
  // 2^31 is exactly representable as a float; everything below it in magnitude truncates safely.
  if (rating >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (rating <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rating);
}

std::string rankTitle(int32_t tier) {
  // Tier 21's title begins with a space, as the history rows have always shown it.
  static const char* const titles[] = {
      "Unranked",          "Bronze I",
      "Bronze II",         "Bronze III",
      "Silver I",          "Silver II",
      "Silver III",        "Gold I",
      "Gold II",           "Gold III",
      "Platinum I",        "Platinum II",
      "Platinum III",      "Diamond I",
      "Diamond II",        "Diamond III",
      "Champion I",        "Champion II",
      "Champion III",      "Grand Champion I",
      "Grand Champion II", " Grand Champion III",
      "Supersonic Legend",
  };
  if (tier < 0 || tier >= static_cast<int32_t>(std::size(titles))) return "Unknown";
  return titles[tier];
}

bool ModeValueReader::feed(std::string_view piece) {
  for (const char c : piece) {
    switch (stage_) {
      case Stage::blanks:
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        stage_ = Stage::digits;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          continue;
        }
        [[fallthrough]];
      case Stage::digits:
        if (c < '0' || c > '9') {
          stage_ = Stage::done;
          return false;
        }
        anyDigit_ = true;
        // Held at one past the largest 32-bit magnitude, which is enough to saturate either way.
        magnitude_ = std::min<int64_t>(magnitude_ * 10 + (c - '0'), kMagnitudeCap);
        continue;
      case Stage::done:
        return false;
    }
  }
  return true;
}

int32_t ModeValueReader::value() const {
  if (!anyDigit_) return 0;
  if (negative_) return static_cast<int32_t>(-std::min<int64_t>(magnitude_, int64_t{1} << 31));
  return static_cast<int32_t>(std::min<int64_t>(magnitude_, std::numeric_limits<int32_t>::max()));
}

int32_t parseModeValue(std::string_view text) {
  ModeValueReader reader;
  reader.feed(text);
  return reader.value();
}

namespace {

// Where the first line of `text` ends (its LF), in `encoding`, looking from `from` on; npos when
// it has not ended.
std::size_t firstLineEnd(std::string_view text, TextEncoding encoding, std::size_t from = 0) {
  if (encoding == TextEncoding::utf8) return text.find('\n', from);
  // From the code unit that holds byte `from`.
  const std::size_t mark = markSize(encoding);
  for (std::size_t at = from <= mark ? mark : mark + (from - mark) / 2 * 2; at + 1 < text.size(); at += 2) {
    if (codeUnitAt(text, at, encoding) == '\n') return at;
  }
  return std::string_view::npos;
}

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Whether any of the eight bytes of `word` is a control character: below 0x20, or 0x7F.
bool holdsControl(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101;
  constexpr uint64_t highs = 0x8080808080808080;
  const uint64_t xorDelete = word ^ (ones * 0x7F);
  return ((((word - ones * 0x20) & ~word) | ((xorDelete - ones) & ~xorDelete)) & highs) != 0;
}

// Where the first control character of `text` from `at` on stands, eight bytes looked at a
// time; the size of `text` when there is none.
std::size_t nextControl(std::string_view text, std::size_t at) {
  for (uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if (holdsControl(word)) break;
  }
  while (at < text.size() && !isControl(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

}  // namespace

bool firstLineEndsWithin(std::string_view head, std::size_t newBytes) {
  return firstLineEnd(head, encodingOf(head), head.size() - std::min(newBytes, head.size())) != std::string_view::npos;
}

std::string_view firstLine(std::string_view text, std::string& decoded) {
  // Told once, by the file's first bytes: what stands behind a UTF-8 byte-order mark is UTF-8,
  // whatever it holds.
  const TextEncoding encoding = encodingOf(text);
  const std::size_t end = firstLineEnd(text, encoding);
  std::string_view line;
  if (encoding == TextEncoding::utf8) {
    line = text.substr(0, end);
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  } else {
    const std::size_t mark = markSize(encoding);
    decoded = utf16ToUtf8(text.substr(mark, end == std::string_view::npos ? end : end - mark), encoding);
    line = decoded;
  }
  if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string firstLine(std::string_view text) {
  std::string decoded;
  return std::string(firstLine(text, decoded));
}

bool needsEscaping(std::string_view text) { return nextControl(text, 0) != text.size(); }

void appendLogText(std::string& shown, std::string_view text) {
  shown.reserve(shown.size() + text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // The run up to the next control character goes in one piece.
    const std::size_t end = nextControl(text, at);
    shown.append(text, at, end - at);
    if (end == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[end]);
    if (byte == '\t') {
      shown += "\\t";
    } else {
      static const char hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    }
    at = end + 1;
  }
}

std::string formatHistoryDate(std::time_t when) {
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &when) != 0) return {};
#else
  if (localtime_r(&when, &local) == nullptr) return {};
#endif
  char buffer[15];
  std::size_t length = std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
  return std::string(buffer, length);
}

std::string formatHistoryRow(std::string_view mode, float rating, int32_t tier, int32_t division,
                             std::string_view date) {
  std::string row;
  row.reserve(64);
  row.append(mode);
  row += ',';
  row += std::to_string(wholeRating(rating));
  row += ',';
  row += rankTitle(tier);
  row += " Div ";
  // Widened so that the largest division still counts up instead of overflowing.
  row += std::to_string(int64_t{division} + 1);
  row += ',';
  row.append(date);
  return row;
}

filestore::ReadOutcome readModeFile(const fs::path& path, int32_t& value) {
  ModeValueReader reader;
  const filestore::ReadOutcome outcome =
      filestore::readPieces(path, [&](std::string_view piece) { return reader.feed(piece); });
  value = outcome == filestore::ReadOutcome::read ? reader.value() : 0;
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// Paths

namespace {
constexpr std::string_view kValueFileExtension = ".txt";
}

std::string valueFileName(std::string_view varName) {
  std::string name(varName);
  name += kValueFileExtension;
  return name;
}

bool isHighWaterFileName(std::string_view fileName) {
  if (fileName == kHistoryFileName || waitingFileWriter(fileName)) return true;
  return fileName.ends_with(kValueFileExtension) &&
         findModeByVarName(fileName.substr(0, fileName.size() - kValueFileExtension.size())) != nullptr;
}

fs::path dataFolderOf(const fs::path& hostDataPath) { return hostDataPath / "HighWater"; }

fs::path modeFilePath(const fs::path& hostDataPath, std::string_view varName) {
  return dataFolderOf(hostDataPath) / valueFileName(varName);
}

fs::path historyFilePath(const fs::path& hostDataPath) { return dataFolderOf(hostDataPath) / kHistoryFileName; }

// ---------------------------------------------------------------------------------------------
// Rows that wait

namespace {

constexpr std::string_view kWaitingPrefix = "HighWater-waiting.";
constexpr std::string_view kWaitingExtension = ".csv";
// Far more than the rows that ever wait, a few hundred kilobytes.
constexpr std::size_t kWaitingFileLimit = std::size_t{4} << 20;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The numbers of a date in any form a spreadsheet saves it, year first, then the other two in
// ascending order ("16/12/2026", "12/16/2026", "2026-12-16 00:00" and "16.12.26" all give
// "2026 12 16"), so that a date whose day and month a spreadsheet swapped still matches; the
// text itself when it holds no three numbers.
std::string dateKey(std::string_view date) {
  std::vector<long> numbers;
  for (std::size_t at = 0; at < date.size() && numbers.size() < 3;) {
    if (date[at] < '0' || date[at] > '9') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(date.find_first_not_of("0123456789", at), date.size());
    long number = 0;
    std::from_chars(date.data() + at, date.data() + std::min(end, at + 9), number);
    numbers.push_back(number);
    at = end;
  }
  if (numbers.size() < 3) return std::string(date);
  auto year = std::find_if(numbers.begin(), numbers.end(), [](long number) { return number >= 100; });
  if (year == numbers.end()) {
    year = numbers.end() - 1;
    *year += 2000;
  }
  const long yearNumber = *year;
  numbers.erase(year);
  std::sort(numbers.begin(), numbers.end());
  return std::to_string(yearNumber) + " " + std::to_string(numbers[0]) + " " + std::to_string(numbers[1]);
}

// A history row's four fields as they mean, whatever form a spreadsheet saved them in: split at
// `,` `;` or a tab outside quotes, quotes taken off, blanks around them trimmed, the rating's
// digits and sign only, the date by dateKey. None for a line of fewer than four fields.
using RowKey = std::array<std::string, 4>;

std::optional<RowKey> rowKey(std::string_view line) {
  RowKey key;
  std::size_t field = 0;
  std::string current;
  bool quoted = false;
  for (std::size_t at = 0; at < line.size() && field < key.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        current += '"';
        ++at;
      } else {
        quoted = !quoted;
      }
    } else if (!quoted && (c == ',' || c == ';' || c == '\t')) {
      key[field++] = trimmed(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (field == key.size() - 1) key[field++] = trimmed(current);
  if (field < key.size()) return std::nullopt;
  std::erase_if(key[1], [](char c) { return (c < '0' || c > '9') && c != '-'; });
  key[3] = dateKey(key[3]);
  return key;
}

// Where the history's whole lines end: just past its last LF, or where its text starts.
std::size_t wholeLinesEnd(std::string_view history, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) {
    const std::size_t last = history.rfind('\n');
    return last == std::string_view::npos ? 0 : last + 1;
  }
  const std::size_t start = markSize(encoding);
  for (std::size_t at = start + (history.size() - start) / 2 * 2; at >= start + 2; at -= 2) {
    if (codeUnitAt(history, at - 2, encoding) == '\n') return at;
  }
  return start;
}

// The history's lines that hold anything, as UTF-8, without their line ends.
std::vector<std::string_view> filledLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!trimmed(line).empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::string waitingFileName(unsigned long writer) {
  std::string name(kWaitingPrefix);
  name += std::to_string(writer);
  name += kWaitingExtension;
  return name;
}

std::optional<unsigned long> waitingFileWriter(std::string_view fileName) {
  if (!fileName.starts_with(kWaitingPrefix) || !fileName.ends_with(kWaitingExtension)) return std::nullopt;
  const std::string_view digits =
      fileName.substr(kWaitingPrefix.size(), fileName.size() - kWaitingPrefix.size() - kWaitingExtension.size());
  unsigned long writer = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), writer);
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return writer;
}

fs::path waitingFilePath(const fs::path& hostDataPath, unsigned long writer) {
  return dataFolderOf(hostDataPath) / waitingFileName(writer);
}

std::vector<std::string> waitingRows(std::string_view text) {
  std::vector<std::string> rows;
  for (const std::string_view line : filledLines(text)) rows.emplace_back(line);
  return rows;
}

filestore::ReadOutcome readWaitingFile(const fs::path& path, std::vector<std::string>& rows) {
  std::string text;
  bool tooLong = false;
  filestore::ReadOutcome outcome = filestore::readPieces(path, [&](std::string_view piece) {
    tooLong = text.size() + piece.size() > kWaitingFileLimit;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  if (outcome == filestore::ReadOutcome::read && tooLong) outcome = filestore::ReadOutcome::unreadable;
  rows = outcome == filestore::ReadOutcome::read ? waitingRows(text) : std::vector<std::string>{};
  return outcome;
}

filestore::AppendPlan landingPlan(std::string_view history, const std::vector<std::string>& rows) {
  filestore::AppendPlan plan{history.size(), {}};
  const auto rowsFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < rows.size(); ++i) plan.lines += rows[i] + "\r\n";
    return plan;
  };
  if (rows.empty()) return plan;
  const TextEncoding encoding = encodingOf(history);
  const std::size_t linesEnd = wholeLinesEnd(history, encoding);
  const std::string_view whole = history.substr(0, linesEnd);
  const std::string text = encoding == TextEncoding::utf8
                               ? std::string(whole)
                               : utf16ToUtf8(whole.substr(std::min(markSize(encoding), whole.size())), encoding);
  const std::vector<std::string_view> lines = filledLines(text);
  std::vector<std::optional<RowKey>> keys;
  for (const std::string& row : rows) keys.push_back(rowKey(row));
  const auto same = [&](std::size_t line, std::size_t row) { return keys[row] && rowKey(lines[line]) == keys[row]; };
  // The first `count` rows as the lines that end at `end`.
  const auto runAt = [&](std::size_t end, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
      if (!same(end - count + i, i)) return false;
    }
    return true;
  };

  // All of them, anywhere: landed, perhaps with newer rows after them.
  for (std::size_t end = lines.size(); end >= rows.size(); --end) {
    if (runAt(end, rows.size())) return plan;
  }
  // The first of them at the very end, perhaps with a torn piece of the next after them.
  const std::string_view torn = history.substr(linesEnd);
  for (std::size_t landed = std::min(rows.size() - 1, lines.size()) + 1; landed-- > 0;) {
    if (!runAt(lines.size(), landed)) continue;
    if (torn.empty()) {
      if (landed > 0) return rowsFrom(landed);
      continue;
    }
    if (encodeText(rows[landed] + "\r\n", encoding).starts_with(torn)) {
      plan.keep = linesEnd;
      return rowsFrom(landed);
    }
  }
  return rowsFrom(0);
}
