// The header check's reading of the history's first line, and log text with control characters
// escaped.
#include "HeaderCheck.h"

#include <algorithm>
#include <functional>

#include "TextEncoding.h"
#include "WordSearch.h"

bool needsEscaping(std::string_view text) { return wordsearch::findControl(text, 0) != std::string_view::npos; }

bool FirstLineScan::ended(std::string_view text, std::size_t added) {
  std::size_t from = text.size() - std::min(added, text.size());
  if (from == 0) utf8_ = encodingOf(text) == TextEncoding::utf8;
  if (!utf8_) {
    end_ = findLineEnd(text, encodingOf(text), from);
    return end_ != std::string_view::npos;
  }
  if (control_ == std::string_view::npos) {
    control_ = wordsearch::findControl(text, from);
    if (control_ == std::string_view::npos) return false;
    from = control_;
  }
  end_ = text.find('\n', from);
  return end_ != std::string_view::npos;
}

std::string_view FirstLineScan::line(std::string_view text, std::string& decoded) const {
  // Told once, by the file's first bytes: what stands behind a UTF-8 byte-order mark is UTF-8,
  // whatever it holds.
  const TextEncoding encoding = encodingOf(text);
  std::string_view line;
  if (encoding == TextEncoding::utf8) {
    line = text.substr(0, end_);
    line.remove_prefix(utf8MarkSize(line));
  } else {
    const std::size_t mark = markSize(encoding);
    decoded = utf16ToUtf8(text.substr(mark, end_ == std::string_view::npos ? end_ : end_ - mark), encoding);
    line = decoded;
  }
  if (end_ != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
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
    const std::size_t end = std::min(wordsearch::findControl(text, at), text.size());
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
