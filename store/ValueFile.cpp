// What a value file holds, and the rule by which it is read back.
#include "ValueFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// One past the largest 32-bit magnitude: enough to saturate either way.
constexpr int64_t kMagnitudeCap = (int64_t{1} << 31) + 1;

}  // namespace

int32_t wholeRating(float rating) {
  // NaN must be caught first: it fails both comparisons below and would reach a cast that is
  // undefined for it.
  if (std::isnan(rating)) return 0;
  // 2^31 is exactly representable as a float; everything below it in magnitude truncates safely.
  if (rating >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (rating <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rating);
}

namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

}  // namespace

bool ValueFileReader::feed(std::string_view piece) {
  for (const char byte : piece) {
    if (stage_ == Stage::mark) {
      // The bytes gather in a member because a mark may be split between two pieces. A file that
      // ends inside a mark never leaves this stage and reads as 0.
      start_ += byte;
      const bool whole = start_ == kUtf8Mark || start_ == kUtf16LeMark || start_ == kUtf16BeMark;
      if (!whole &&
          (kUtf8Mark.starts_with(start_) || kUtf16LeMark.starts_with(start_) || kUtf16BeMark.starts_with(start_))) {
        continue;
      }
      stage_ = Stage::blanks;
      if (whole) {
        encoding_ = encodingOf(start_);
        continue;
      }
      // No mark: the bytes kept are the text's first.
      for (const char c : start_) {
        // For "12", the '1' already rules out every mark, so it is replayed here at once and '2'
        // goes the ordinary way.
        if (!take(static_cast<unsigned char>(c))) return false;
      }
      continue;
    }
    if (encoding_ == TextEncoding::utf8) {
      if (!take(static_cast<unsigned char>(byte))) return false;
      continue;
    }
    // The half unit outlives the call, so a code unit cut by a piece boundary is still joined; an
    // odd last byte is never taken.
    if (pendingByte_ < 0) {
      pendingByte_ = static_cast<unsigned char>(byte);
      continue;
    }
    const char unit[2] = {static_cast<char>(pendingByte_), byte};
    pendingByte_ = -1;
    if (!take(codeUnitAt(std::string_view(unit, 2), 0, encoding_))) return false;
  }
  return stage_ != Stage::done;
}

bool ValueFileReader::take(uint32_t c) {
  switch (stage_) {
    case Stage::mark:
    case Stage::blanks:
      if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return true;
      // The stage moves on before the sign is looked at, so only one sign is accepted and no blank
      // may follow it: "+-5" and "- 5" both give 0.
      stage_ = Stage::digits;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        return true;
      }
      [[fallthrough]];
    case Stage::digits:
      if (c < '0' || c > '9') {
        stage_ = Stage::done;
        return false;
      }
      anyDigit_ = true;
      // Clamping after each digit keeps the next multiplication far inside 64 bits, however many
      // digits come. 99999999999 stops at 2147483649, still beyond both limits.
      magnitude_ = std::min<int64_t>(magnitude_ * 10 + static_cast<int64_t>(c - '0'), kMagnitudeCap);
      return true;
    case Stage::done:
      break;
  }
  return false;
}

int32_t ValueFileReader::value() const {
  if (!anyDigit_) return 0;
  // The negation is done in 64 bits, where 2147483648 has a negative; that result, -2147483648,
  // just fits the return type.
  if (negative_) return static_cast<int32_t>(-std::min<int64_t>(magnitude_, int64_t{1} << 31));
  return static_cast<int32_t>(std::min<int64_t>(magnitude_, std::numeric_limits<int32_t>::max()));
}

int32_t valueFileNumber(std::string_view text) {
  ValueFileReader reader;
  reader.feed(text);
  return reader.value();
}

filestore::ReadOutcome readValueFile(const std::filesystem::path& path, int32_t& value,
                                     std::chrono::milliseconds lockWait) {
  ValueFileReader reader;
  const filestore::ReadOutcome outcome = filestore::readPieces(
      path, [&](std::string_view piece) { return reader.feed(piece); }, lockWait);
  // A failed read also gives 0, so only the outcome tells it from a stored 0.
  value = outcome == filestore::ReadOutcome::read ? reader.value() : 0;
  return outcome;
}
