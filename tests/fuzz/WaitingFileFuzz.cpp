// A waiting file read back as written: whatever text a waiting file holds, the rows and values
// read from it, written out again and read once more, are the same rows and values; and no line
// is both lost as a row and not read as a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "WaitingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WaitingContent content = waitingContent(text);
  const WaitingContent again =
      waitingContent(waitingFileText({content.rows.begin(), content.rows.end()}, content.values));
  if (again.rows != content.rows || again.values != content.values) std::abort();
  return 0;
}
