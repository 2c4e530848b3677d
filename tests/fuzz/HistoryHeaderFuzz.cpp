// The history's first line, as the header check's scan reads it in pieces (of a size the first
// byte picks), against plain byte-by-byte loops: the line as getline reads it (for every history
// but one saved as UTF-16, which is decoded first), where its LF stands, whether it holds a
// control character, and its log text with each one escaped. The first bytes alone tell the
// encoding: behind a UTF-8 byte-order mark the file is UTF-8, a UTF-16 mark after it included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "HeaderCheck.h"

namespace {

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The log's text of `line`, one byte at a time.
std::string escapedByteByByte(std::string_view line) {
  static const char hex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      shown += "\\t";
    } else if (isControlByte(c)) {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A history saved as UTF-16 is decoded first; the unit tests hold those cases.
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) return 0;

  const std::size_t piece = size == 0 ? 1 : 1 + data[0];
  FirstLineScan scan;
  std::size_t read = 0;
  bool ended = false;
  while (read < input.size() && !ended) {
    const std::size_t added = std::min(piece, input.size() - read);
    read += added;
    ended = scan.ended(std::string_view(input).substr(0, read), added);
  }
  // The read stops in the piece that holds the first LF, and only there.
  std::size_t lineEnd = 0;
  while (lineEnd < input.size() && input[lineEnd] != '\n') ++lineEnd;
  if (ended != (lineEnd < input.size())) std::abort();
  if (ended && read != std::min(input.size(), (lineEnd / piece + 1) * piece)) std::abort();

  // A UTF-8 byte-order mark in front belongs to no line; whatever follows it is the line's.
  const std::string text = input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input;
  std::istringstream stream(text);
  std::string expected;
  std::getline(stream, expected);
  // A CR belongs to the line end only where it stands right before the LF.
  if (expected.size() < text.size() && text[expected.size()] == '\n' && !expected.empty() && expected.back() == '\r') {
    expected.pop_back();
  }
  const std::string_view head = std::string_view(input).substr(0, read);
  std::string decoded;
  const std::string_view line = scan.line(head, decoded);
  if (line != expected) std::abort();
  if (scan.holdsControl(head, line) != std::any_of(line.begin(), line.end(), isControlByte)) std::abort();
  std::string shown;
  appendLogText(shown, line);
  if (shown != escapedByteByByte(line)) std::abort();
  if (needsEscaping(line) != std::any_of(line.begin(), line.end(), isControlByte)) std::abort();
  return 0;
}
