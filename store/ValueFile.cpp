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

// Drops the fraction toward zero, so 1499.9 gives 1499 and -0.7 gives 0. NaN and out-of-range
// values are settled first, because converting them to an integer is undefined behaviour.
int32_t wholeRating(float rating) {
  if (std::isnan(rating)) return 0;
  // 2^31 is exactly representable as a float; everything below it in magnitude truncates safely.
  if (rating >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (rating <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rating);
}

// The stage, sign and magnitude outlive the call, so "-1" followed by "20" reads as -120. False
// means the number has ended and later pieces change nothing.
bool ValueFileReader::feed(std::string_view piece) {
  for (const char c : piece) {
    switch (stage_) {
      case Stage::blanks:
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        // Leaving this stage before looking at the sign allows only one: in "+-5" the minus ends
        // the number with no digit seen.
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
        // Capping at each digit keeps the product far inside 64 bits however many digits follow.
        magnitude_ = std::min<int64_t>(magnitude_ * 10 + (c - '0'), kMagnitudeCap);
        continue;
      case Stage::done:
        return false;
    }
  }
  return true;
}

// The negative side reaches one further: a magnitude of 2147483648 gives -2147483648 with a minus,
// but 2147483647 without.
int32_t ValueFileReader::value() const {
  if (!anyDigit_) return 0;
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
  // A 0 may also be a stored value or text without a number, so only the outcome tells a failed
  // read.
  value = outcome == filestore::ReadOutcome::read ? reader.value() : 0;
  return outcome;
}

// `held` is set only for a match peak. With 1500 held, 1480 is turned away, while an equal peak is
// written again.
StoreOutcome storeValue(const std::filesystem::path& path, int32_t value, ValueSource source,
                        std::chrono::milliseconds lockWait, int32_t& held) {
  if (source == ValueSource::matchPeak) {
    switch (readValueFile(path, held, lockWait)) {
      case filestore::ReadOutcome::read:
        if (held > value) return StoreOutcome::higherHeld;
        break;
      case filestore::ReadOutcome::missing:
        break;
      case filestore::ReadOutcome::unreadable:
        // A peak that cannot be seen cannot be compared, nor written over.
        return StoreOutcome::failed;
    }
  }
  return filestore::replaceFile(path, std::to_string(value), lockWait) ? StoreOutcome::stored : StoreOutcome::failed;
}
