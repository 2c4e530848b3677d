// UTF-8: code points written and read, UTF-16 (Windows' names and paths) and back, and paths as
// UTF-8 text and back, whatever the platform's own encoding, for logs, messages, command lines and
// names. Shared by the plug-in, corvanhost and highwater-history.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What stands in for text that cannot be read.
inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 bytes of `codePoint`.
inline void appendUtf8(std::string& text, uint32_t codePoint) {
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | codePoint >> 6);
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | codePoint >> 12);
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | codePoint >> 18);
    text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The length of a UTF-8 sequence that starts with `lead`, 0 when no sequence starts so.
inline std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the well-formed sequence at the start of `text`, or none.
inline std::optional<uint32_t> codePointAt(std::string_view text, std::size_t length) {
  if (length == 0 || text.size() < length) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  uint32_t point = length == 1 ? lead : (lead & (0x7Fu >> length));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = point << 6 | (next & 0x3F);
  }
  static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) return std::nullopt;
  return point;
}

// How many characters a terminal shows for `text`, which is valid UTF-8.
inline std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// UTF-16 code units, a Windows name or path, as UTF-8. A surrogate without its partner, which a
// Windows name may hold, is written as the three bytes UTF-8 would give its number (as WTF-8
// does), so that utf16FromUtf8 brings it back and every name survives the round trip.
template <typename Unit>
std::string utf8FromUtf16(std::basic_string_view<Unit> units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t at = 0; at < units.size(); ++at) {
    const auto unit = static_cast<uint32_t>(units[at]) & 0xFFFF;
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && at + 1 < units.size() &&
                      (static_cast<uint32_t>(units[at + 1]) & 0xFFFF) >= 0xDC00 &&
                      (static_cast<uint32_t>(units[at + 1]) & 0xFFFF) < 0xE000;
    if (!pair) {
      appendUtf8(text, unit);
      continue;
    }
    ++at;
    appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + ((static_cast<uint32_t>(units[at]) & 0xFFFF) - 0xDC00));
  }
  return text;
}

// UTF-8 text as UTF-16 code units: what utf8FromUtf16 made comes back as it was, a lone
// surrogate's three bytes included; a byte that starts no sequence reads as U+FFFD.
template <typename Unit>
std::basic_string<Unit> utf16FromUtf8(std::string_view text) {
  std::basic_string<Unit> units;
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
    std::optional<uint32_t> point = codePointAt(text.substr(at), length);
    // A surrogate's number, which codePointAt refuses as no character: only WTF-8 writes it.
    if (!point && length == 3 && text.size() - at >= 3 && static_cast<unsigned char>(text[at]) == 0xED &&
        (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0xA0 &&
        (static_cast<unsigned char>(text[at + 2]) & 0xC0) == 0x80) {
      point = 0xD000 | (static_cast<uint32_t>(text[at + 1]) & 0x3F) << 6 | (static_cast<uint32_t>(text[at + 2]) & 0x3F);
    }
    if (!point) {
      units += static_cast<Unit>(kReplacementCharacter);
      ++at;
      continue;
    }
    at += length;
    if (*point >= 0x10000) {
      units += static_cast<Unit>(0xD800 + ((*point - 0x10000) >> 10));
      units += static_cast<Unit>(0xDC00 + ((*point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<Unit>(*point);
    }
  }
  return units;
}

// A path as UTF-8 text, for logs, messages and names; never throws. On Windows from its UTF-16
// through utf8FromUtf16, never through the ANSI code page (which cannot hold every name) nor the
// C++ library's conversion (which throws on a lone surrogate); elsewhere its bytes as they are.
inline std::string pathText(const std::filesystem::path& path) {
#if defined(_WIN32)
  return utf8FromUtf16(std::wstring_view(path.native()));
#else
  return path.native();
#endif
}

// The path that UTF-8 text names, pathText's text included; never throws.
inline std::filesystem::path pathFromText(std::string_view text) {
#if defined(_WIN32)
  return std::filesystem::path(utf16FromUtf8<wchar_t>(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}
