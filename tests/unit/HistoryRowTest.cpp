// What a history row holds: rank titles, the row and its date as the plug-in writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HistoryRow.h"
#include "corvanmod/wrappers.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The table samples the tiers and takes both sides of the range 0 to 22. The space before "Grand
// Champion III" is part of the title and goes into the row as it is.
TEST(HistoryRow, RankTitleNamesEveryTierAndFallsBackToUnknown) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Unranked"},
      {1, "Bronze I"},
      {3, "Bronze III"},
      {4, "Silver I"},
      {7, "Gold I"},
      {12, "Platinum III"},
      {13, "Diamond I"},
      {17, "Champion II"},
      {19, "Grand Champion I"},
      {20, "Grand Champion II"},
      {21, " Grand Champion III"},
      {22, "Supersonic Legend"},
      {23, "Unknown"},
      {-1, "Unknown"},
      {kMax, "Unknown"},
      {kMin, "Unknown"},
  };
  for (const auto& [tier, title] : cases) EXPECT_EQ(rankTitle(tier), title) << tier;
}

TEST(HistoryRow, FormatsEveryField) {
  struct Case {
    const char* mode;
    float rating;
    // The test passes on the tier and the division alone; the third number changes nothing.
    SkillRank rank;
    const char* expected;
  };
  // The rating loses its fraction toward zero, so 999.9 is written as 999 and -0.5 as 0, and
  // infinity stops at the int32_t maximum. The division is written one higher, beyond 32 bits for
  // kMax.
  const Case cases[] = {
      {"Doubles", 987.6f, {17, 2, 50}, "Doubles,987,Champion II Div 3,05/03/2021"},
      {"Duel", 1000.0f, {10, 0, 10}, "Duel,1000,Platinum I Div 1,05/03/2021"},
      {"Standard", 1000.0f, {10, 3, 10}, "Standard,1000,Platinum I Div 4,05/03/2021"},
      {"Hoops", 1600.0f, {21, 1, 10}, "Hoops,1600, Grand Champion III Div 2,05/03/2021"},
      {"Rumble", 999.9f, {23, 0, 10}, "Rumble,999,Unknown Div 1,05/03/2021"},
      {"SnowDay", -0.5f, {-1, 0, 10}, "SnowDay,0,Unknown Div 1,05/03/2021"},
      {"Dropshot", 1.0f, {kMax, kMax, 10}, "Dropshot,1,Unknown Div 2147483648,05/03/2021"},
      {"Duel", 1.0f, {kMin, kMin, 10}, "Duel,1,Unknown Div -2147483647,05/03/2021"},
      {"Duel", kInf, {0, 0, 10}, "Duel,2147483647,Unranked Div 1,05/03/2021"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatHistoryRow(c.mode, c.rating, c.rank.tier, c.rank.division, "05/03/2021"), c.expected);
}

// An empty date leaves its field empty behind the comma; the peak itself is not lost.
TEST(HistoryRow, KeepsTheRowWhenTheDateIsMissing) {
  EXPECT_EQ(formatHistoryRow("Duel", 1200.0f, 7, 1, ""), "Duel,1200,Gold I Div 2,");
}

TEST(HistoryRow, DateIsDayMonthYearWithTwoDigits) {
  std::tm fifthOfMarch{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March.
  fifthOfMarch.tm_year = 2021 - 1900;
  fifthOfMarch.tm_mon = 2;
  fifthOfMarch.tm_mday = 5;
  fifthOfMarch.tm_hour = 12;
  fifthOfMarch.tm_isdst = -1;
  EXPECT_EQ(formatHistoryDate(std::mktime(&fifthOfMarch)), "05/03/2021");

  // This copy holds the tm_isdst that mktime worked out for March. An hour's difference in
  // December still leaves noon on the 31st.
  std::tm lastDay = fifthOfMarch;
  lastDay.tm_mon = 11;
  lastDay.tm_mday = 31;
  EXPECT_EQ(formatHistoryDate(std::mktime(&lastDay)), "31/12/2021");
}

// The largest time_t lies in a year too large for std::tm, and the result is empty text, not a
// wrong date.
TEST(HistoryRow, DateIsEmptyForATimeWithoutACalendarDate) {
  EXPECT_EQ(formatHistoryDate(std::numeric_limits<std::time_t>::max()), "");
}

}  // namespace
