// What a value file holds: one whole number, the mode's stored peak, and the rule by which it is
// read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "FileStore.h"

// A rating as the whole number the files show: truncated toward zero, saturated at the 32-bit
// limits, and 0 for a value that is not a number.
int32_t wholeRating(float rating);

// The integer at the start of a value file's text, read as a stream extraction would: leading
// white space skipped, an optional sign, digits up to the first other character, saturated at
// the 32-bit limits, and 0 when there is no digit.
int32_t valueFileNumber(std::string_view text);

// The same reading rule over a file that arrives in pieces, so that a file of any length is read
// in bounded memory.
class ValueFileReader {
 public:
  // Takes the next piece; false once the number has ended and nothing further can change it.
  bool feed(std::string_view piece);
  int32_t value() const;

 private:
  enum class Stage { blanks, digits, done };
  Stage stage_ = Stage::blanks;
  bool negative_ = false;
  bool anyDigit_ = false;
  int64_t magnitude_ = 0;
};

// Reads a value file by the reading rule, piece by piece in bounded memory: `value` is its
// number when it was read, 0 otherwise.
filestore::ReadOutcome readValueFile(const std::filesystem::path& path, int32_t& value);
