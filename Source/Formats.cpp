/*
 * Converts between what the plug-in holds in memory and what its files hold: ratings, ranks and
 * dates become the text of a history row, and a value file's bytes become a 32-bit number again. A
 * value file is read piece by piece, each piece going into a small state machine that remembers
 * where it stood and stops the reading once the number is over. The first-line functions look at
 * the encoding before they search for a line end, since a history may be UTF-8 or UTF-16. The last
 * part derives file names and paths, and recognises those names again.
 */
#include "Formats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ModeTable.h"
#include "TextEncoding.h"

namespace fs = std::filesystem;

namespace {

// One past the largest 32-bit magnitude: enough to saturate either way.
constexpr int64_t kMagnitudeCap = (int64_t{1} << 31) + 1;

}  // namespace

// Drops the fraction towards zero, so 1234.9 gives 1234 and -0.5 gives 0. NaN is caught first
// because it fails both range tests below and its cast would be undefined.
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
  // The table runs from 0 to 22, so tier 23 or a negative tier gives "Unknown" instead of reading
  // outside it.
  if (tier < 0 || tier >= static_cast<int32_t>(std::size(titles))) return "Unknown";
  return titles[tier];
}

// The stage, sign and magnitude outlive the call, so "12" followed by "34" reads as 1234. False
// means the number is over and further pieces change nothing.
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
        // The first character that is neither blank nor sign must itself be judged as a digit.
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

// The negative side reaches one further than the positive: "-2147483649" gives -2147483648, while
// "2147483648" gives 2147483647. Without a digit, as in "-" or "abc", the result is 0.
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

// Where the first line of `text` ends (its LF), in `encoding`; npos when it has not ended.
std::size_t firstLineEnd(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return text.find('\n');
  // Steps by whole code units, so a 0x0A byte that is half of another character is not taken for a
  // line end. An odd last byte is left out.
  for (std::size_t at = markSize(encoding); at + 1 < text.size(); at += 2) {
    if (codeUnitAt(text, at, encoding) == '\n') return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool firstLineEnded(std::string_view head) { return firstLineEnd(head, encodingOf(head)) != std::string_view::npos; }

std::string firstLine(std::string_view text) {
  const TextEncoding encoding = encodingOf(text);
  std::string line;
  if (encoding == TextEncoding::utf8) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    line = text.substr(0, text.find('\n'));
  } else {
    const std::size_t end = firstLineEnd(text, encoding);
    // The length counts from behind the mark, while `end` counts from the start of `text`: with a
    // two-byte mark and the LF at 10, 8 bytes are decoded.
    line = utf16ToUtf8(text.substr(markSize(encoding), end == std::string_view::npos ? end : end - markSize(encoding)),
                       encoding);
  }
  if (firstLineEnded(text) && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string logText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as below 0x20 and
    // pass unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string formatHistoryDate(std::time_t when) {
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &when) != 0) return {};
#else
  if (localtime_r(&when, &local) == nullptr) return {};
#endif
  // Holds a ten-character date such as "05/03/2024" with room to spare; if a year were too long to
  // fit, strftime would return 0 and the date would be empty.
  char buffer[15];
  std::size_t length = std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
  return std::string(buffer, length);
}

// Rating 1234.9, tier 7 and division 2 give "<mode>,1234,Gold I Div 3,<date>": divisions count
// from 0 but are shown from 1. The row carries no line end.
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
  // A number half read before an error is discarded. An empty file also gives 0, so only the
  // outcome tells it from a missing or unreadable one.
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
  if (fileName == kHistoryFileName) return true;
  // The suffix test must come first: it ensures the name is long enough for the subtraction.
  return fileName.ends_with(kValueFileExtension) &&
         findModeByVarName(fileName.substr(0, fileName.size() - kValueFileExtension.size())) != nullptr;
}

fs::path dataFolderOf(const fs::path& hostDataPath) { return hostDataPath / "HighWater"; }

fs::path modeFilePath(const fs::path& hostDataPath, std::string_view varName) {
  return dataFolderOf(hostDataPath) / valueFileName(varName);
}

fs::path historyFilePath(const fs::path& hostDataPath) { return dataFolderOf(hostDataPath) / kHistoryFileName; }
