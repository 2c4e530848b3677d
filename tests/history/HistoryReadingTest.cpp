// The history read as people and spreadsheets leave it, and what the summary makes of it.
#include <gtest/gtest.h>

#include "Expected.h"
#include "History.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Reading {
  std::vector<std::string> rows;      // "historyName rating rank date line"
  std::vector<std::string> warnings;  // "line: why"
};

Reading read(std::string_view text) {
  Reading reading;
  const History history = readHistory(
      text, [&](int line, const std::string& why) { reading.warnings.push_back(std::to_string(line) + ": " + why); });
  for (const HistoryRow& row : history.rows) {
    reading.rows.push_back(std::string(row.mode->historyName) + " " + std::to_string(row.rating) + " " +
                           std::string(row.rank) + " " + (row.date ? row.date->text() : "-") + " " +
                           std::to_string(row.line));
  }
  return reading;
}

TEST(HistoryReading, TakesWhatPeopleAndSpreadsheetsLeave) {
  const std::string header = expected::kHistoryHeader;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"as the plug-in writes it",
       header + "\r\nDuel,812,Gold I Div 2,05/03/2021\r\nHoops,1550, Grand Champion III Div 4,06/03/2021\r\n",
       {"Duel 812 Gold I Div 2 05/03/2021 2", "Hoops 1550  Grand Champion III Div 4 06/03/2021 3"},
       {}},
      {"LF line ends, no end at the last",
       header + "\nDoubles,900,Gold I Div 1,01/01/2026",
       {"Doubles 900 Gold I Div 1 01/01/2026 2"},
       {}},
      {"byte-order mark and blank lines",
       "\xEF\xBB\xBF" + header + "\r\n\r\n   \r\nSnowDay,700,Unknown Div 1,29/02/2024\r\n\r\n",
       {"SnowDay 700 Unknown Div 1 29/02/2024 4"},
       {}},
      {"no header", "Standard,1100,Diamond I Div 1,10/10/2025\r\n", {"Standard 1100 Diamond I Div 1 10/10/2025 1"}, {}},
      {"torn last row",
       header + "\r\nDuel,812,Gold I Div 2,05/03/2021\r\nDuel,9",
       {"Duel 812 Gold I Div 2 05/03/2021 2"},
       {"3: the last row is torn off; skipped"}},
      {"torn in its date",
       header + "\r\nDuel,812,Gold I Div 2,05/03/20",
       {"Duel 812 Gold I Div 2 - 2"},
       {"2: the last row's date is torn off; kept without a date"}},
      {"a mode it does not know",
       header + "\r\nTennis,900,Gold I Div 1,01/01/2026\r\nduel,900,Gold I Div 1,01/01/2026\r\n",
       {},
       {"2: unknown mode \"Tennis\"; skipped", "3: unknown mode \"duel\"; skipped"}},
      {"ratings that are not whole numbers",
       header + "\r\nDuel,abc,x,01/01/2026\r\nDuel,,x,01/01/2026\r\nDuel,9.5,x,01/01/2026\r\nDuel,99999999999,x,01/01/"
                "2026\r\n",
       {},
       {"2: rating \"abc\" is not a whole number; skipped", "3: rating \"\" is not a whole number; skipped",
        "4: rating \"9.5\" is not a whole number; skipped",
        "5: rating \"99999999999\" is not a whole number; skipped"}},
      {"empty and odd dates",
       header + "\r\nRumble,640,Unknown Div 1,\r\nRumble,650,Unknown Div 1,31/02/2026\r\nRumble,660,Unknown Div "
                "1,2026-01-01\r\n",
       {"Rumble 640 Unknown Div 1 - 2", "Rumble 650 Unknown Div 1 - 3", "Rumble 660 Unknown Div 1 - 4"},
       {"3: date \"31/02/2026\" is not dd/mm/yyyy; kept without a date",
        "4: date \"2026-01-01\" is not dd/mm/yyyy; kept without a date"}},
      {"too many or too few fields",
       header + "\r\nDuel,1,2,3,4\r\nDuel,1\r\n",
       {},
       {"2: expected 4 fields, found 5; skipped", "3: expected 4 fields, found 2; skipped"}},
      {"a second header is a line like any other",
       header + "\r\n" + header + "\r\n",
       {},
       {"2: unknown mode \"GameMode\"; skipped"}},
      {"nothing", "", {}, {}},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.text);
    EXPECT_EQ(reading.rows, c.rows) << c.what;
    EXPECT_EQ(reading.warnings, c.warnings) << c.what;
  }
}

TEST(HistoryReading, PiecesOfAnySizeReadAsTheWhole) {
  const std::string text =
      "\xEF\xBB\xBF" + expected::kHeaderLine +
      "Duel,812,Gold I Div 2,05/03/2021\r\n\r\nTennis,1,x,\r\nHoops,1550, Grand Champion III Div 4,06/0";
  auto readInPieces = [&](std::size_t size) {
    std::vector<std::string> seen;
    HistoryReader reader(
        [&](const HistoryRow& row) { seen.push_back(std::to_string(row.line) + " " + std::string(row.text)); },
        [&](int line, const std::string& why) { seen.push_back(std::to_string(line) + ": " + why); });
    for (std::size_t at = 0; at < text.size(); at += size) reader.feed(std::string_view(text).substr(at, size));
    reader.finish();
    return seen;
  };
  const std::vector<std::string> whole = readInPieces(text.size());
  EXPECT_EQ(whole,
            (std::vector<std::string>{"2 Duel,812,Gold I Div 2,05/03/2021", "4: unknown mode \"Tennis\"; skipped",
                                      "5: the last row's date is torn off; kept without a date",
                                      "5 Hoops,1550, Grand Champion III Div 4,06/0"}));
  for (std::size_t size = 1; size < 12; ++size) EXPECT_EQ(readInPieces(size), whole) << size;
}

TEST(HistoryReading, DatesAreCalendarDays) {
  EXPECT_EQ(parseDate("01/01/1970")->daysSinceEpoch(), 0);
  EXPECT_EQ(parseDate("05/03/2021")->daysSinceEpoch(), 18691);
  EXPECT_EQ(parseDate("29/02/2000")->daysSinceEpoch(), 11016);
  for (const char* bad : {"29/02/2100", "00/01/2026", "01/13/2026", "1/1/2026", "aa/bb/cccc", "05/03/2021 "}) {
    EXPECT_FALSE(parseDate(bad)) << bad;
  }
}

TEST(HistorySummary, SetsEachValueFileBesideTheHistoryBest) {
  TempDir folder;
  writeBytes(folder.path() / "duelMMR.txt", "1100");      // below the best: a lost peak
  writeBytes(folder.path() / "doublesMMR.txt", "1300");   // above: edited by hand
  writeBytes(folder.path() / "standardMMR.txt", "1200");  // the same
  fs::create_directory(folder.path() / "rumbleMMR.txt");  // there, but cannot be read
  // dropshot, snowday and hoops have no value file
  const std::string text =
      expected::kHeaderLine +
      "Duel,1150,Gold I Div 1,01/01/2026\r\nDuel,1202,Gold II Div 1,\r\nDuel,1202,Gold III Div 1,03/01/2026\r\n"
      "Doubles,1250,Gold I Div 1,01/01/2026\r\nStandard,1200,Gold I Div 1,01/01/2026\r\n"
      "Rumble,900,Gold I Div 1,01/01/2026\r\nHoops,700,Gold I Div 1,01/01/2026\r\n";
  const std::vector<ModeSummary> modes =
      summarise(folder.path(), readHistory(text, [](int, const std::string&) {}).rows);
  EXPECT_EQ(
      formatSummary(modes),
      "Mode      Stored      Best in history  Date        Rank           Peaks  Note\n"
      "Duel      1100        1202             no date     Gold II Div 1  3      lost peak: restore brings back 1202\n"
      "Doubles   1300        1250             01/01/2026  Gold I Div 1   1      above the history: edited by hand\n"
      "Standard  1200        1200             01/01/2026  Gold I Div 1   1\n"
      "Rumble    unreadable  900              01/01/2026  Gold I Div 1   1      value file cannot be read\n"
      "Dropshot  missing     -                                           0      no value file, no peaks\n"
      "SnowDay   missing     -                                           0      no value file, no peaks\n"
      "Hoops     missing     700              01/01/2026  Gold I Div 1   1      value file missing: restore brings "
      "back 700\n");
  EXPECT_TRUE(modes[0].lost());
  EXPECT_FALSE(modes[3].lost()) << "an unreadable file is never restored over";
  EXPECT_TRUE(modes[6].lost());
}

}  // namespace
