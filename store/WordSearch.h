// Searching text eight bytes at a time, for the loops that look through every byte of a long
// history or log line: the first byte of a kind, found with one test per eight bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace wordsearch {

inline constexpr uint64_t kOnes = 0x0101010101010101;
inline constexpr uint64_t kHighs = 0x8080808080808080;

// Whether any of the eight bytes of `word` is `c`.
inline bool holdsByte(uint64_t word, char c) {
  const uint64_t matches = word ^ (kOnes * static_cast<unsigned char>(c));
  return ((matches - kOnes) & ~matches & kHighs) != 0;
}

// Whether any of the eight bytes of `word` is below `limit` (at most 0x80).
inline bool holdsBelow(uint64_t word, unsigned char limit) { return ((word - kOnes * limit) & ~word & kHighs) != 0; }

// Where the first byte at or after `from` that `isOne` accepts stands, or npos. `wordHolds` tells
// of eight bytes at once whether any may be one; it may say yes wrongly, never no.
template <typename WordHolds, typename IsOne>
std::size_t findFirst(std::string_view text, std::size_t from, WordHolds wordHolds, IsOne isOne) {
  std::size_t at = from;
  for (uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if (wordHolds(word)) break;
  }
  for (; at < text.size(); ++at) {
    if (isOne(text[at])) return at;
  }
  return std::string_view::npos;
}

}  // namespace wordsearch
