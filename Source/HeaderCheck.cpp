// The header check's reading of the history's first line, and log text with control characters
// escaped.
#include "HeaderCheck.h"

#include <algorithm>
#include <functional>

#include "TextEncoding.h"
#include "WordSearch.h"

namespace {

// A lambda, not a function, so that the search compiles it in and tests many bytes at once.
constexpr auto isControl = [](char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20) | (byte == 0x7F);
};

// Where the first control character of `text` from `at` on stands; the size of `text` when there
// is none.
std::size_t nextControl(std::string_view text, std::size_t at) {
  const std::size_t found = wordsearch::findFirstFar(
      text, at, [](uint64_t word) { return wordsearch::belowMask(word, 0x20) | wordsearch::byteMask(word, 0x7F); },
      isControl);
  return std::min(found, text.size());
}

}  // namespace

bool firstLineEndsWithin(std::string_view head, std::size_t newBytes) {
  return findLineEnd(head, encodingOf(head), head.size() - std::min(newBytes, head.size())) != std::string_view::npos;
}

std::string_view firstLine(std::string_view text, std::string& decoded) {
  // Told once, by the file's first bytes: what stands behind a UTF-8 byte-order mark is UTF-8,
  // whatever it holds.
  const TextEncoding encoding = encodingOf(text);
  const std::size_t end = findLineEnd(text, encoding);
  std::string_view line;
  if (encoding == TextEncoding::utf8) {
    line = text.substr(0, end);
    line.remove_prefix(utf8MarkSize(line));
  } else {
    const std::size_t mark = markSize(encoding);
    decoded = utf16ToUtf8(text.substr(mark, end == std::string_view::npos ? end : end - mark), encoding);
    line = decoded;
  }
  if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string firstLine(std::string_view text) {
  std::string decoded;
  return std::string(firstLine(text, decoded));
}

bool needsEscaping(std::string_view text) { return nextControl(text, 0) != text.size(); }

bool FirstLineScan::ended(std::string_view text, std::size_t added) {
  const std::size_t from = text.size() - std::min(added, text.size());
  if (from == 0) utf8_ = encodingOf(text) == TextEncoding::utf8;
  if (!utf8_) return firstLineEndsWithin(text, added);
  if (control_ == std::string_view::npos) {
    const std::size_t control = nextControl(text, from);
    if (control == text.size()) return false;
    control_ = control;
    if (text[control] == '\n') return true;
  }
  return text.find('\n', std::max(from, control_)) != std::string_view::npos;
}

bool FirstLineScan::holdsControl(std::string_view text, std::string_view line) const {
  const std::less_equal<const char*> notAfter;
  if (!utf8_ || !notAfter(text.data(), line.data()) || !notAfter(line.data() + line.size(), text.data() + text.size()))
    return needsEscaping(line);
  return control_ < static_cast<std::size_t>(line.data() + line.size() - text.data());
}

void appendLogText(std::string& shown, std::string_view text) {
  shown.reserve(shown.size() + text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // The run up to the next control character goes in one piece.
    const std::size_t end = nextControl(text, at);
    shown.append(text, at, end - at);
    if (end == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[end]);
    if (byte == '\t') {
      shown += "\\t";
    } else {
      static const char hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    }
    at = end + 1;
  }
}
