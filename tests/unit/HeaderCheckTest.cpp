// The header check's reading of the history's first line.
#include <gtest/gtest.h>

#include "HeaderCheck.h"

namespace {

TEST(HeaderCheck, FirstLineDropsOnlyItsLineEndAndAByteOrderMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"GameMode,PeakMMR,Rank,DateAchieved\r\nrow\r\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"GameMode,PeakMMR,Rank,DateAchieved\nrow\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"no line end", "no line end"},
      {"", ""},
      {"\r\n", ""},
      {"trailing cr\r", "trailing cr\r"},
      {"\xEF\xBB\xBFGameMode,PeakMMR,Rank,DateAchieved\r\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"\xEF\xBB\xBF", ""},
      {"x\xEF\xBB\xBF\n", "x\xEF\xBB\xBF"},
      // UTF-8 by its first bytes: a UTF-16 mark behind them is two bytes of the line.
      {"\xEF\xBB\xBF\xFE\xFFx\r\n", "\xFE\xFFx"},
      {"\xEF\xBB\xBF\xFF\xFE\r\r\nrow\r\n", "\xFF\xFE\r"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(firstLine(text), line);
}

}  // namespace
