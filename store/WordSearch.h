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

// The high bit of each of the eight bytes of `word` that may be `c` (at least the first that is);
// 0 when none is.
inline uint64_t byteMask(uint64_t word, char c) {
  const uint64_t matches = word ^ (kOnes * static_cast<unsigned char>(c));
  return (matches - kOnes) & ~matches & kHighs;
}

// The same for the bytes below `limit` (at most 0x80).
inline uint64_t belowMask(uint64_t word, unsigned char limit) { return (word - kOnes * limit) & ~word & kHighs; }

// Where the first byte at or after `from` that `isOne` accepts stands, or npos. `mask` tells of
// eight bytes at once whether any may be one (nonzero); it may say yes wrongly, never no.
template <typename Mask, typename IsOne>
std::size_t findFirst(std::string_view text, std::size_t from, Mask mask, IsOne isOne) {
  std::size_t at = from;
  for (uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if (mask(word) != 0) break;
  }
  for (; at < text.size(); ++at) {
    if (isOne(text[at])) return at;
  }
  return std::string_view::npos;
}

// The same for a search that may run a long way (through a whole line of megabytes): 64 bytes are
// tested at a time, with no exit inside the block, so that compilers test many at once.
template <typename Mask, typename IsOne>
std::size_t findFirstFar(std::string_view text, std::size_t from, Mask mask, IsOne isOne) {
  constexpr std::size_t kBlock = 64;
  std::size_t at = from;
  for (; at + kBlock <= text.size(); at += kBlock) {
    unsigned any = 0;
    for (std::size_t i = 0; i < kBlock; ++i) any |= static_cast<unsigned>(isOne(text[at + i]));
    if (any != 0) break;
  }
  return findFirst(text, at, mask, isOne);
}

}  // namespace wordsearch
