// Searching text many bytes at a time, for the loops that look through every byte of a long
// history or log line: the bytes of a kind among 16, found with one test (SSE2, which every
// x86-64 processor has).
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <string_view>

namespace wordsearch {

// The bytes among the 16 at `at` that are `a` or `b`, one bit each.
inline unsigned eitherBits(const char* at, char a, char b) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
  return static_cast<unsigned>(_mm_movemask_epi8(either));
}

// Whether `byte` is a control character by the log's rule: a C0 control (LF included) or DEL.
inline bool isControl(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x20 || value == 0x7F;
}

// The control characters among the 16 bytes at `at`, one bit each: one compare against the
// control range (a byte is at most 0x1F where the smaller of it and 0x1F is itself) and one
// against DEL.
inline unsigned controlBits(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, del)));
}

// Whether any of the 64 bytes at `at` is a control character: the least of them, byte by byte
// across the four sixteens, is held against the control range once, and each sixteen against DEL.
inline bool anyControlIn64(const char* at) {
  const auto load = [at](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)); };
  const __m128i first = load(0), second = load(16), third = load(32), fourth = load(48);
  const __m128i least = _mm_min_epu8(_mm_min_epu8(first, second), _mm_min_epu8(third, fourth));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(0x1F)), least);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i dels = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(first, del), _mm_cmpeq_epi8(second, del)),
                                    _mm_or_si128(_mm_cmpeq_epi8(third, del), _mm_cmpeq_epi8(fourth, del)));
  return _mm_movemask_epi8(_mm_or_si128(low, dels)) != 0;
}

// Where the first control character (isControl) at or after `from` stands, or npos: a search
// that may run through a whole line of megabytes, 64 bytes tested at a time, then the 16 that
// hold the first.
inline std::size_t findControl(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  std::size_t at = from;
  while (at + 64 <= text.size() && !anyControlIn64(data + at)) at += 64;
  for (; at + 16 <= text.size(); at += 16) {
    if (const unsigned bits = controlBits(data + at); bits != 0)
      return at + static_cast<std::size_t>(std::countr_zero(bits));
  }
  for (; at < text.size(); ++at) {
    if (isControl(data[at])) return at;
  }
  return std::string_view::npos;
}

}  // namespace wordsearch
