// The value-file reading rule against the standard stream extraction it follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t value = parseModeValue(text);

  std::istringstream stream(text);
  int32_t expected = 0;
  stream >> expected;  // saturates on overflow, 0 when nothing can be read
  if (value != expected) std::abort();
  return 0;
}
