// What a value file holds: whole ratings and the rule that reads the number back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ValueFile.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(ValueFile, WholeRatingTruncatesTowardZeroAndSaturates) {
  // Floats just below 2^31 lie 128 apart, so 2147483520 is the largest that fits int32_t. The
  // next, 2147483648, must clamp to kMax, since a plain cast of it, of an infinity or of NaN is
  // undefined behaviour.
  const std::pair<float, int32_t> cases[] = {
      {987.6f, 987},         {-3.7f, -3},    {0.4f, 0},          {-0.4f, 0},
      {1500.0f, 1500},       {999.9f, 999},  {-0.5f, 0},         {2147483520.0f, 2147483520},
      {2147483648.0f, kMax}, {3.0e9f, kMax}, {kInf, kMax},       {-2147483648.0f, kMin},
      {-3.0e9f, kMin},       {-kInf, kMin},  {std::nanf(""), 0}, {3.4e38f, kMax},
  };
  for (const auto& [rating, expected] : cases) EXPECT_EQ(wholeRating(rating), expected) << rating;
}

TEST(ValueFile, ReadsTheLeadingInteger) {
  // Whitespace and one sign may precede the digits, and reading stops at the first other
  // character: "1.5" gives 1, but "+ 5" gives 0 because a space follows the sign.
  const std::pair<const char*, int32_t> cases[] = {
      {"987", 987},
      {" \t\r\n987", 987},
      {"987\r\nmore text", 987},
      {"987abc", 987},
      {"0", 0},
      {"-5", -5},
      {"+42", 42},
      {"007", 7},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+ 5", 0},
      {"1.5", 1},
      {"99999999999", kMax},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-99999999999999999999999", kMin},
  };
  // The quotes keep an empty or blank-led text visible in a failure message.
  for (const auto& [text, expected] : cases) EXPECT_EQ(valueFileNumber(text), expected) << '"' << text << '"';
}

// A mark an editor saves in front is no text: UTF-8's, or UTF-16's, whose code units then hold the
// number. Each is read whole and in pieces of a byte, as a file arrives in pieces.
TEST(ValueFile, SkipsAByteOrderMark) {
  const auto utf16 = [](std::string_view ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  const std::pair<std::string, int32_t> cases[] = {
      {"\xEF\xBB\xBF"
       "1500",
       1500},
      {"\xEF\xBB\xBF \r\n-25\r\n", -25},
      {utf16("1500\r\n", false), 1500},
      {utf16(" +1500", true), 1500},
      {utf16("99999999999", false), kMax},
      {utf16("12", false) + std::string("\x00\x33", 2), 12},  // a code unit that is no digit ends it
      {"\xEF\xBB"
       "1500",
       0},  // a torn mark is text that begins with something else
      {"\xFF"
       "1500",
       0},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "1500",
       0},
      {"\xFF\xFE", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(valueFileNumber(text), expected) << testing::PrintToString(text);
    ValueFileReader reader;
    for (const char byte : text) {
      if (!reader.feed(std::string_view(&byte, 1))) break;
    }
    EXPECT_EQ(reader.value(), expected) << "byte by byte: " << testing::PrintToString(text);
  }
}

}  // namespace
