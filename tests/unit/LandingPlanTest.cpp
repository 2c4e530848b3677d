// Where rows that waited land in a history that may hold some of them already.
#include <gtest/gtest.h>

#include "LandingPlan.h"
#include "TextEncoding.h"

namespace {

// Two rows waiting to land, and the histories a cut, a kill or a spreadsheet may have left them in.
TEST(LandingPlan, TakesWhatTheHistoryAlreadyHolds) {
  const std::string header = "GameMode,PeakMMR,Rank,DateAchieved\r\n";
  const std::string older = "Duel,1100,Champion I Div 1,02/12/2026\r\n";
  const std::string a = "Duel,1202,Champion I Div 1,05/12/2026\r\n";
  const std::string b = "Hoops,900, Grand Champion III Div 2,06/12/2026\r\n";
  const std::vector<std::string> rows = {a.substr(0, a.size() - 2), b.substr(0, b.size() - 2)};
  struct Case {
    const char* what;
    std::string history;
    std::size_t cut;  // bytes cut from the end
    std::string appended;
  };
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
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  const std::string saved = "\xFF\xFE" + utf16(header + "\"Duel\"\t1202\t\"Champion I Div 1\"\t05/12/2026\r\n");
  EXPECT_EQ(landingPlan(saved, rows).lines, b);
  const std::string torn = saved + utf16("Hoops,9").substr(0, 13);
  const filestore::AppendPlan plan = landingPlan(torn, rows);
  EXPECT_EQ(plan.keep, saved.size());
  EXPECT_EQ(plan.lines, b);
}

}  // namespace
