// The value-file reading rule against the C library's strtoll, clamped to 32 bits: what a
// stream extraction into a 32-bit integer gives (white space skipped, an optional sign, the
// digits, saturated at the limits, 0 when nothing can be read). The stream itself is not the
// reference, because run times differ on overflow: Wine's msvcp140 gives 0 where the others
// saturate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "ValueFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t value = valueFileNumber(text);

  const long long read = std::strtoll(text.c_str(), nullptr, 10);
  const long long expected = read < std::numeric_limits<int32_t>::min()   ? std::numeric_limits<int32_t>::min()
                             : read > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                          : read;
  if (value != expected) std::abort();
  return 0;
}
