// UTF-16 and back (common/Utf8.h): every Windows name survives the round trip through UTF-8, a
// lone surrogate included, and nothing that is no UTF-8 stops the conversion.
#include <gtest/gtest.h>

#include "Utf8.h"

namespace {

struct Case {
  const char* what;
  std::u16string units;
  std::string text;
};

TEST(Utf8, Utf16NamesBecomeUtf8AndComeBackAsTheyWere) {
  const Case cases[] = {
      {"ASCII", u"HighWater.csv", "HighWater.csv"},
      {"Cyrillic", u"\u041a\u043e\u043f\u0438\u044f", "\xD0\x9A\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F"},
      {"CJK", u"\u6570\u636e", "\xE6\x95\xB0\xE6\x8D\xAE"},
      {"emoji, a surrogate pair", u"\U0001F3C6", "\xF0\x9F\x8F\x86"},
      {"a lone high surrogate", std::u16string{u'a', char16_t(0xD83C), u'b'},
       "a\xED\xA0\xBC"
       "b"},
      {"a lone low surrogate", std::u16string{char16_t(0xDF86)}, "\xED\xBE\x86"},
      {"a high surrogate last", std::u16string{u'a', char16_t(0xD83C)}, "a\xED\xA0\xBC"},
      {"two high surrogates, then a pair", std::u16string{char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDFC6)},
       "\xED\xA0\xBC\xF0\x9F\x8F\x86"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromUtf16(std::u16string_view(c.units)), c.text) << c.what;
    EXPECT_EQ(utf16FromUtf8<char16_t>(c.text), c.units) << c.what;
  }
}

TEST(Utf8, BytesThatAreNoUtf8ReadAsReplacementCharacters) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                                // a sequence cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // an overlong slash
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& [text, units] : cases) EXPECT_EQ(utf16FromUtf8<char16_t>(text), units);
}

}  // namespace
