// The history's first line, as the header check reads it, against a line read by getline (for
// every history but one saved as UTF-16, which is decoded first). The first bytes alone tell the
// encoding: behind a UTF-8 byte-order mark the file is UTF-8, a UTF-16 mark after it included.
// Read in pieces (of a size the first byte picks), the scan that looks at each byte once tells
// where the line ends and whether it holds a control character as a search of the whole does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "HeaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A history saved as UTF-16 is decoded first; the unit tests hold those cases.
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) return 0;
  const std::string line = firstLine(input);

  // A UTF-8 byte-order mark in front belongs to no line; whatever follows it is the line's.
  const std::string text = input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input;
  std::istringstream stream(text);
  std::string expected;
  std::getline(stream, expected);
  // A CR belongs to the line end only where it stands right before the LF.
  if (expected.size() < text.size() && text[expected.size()] == '\n' && !expected.empty() && expected.back() == '\r') {
    expected.pop_back();
  }
  if (line != expected) std::abort();

  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 16;
  FirstLineScan scan;
  std::size_t read = 0;
  bool ended = false;
  while (read < input.size() && !ended) {
    const std::size_t added = std::min(piece, input.size() - read);
    read += added;
    ended = scan.ended(std::string_view(input).substr(0, read), added);
  }
  const std::string_view head = std::string_view(input).substr(0, read);
  if (ended != (text.find('\n') != std::string::npos)) std::abort();
  std::string decoded;
  const std::string_view shown = firstLine(head, decoded);
  if (scan.holdsControl(head, shown) != needsEscaping(shown)) std::abort();
  return 0;
}
