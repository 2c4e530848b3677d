// The value-file reading rule against the C library's strtoll, clamped to 32 bits: what a
// stream extraction into a 32-bit integer gives (white space skipped, an optional sign, the
// digits, saturated at the limits, 0 when nothing can be read), after the byte-order mark an
// editor may save in front (UTF-8; or UTF-16 in either order, whose code units are the text).
// The stream itself is not the reference, because run times differ on overflow: Wine's msvcp140
// gives 0 where the others saturate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "ValueFile.h"

namespace {

// The text strtoll is given: the bytes after a UTF-8 mark, or each whole UTF-16 code unit after a
// UTF-16 mark as one character, those beyond ASCII as a letter that ends any number.
std::string referenceText(const std::string& bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  const bool littleEndian = bytes.starts_with("\xFF\xFE");
  if (!littleEndian && !bytes.starts_with("\xFE\xFF")) return bytes;
  std::string text;
  for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
    const auto low = static_cast<unsigned char>(bytes[littleEndian ? at : at + 1]);
    const auto high = static_cast<unsigned char>(bytes[littleEndian ? at + 1 : at]);
    text += high == 0 && low < 0x80 ? static_cast<char>(low) : 'x';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t value = valueFileNumber(text);

  const long long read = std::strtoll(referenceText(text).c_str(), nullptr, 10);
  const long long expected = read < std::numeric_limits<int32_t>::min()   ? std::numeric_limits<int32_t>::min()
                             : read > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                          : read;
  if (value != expected) std::abort();
  return 0;
}
