// What a value file holds: one whole number, the mode's stored peak, and the rule by which it is
// read back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FileStore.h"
#include "TextEncoding.h"

// A rating as the whole number the files show: truncated toward zero, saturated at the 32-bit
// limits, and 0 for a value that is not a number.
int32_t wholeRating(float rating);

// The integer at the start of a value file's text, read as a stream extraction would: leading
// white space skipped, an optional sign, digits up to the first other character, saturated at
// the 32-bit limits, and 0 when there is no digit. A byte-order mark an editor saved in front is
// skipped first: UTF-8, or UTF-16 (either order), whose text is then read in its code units.
int32_t valueFileNumber(std::string_view text);

// The same reading rule over a file that arrives in pieces, so that a file of any length is read
// in bounded memory.
class ValueFileReader {
 public:
  // Takes the next piece; false once the number has ended and nothing further can change it.
  bool feed(std::string_view piece);
  int32_t value() const;

 private:
  // Takes one character of the text after the mark; false once the number has ended.
  bool take(uint32_t c);

  enum class Stage { mark, blanks, digits, done };
  Stage stage_ = Stage::mark;
  // The first bytes, kept until they tell whether a byte-order mark stands there.
  std::string start_;
  TextEncoding encoding_ = TextEncoding::utf8;
  // In UTF-16, the first byte of a code unit whose second is still to come; -1 for none.
  int pendingByte_ = -1;
  bool negative_ = false;
  bool anyDigit_ = false;
  int64_t magnitude_ = 0;
};

// Where a value to store comes from, which decides how it is stored.
enum class ValueSource {
  matchPeak,  // a rating the game reported: it never lowers the peak a value file holds
  typed,      // typed into the settings panel: the player's word, stored as typed, lower or not
  candidate,  // a match's rating while its value file could not be read: a peak, with its row,
              // only if it is above the peak the file holds once it can be read
};

// Reads a value file by the reading rule, piece by piece in bounded memory: `value` is its
// number when it was read, 0 otherwise. A brief lock on it is waited out up to `lockWait`.
filestore::ReadOutcome readValueFile(const std::filesystem::path& path, int32_t& value,
                                     std::chrono::milliseconds lockWait = std::chrono::milliseconds(0));
