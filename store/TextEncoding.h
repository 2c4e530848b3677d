// Text as a history may be stored: UTF-8, as the plug-in writes it, or UTF-16 behind its
// byte-order mark, as a spreadsheet's "Unicode text" saves it. The one place that decodes and
// encodes UTF-16, for the file store, the header check, the landing check and the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Utf8.h"

enum class TextEncoding { utf8, utf16le, utf16be };

// The encoding a file's first bytes announce: UTF-16 after its byte-order mark, else UTF-8. The
// header check, the appender and highwater-history's reader all tell it here, once, from the very
// first bytes: a UTF-8 byte-order mark makes the file UTF-8 even where a UTF-16 one follows it
// (those two bytes are then part of the first line, as bytes that are no UTF-8).
inline TextEncoding encodingOf(std::string_view start) {
  if (start.starts_with("\xFF\xFE")) return TextEncoding::utf16le;
  if (start.starts_with("\xFE\xFF")) return TextEncoding::utf16be;
  return TextEncoding::utf8;
}

// How many bytes stand before the text: the UTF-16 byte-order mark (a UTF-8 one is part of the
// first line, which each reader drops itself).
inline std::size_t markSize(TextEncoding encoding) { return encoding == TextEncoding::utf8 ? 0 : 2; }

// The UTF-8 byte-order mark a spreadsheet may save before a file's first line.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// How many bytes of `firstLine` are such a mark, which every reader of the first line drops.
inline std::size_t utf8MarkSize(std::string_view firstLine) {
  return firstLine.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
}

inline std::size_t codeUnitSize(TextEncoding encoding) { return encoding == TextEncoding::utf8 ? 1 : 2; }

// The UTF-16 code unit at `at` of `bytes`.
inline uint32_t codeUnitAt(std::string_view bytes, std::size_t at, TextEncoding encoding) {
  const auto a = static_cast<unsigned char>(bytes[at]);
  const auto b = static_cast<unsigned char>(bytes[at + 1]);
  return encoding == TextEncoding::utf16le ? uint32_t{b} << 8 | a : uint32_t{a} << 8 | b;
}

// Where the first line end (LF) of `text`, in `encoding`, stands, looking from byte `from` on
// (in UTF-16, from the code unit that holds it); npos when there is none.
inline std::size_t findLineEnd(std::string_view text, TextEncoding encoding, std::size_t from = 0) {
  if (encoding == TextEncoding::utf8) return text.find('\n', from);
  const std::size_t mark = markSize(encoding);
  for (std::size_t at = from <= mark ? mark : mark + (from - mark) / 2 * 2; at + 1 < text.size(); at += 2) {
    if (codeUnitAt(text, at, encoding) == '\n') return at;
  }
  return std::string_view::npos;
}

// Where the whole lines of `text` end: just past its last line end, or where its text starts.
inline std::size_t wholeLinesEnd(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) {
    const std::size_t last = text.rfind('\n');
    return last == std::string_view::npos ? 0 : last + 1;
  }
  const std::size_t start = markSize(encoding);
  for (std::size_t at = start + (text.size() - start) / 2 * 2; at >= start + 2; at -= 2) {
    if (codeUnitAt(text, at - 2, encoding) == '\n') return at;
  }
  return start;
}

// UTF-16 code units in `encoding` turned into UTF-8, as they arrive in pieces: a surrogate without
// its partner reads as U+FFFD; an odd byte and a high surrogate wait for the piece after.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(TextEncoding encoding = TextEncoding::utf16le) : encoding_(encoding) {}

  // Appends to `text` what `bytes` complete; returns how many of them were taken (an odd last
  // byte is not).
  std::size_t decode(std::string_view bytes, std::string& text) {
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
      uint32_t unit = codeUnitAt(bytes, at, encoding_);
      if (unit >= 0xD800 && unit < 0xDC00) {
        if (high_ != 0) appendUtf8(text, kReplacementCharacter);  // two high surrogates
        high_ = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        unit = high_ != 0 ? 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00) : kReplacementCharacter;
      } else if (high_ != 0) {
        appendUtf8(text, kReplacementCharacter);  // a high surrogate without its low one
      }
      high_ = 0;
      appendUtf8(text, unit);
    }
    return at;
  }
  // Ends the text: a high surrogate still waiting reads as U+FFFD.
  void finish(std::string& text) {
    if (high_ != 0) appendUtf8(text, kReplacementCharacter);
    high_ = 0;
  }

 private:
  TextEncoding encoding_;
  uint32_t high_ = 0;
};

// UTF-16 code units in `encoding` as UTF-8, as Utf16Decoder reads them; an odd last byte is left
// out.
inline std::string utf16ToUtf8(std::string_view bytes, TextEncoding encoding) {
  std::string text;
  Utf16Decoder decoder(encoding);
  decoder.decode(bytes, text);
  decoder.finish(text);
  return text;
}

// UTF-8 text, which the plug-in itself made and is well formed, in `encoding`.
inline std::string encodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return std::string(utf8);
  std::string bytes;
  bytes.reserve(utf8.size() * 2);
  const auto appendUnit = [&](uint32_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += encoding == TextEncoding::utf16le ? low : high;
    bytes += encoding == TextEncoding::utf16le ? high : low;
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
      codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    }
    at += length;
    if (codePoint >= 0x10000) {
      appendUnit(0xD800 + ((codePoint - 0x10000) >> 10));
      appendUnit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
      appendUnit(codePoint);
    }
  }
  return bytes;
}
