/*
 * Checks the conversions between the plug-in's values and its text: ratings, rank titles, value
 * file numbers, history rows and dates, the header line, and the names and rows of waiting files.
 * Most tests walk a table of inputs and expected results, with the edges of the integer range
 * among the inputs. The landing test goes further and plans the append of two waiting rows to
 * histories in various states. The tests share three constants and no other state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FileNames.h"
#include "HeaderCheck.h"
#include "HistoryRow.h"
#include "LandingPlan.h"
#include "ValueFile.h"
#include "corvanmod/wrappers.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A float outside the int32_t range, or NaN, has no defined result when cast, so these inputs need
// an answer of their own. Floats near 2^31 lie 128 apart: 2147483520 is the last one that fits and
// converts exactly, while 2147483648 is one past kMax and saturates. NaN gives 0.
TEST(WholeRating, TruncatesTowardZeroAndSaturates) {
  const std::pair<float, int32_t> cases[] = {
      {987.6f, 987},         {-3.7f, -3},    {0.4f, 0},          {-0.4f, 0},
      {1500.0f, 1500},       {999.9f, 999},  {-0.5f, 0},         {2147483520.0f, 2147483520},
      {2147483648.0f, kMax}, {3.0e9f, kMax}, {kInf, kMax},       {-2147483648.0f, kMin},
      {-3.0e9f, kMin},       {-kInf, kMin},  {std::nanf(""), 0}, {3.4e38f, kMax},
  };
  for (const auto& [rating, expected] : cases) EXPECT_EQ(wholeRating(rating), expected) << rating;
}

// Tiers run from 0 to 22, and a number on either side gives "Unknown". The title of tier 21 starts
// with a space, which also shows up in the history rows below.
TEST(RankTitle, NamesEveryTierAndFallsBackToUnknown) {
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

// Leading white space is skipped, then one sign and the digits up to the first other character:
// "1.5" gives 1. A digit must follow the sign directly, so "+ 5" gives 0, as does text without a
// number. Numbers too large for int32_t stop at its ends.
TEST(ModeValueReading, ReadsTheLeadingInteger) {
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
  for (const auto& [text, expected] : cases) EXPECT_EQ(valueFileNumber(text), expected) << '"' << text << '"';
}

TEST(HistoryRow, FormatsEveryField) {
  struct Case {
    const char* mode;
    float rating;
    // Only the tier and the division reach the formatter; the third number of the rank has no
    // effect on the row.
    SkillRank rank;
    const char* expected;
  };
  // Divisions count from 0 but are written from 1, so 2 becomes "Div 3". The sum needs more than
  // 32 bits: kMax is written as 2147483648, where an int32_t would overflow.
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

// The last comma stays, so the row keeps its four fields.
TEST(HistoryRow, KeepsTheRowWhenTheDateIsMissing) {
  EXPECT_EQ(formatHistoryRow("Duel", 1200.0f, 7, 1, ""), "Duel,1200,Gold I Div 2,");
}

TEST(HistoryDate, IsDayMonthYearWithTwoDigits) {
  std::tm fifthOfMarch{};
  fifthOfMarch.tm_year = 2021 - 1900;
  fifthOfMarch.tm_mon = 2;
  fifthOfMarch.tm_mday = 5;
  // Noon keeps the date clear of midnight, should daylight saving move the time by an hour; -1
  // below lets mktime find out whether it applies.
  fifthOfMarch.tm_hour = 12;
  fifthOfMarch.tm_isdst = -1;
  EXPECT_EQ(formatHistoryDate(std::mktime(&fifthOfMarch)), "05/03/2021");

  // Copied after mktime has filled in tm_isdst, so December carries March's setting instead of -1.
  // Where the two differ the time moves by an hour, which from noon cannot change the day.
  std::tm lastDay = fifthOfMarch;
  lastDay.tm_mon = 11;
  lastDay.tm_mday = 31;
  EXPECT_EQ(formatHistoryDate(std::mktime(&lastDay)), "31/12/2021");
}

// The year of the largest time_t does not fit the int of a std::tm, so there is no date to write.
TEST(HistoryDate, IsEmptyForATimeWithoutACalendarDate) {
  EXPECT_EQ(formatHistoryDate(std::numeric_limits<std::time_t>::max()), "");
}

// One LF, or one CR LF, is the line end: of two CRs before an LF the first stays, and so does a CR
// with no LF behind it. The mark is dropped only at the very start.
TEST(HistoryHeader, FirstLineDropsOnlyItsLineEndAndAByteOrderMark) {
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

// Two rows waiting to land, and the histories a cut, a kill or a spreadsheet may have left them in.
TEST(WaitingRowForms, LandingTakesWhatTheHistoryAlreadyHolds) {
  const std::string header = "GameMode,PeakMMR,Rank,DateAchieved\r\n";
  const std::string older = "Duel,1100,Champion I Div 1,02/12/2026\r\n";
  const std::string a = "Duel,1202,Champion I Div 1,05/12/2026\r\n";
  const std::string b = "Hoops,900, Grand Champion III Div 2,06/12/2026\r\n";
  // Waiting rows are held without their CR LF; the plan's lines have it again.
  const std::vector<std::string> rows = {a.substr(0, a.size() - 2), b.substr(0, b.size() - 2)};
  struct Case {
    const char* what;
    std::string history;
    std::size_t cut;  // bytes cut from the end
    std::string appended;
  };
  // A torn last line is cut only if it is the beginning of the row due next: after a, the 8 bytes
  // "Hoops,90" go and b is written whole, but "Rumble,7" stays. When only the first row is found,
  // it counts as landed at the end of the history, not with an older row after it. Dates match in
  // either order of day and month, so 12/6/26 is 06/12/2026.
  const Case cases[] = {
      {"none landed", header + older, 0, a + b},
      {"all landed", header + older + a + b, 0, ""},
      {"all landed, a newer row after them", header + a + b + older, 0, ""},
      {"the first landed", header + older + a, 0, b},
      {"the first landed, the next torn", header + a + "Hoops,90", 8, b},
      {"the first torn in its line end", header + a.substr(0, a.size() - 1), a.size() - 1, a + b},
      {"someone else's torn row stays", header + "Rumble,7", 0, a + b},
      {"the first row is an older line, not the end", header + a + older, 0, a + b},
      {"no history", "", 0, a + b},
      {"re-saved: quotes, semicolons, month first, LF",
       header +
           "\"Duel\";\"1202\";\"Champion I Div 1\";12/05/2026\n\"Hoops\";900;\"Grand Champion III Div 2\";12/6/26\n",
       0, ""},
      {"re-saved: ISO dates with a time, a player's column",
       header + "Duel,1202,Champion I Div 1,2026-12-05 00:00,gg\r\n", 0, b},
      {"another rating is another row", header + "Duel,1203,Champion I Div 1,05/12/2026\r\n", 0, a + b},
  };
  for (const Case& c : cases) {
    const filestore::AppendPlan plan = landingPlan(c.history, rows);
    EXPECT_EQ(plan.keep, c.history.size() - c.cut) << c.what;
    EXPECT_EQ(plan.lines, c.appended) << c.what;
  }

  // UTF-16, as a spreadsheet's "Unicode text": lines are read as text, a torn piece as the bytes
  // the plug-in wrote.
  const auto utf16 = [](const std::string& ascii) {
    std::string bytes;
    // The braces make a string of two characters, the letter and a zero byte, which is
    // little-endian UTF-16 for ASCII. Parentheses would be read as a count and a character.
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  const std::string saved = "\xFF\xFE" + utf16(header + "\"Duel\"\t1202\t\"Champion I Div 1\"\t05/12/2026\r\n");
  EXPECT_EQ(landingPlan(saved, rows).lines, b);
  // Seven letters take 14 bytes, so 13 end in the middle of the last code unit. All 13 must go,
  // leaving the length of the saved text.
  const std::string torn = saved + utf16("Hoops,9").substr(0, 13);
  const filestore::AppendPlan plan = landingPlan(torn, rows);
  EXPECT_EQ(plan.keep, saved.size());
  EXPECT_EQ(plan.lines, b);
}

// The name must match in full, case included, with nothing but digits for the number; a temporary
// file made from such a name has no writer.
TEST(WaitingRowForms, FileNamesTellTheirWriter) {
  EXPECT_EQ(waitingFileName(4242), "HighWater-waiting.4242.csv");
  EXPECT_EQ(waitingFileWriter("HighWater-waiting.4242.csv"), 4242u);
  for (const char* other : {"HighWater-waiting..csv", "HighWater-waiting.42x.csv", "HighWater-waiting.42.csv.42.tmp",
                            "HighWater.csv", "highwater-waiting.42.csv"}) {
    EXPECT_EQ(waitingFileWriter(other), std::nullopt) << other;
  }
  EXPECT_TRUE(isHighWaterFileName("HighWater-waiting.4242.csv"));
  // Either line end separates rows, blank lines are no rows, and a last row without a line end
  // still counts.
  EXPECT_EQ(waitingRows("a\r\n\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
