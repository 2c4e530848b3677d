// The history read as people and spreadsheets leave it, and what the summary makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Expected.h"
#include "Summary.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The plain-text form of a parsed history, so that tests can compare whole readings with EXPECT_EQ
// and a failure prints something legible. Each row ends in its line number, which makes a
// miscounted line fail the comparison even when the fields are right.
struct Reading {
  std::vector<std::string> rows;      // "historyName rating rank date line"
  std::vector<std::string> warnings;  // "line: why"
};

Reading read(std::string_view text) {
  Reading reading;
  const History history = readHistory(
      text, [&](int line, const std::string& why) { reading.warnings.push_back(std::to_string(line) + ": " + why); });
  for (const ReadRow& row : history.rows) {
    // The mode is dereferenced unchecked because a line with an unknown mode yields a warning and
    // no row. A row without a date shows "-", as in "Duel 812 Gold I Div 2 - 2".
    reading.rows.push_back(std::string(row.mode->historyName) + " " + std::to_string(row.rating) + " " +
                           std::string(row.rank) + " " + (row.date ? row.date->text() : "-") + " " +
                           std::to_string(row.line));
  }
  return reading;
}

TEST(HistoryReading, TakesWhatPeopleAndSpreadsheetsLeave) {
  // The bare header text, without a line end. Each case adds its own, so the same header can be
  // tried with CR LF, with LF and behind a byte-order mark.
  const std::string header = expected::kHistoryHeader;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"as the plug-in writes it",
       header + "\r\nDuel,812,Gold I Div 2,15/03/2021\r\nHoops,1550, Grand Champion III Div 4,16/03/2021\r\n",
       {"Duel 812 Gold I Div 2 2021-03-15 2", "Hoops 1550 Grand Champion III Div 4 2021-03-16 3"},
       {}},
      {"LF line ends, no end at the last",
       header + "\nDoubles,900,Gold I Div 1,13/01/2026",
       {"Doubles 900 Gold I Div 1 2026-01-13 2"},
       {}},
      {"byte-order mark and blank lines",
       "\xEF\xBB\xBF" + header + "\r\n\r\n   \r\nSnowDay,700,Unknown Div 1,29/02/2024\r\n\r\n",
       {"SnowDay 700 Unknown Div 1 2024-02-29 4"},
       {}},
      {"no header", "Standard,1100,Diamond I Div 1,10/10/2025\r\n", {"Standard 1100 Diamond I Div 1 2025-10-10 1"}, {}},
      {"torn last row",
       header + "\r\nDuel,812,Gold I Div 2,15/03/2021\r\nDuel,9",
       {"Duel 812 Gold I Div 2 2021-03-15 2"},
       {"3: the last row is torn off; skipped"}},
      {"torn in its date",
       header + "\r\nDuel,812,Gold I Div 2,05/03/20",
       {"Duel 812 Gold I Div 2 - 2"},
       {"2: the last row's date is torn off; kept without a date"}},
      {"a mode it does not know",
       header + "\r\nTennis,900,Gold I Div 1,13/01/2026\r\nduel,900,Gold I Div 1,13/01/2026\r\n",
       {},
       {"2: unknown mode \"Tennis\"; skipped", "3: unknown mode \"duel\"; skipped"}},
      {"ratings that are not whole numbers",
       header + "\r\nDuel,abc,x,13/01/2026\r\nDuel,,x,13/01/2026\r\nDuel,9.5,x,13/01/2026\r\nDuel,99999999999,x,13/01/"
                "2026\r\n",
       {},
       {"2: rating \"abc\" is not a whole number; skipped", "3: rating \"\" is not a whole number; skipped",
        "4: rating \"9.5\" is not a whole number; skipped",
        "5: rating \"99999999999\" is not a whole number; skipped"}},
      {"ratings a host should never have reported",
       header + "\r\nDuel,-5,x,13/01/2026\r\nDuel,2147483647,x,13/01/2026\r\nDuel,10000,x,13/01/2026\r\n",
       {"Duel -5 x 2026-01-13 2", "Duel 2147483647 x 2026-01-13 3", "Duel 10000 x 2026-01-13 4"},
       {"2: rating -5 is outside 0 to 10000; kept, but suspicious",
        "3: rating 2147483647 is outside 0 to 10000; kept, but suspicious"}},
      {"empty and odd dates",
       header + "\r\nRumble,640,Unknown Div 1,\r\nRumble,650,Unknown Div 1,31/02/2026\r\nRumble,660,Unknown Div "
                "1,2026-13-01\r\nRumble,670,Unknown Div 1,yesterday\r\n",
       {"Rumble 640 Unknown Div 1 - 2", "Rumble 650 Unknown Div 1 - 3", "Rumble 660 Unknown Div 1 - 4",
        "Rumble 670 Unknown Div 1 - 5"},
       {"3: date \"31/02/2026\" is no date; kept without a date",
        "4: date \"2026-13-01\" is no date; kept without a date",
        "5: date \"yesterday\" is no date; kept without a date"}},
      {"quoted fields, a quote inside doubled",
       header +
           "\r\n\"Duel\";\"900\";\"Gold \"\"I\"\" Div 1\";\"13/01/2026\"\r\nDuel,901,\"Gold I, Div 1\",13/01/2026\r\n",
       {"Duel 900 Gold \"I\" Div 1 2026-01-13 2", "Duel 901 Gold I, Div 1 2026-01-13 3"},
       {}},
      {"too few fields", header + "\r\nDuel,1\r\n", {}, {"2: expected 4 fields, found 2; skipped"}},
      {"a player's columns after the four, quoted or not, and in the header",
       "GameMode,PeakMMR,Rank,DateAchieved,Notes\r\nDuel,900,Gold I Div 1,13/01/2026,good game\r\n"
       "Duel,901,Gold I Div 1,14/01/2026,\"close, so close\",x\r\nDuel\t902\tGold I Div 1\t15/01/2026\ta, b, c, d\r\n",
       {"Duel 900 Gold I Div 1 2026-01-13 2", "Duel 901 Gold I Div 1 2026-01-14 3",
        "Duel 902 Gold I Div 1 2026-01-15 4"},
       {}},
      {"a note row and a blank row a spreadsheet saved",
       header + "\r\nSeason 2 starts here,,,\r\n,,,\r\nDuel,900,Gold I Div 1,13/01/2026\r\n",
       {"Duel 900 Gold I Div 1 2026-01-13 4"},
       {"2: unknown mode \"Season 2 starts here\"; skipped", "3: unknown mode \"\"; skipped"}},
      {"a second header is a line like any other",
       header + "\r\n" + header + "\r\n",
       {},
       {"2: unknown mode \"GameMode\"; skipped"}},
      {"nothing", "", {}, {}},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.text);
    // EXPECT rather than ASSERT, so one failing case does not hide the ones after it; the case's
    // name tells which one broke.
    EXPECT_EQ(reading.rows, c.rows) << c.what;
    EXPECT_EQ(reading.warnings, c.warnings) << c.what;
  }
}

// Rows in the plug-in's own form are read on a path of their own; rows at the edges of that form
// must read exactly as the same rows with another separator, which take the general path.
TEST(HistoryReading, RowsNearThePlugInsOwnFormReadAsAnyOtherRow) {
  // Each entry differs from the plug-in's form in one small way or sits just inside it. Of the 30
  // lines, three give no row: 4294968796 is too large, "8a" is not a number and "Duelx" is not a
  // mode. The others are kept, some without a date. When adding a line, keep ';' and commas inside
  // a field out of it, or the two texts built below no longer hold the same fields.
  const char* const lines[] = {
      "Duel,812,Gold I Div 2,15/03/2021",
      "Duel,812, Gold I Div 2 ,15/03/2021",
      "Duel,812,,15/03/2021",
      "Duel,0812,x,15/03/2021",
      "Duel,123456789,x,15/03/2021",
      "Duel,1234567890,x,15/03/2021",
      // Ten digits past what a rating holds: 4294968796 wraps to 1500 if it is added up unchecked.
      "Duel,4294968796,x,15/03/2021",
      "Duel,-5,x,15/03/2021",
      "Duel,8a,x,15/03/2021",
      "Duel ,812,x,15/03/2021",
      "Duelx,812,x,15/03/2021",
      "Duel,812,\"x\",15/03/2021",
      "Duel,812,x\"y,15/03/2021",
      "Duel,812,x,15/03/2021 ",
      "Duel,812,x,15/03/2021,",
      "Duel,812,x,31/02/2026",
      "Duel,812,x,29/02/2024",
      "Duel,812,x,15/13/2021",
      "Duel,812,x,15/03/20a1",
      "Duel,812,x,1/3/2021",
      "Duel,812,x,2021-03-15",
      "Doubles,901,x,12/13/2021",
      "Doubles,903,x,13/12/2021",
      "Duel,812,x,15.03.2021",
      "Duel,812,x,15x03x2021",
      "Duel,812,x,01/12-2026",
      "Duel,812,x,01-12/2026",
      "Hoops,1550,Grand Champion,07/07/2021",
      // The rank's end at the last byte the fast path looks at, and one past it.
      "Duel,812,Champion I Division 4 of a season that went on and on!,15/03/2021",
      "Duel,812,Champion I Division 4 of a season that went on and on!!,15/03/2021",
  };
  std::string own = std::string(expected::kHistoryHeader) + "\r\n";
  for (const char* line : lines) own += std::string(line) + "\r\n";
  std::string other = own;
  // Replaces the commas of the header too. The fields, the line numbers and each row's neighbours
  // stay the same, so a difference between the two readings can only come from how a line is taken
  // apart.
  std::replace(other.begin(), other.end(), ',', ';');
  const Reading ownReading = read(own);
  const Reading otherReading = read(other);
  EXPECT_EQ(ownReading.rows, otherReading.rows);
  EXPECT_EQ(ownReading.warnings, otherReading.warnings);
  // Guards against both readings agreeing because both lost rows: 30 lines less the three that are
  // skipped. Change it together with the list above.
  EXPECT_EQ(ownReading.rows.size(), 27u);
}

// --- what spreadsheets make of a season -----------------------------------------------------------

// A season as the plug-in writes it: 70 rows over three months, every mode, days on both sides of 12.
std::string season() {
  std::string text = expected::kHeaderLine;
  int rating = 700;
  for (int row = 0; row < 70; ++row) {
    const expected::Mode& mode = expected::kModes[row % 7];
    // "16/09/2026" takes ten characters and the closing null, so 16 bytes are enough for the
    // values made here.
    char date[16];
    // Days run from 1 to 28, so they exist in any month. Rows 0 to 24 fall in September, 25 to 49
    // in October and the rest in November. Within a month the days wrap: row 5 is the 26th and row
    // 6 the 3rd, so the rows are not strictly in order of time. The spreadsheet test names exact
    // lines that follow from this formula, so a change here changes them too.
    std::snprintf(date, sizeof date, "%02d/%02d/2026", 1 + (row * 5) % 28, 9 + row / 25);
    // The rating is raised inside the expression, from 707 in the first row to 1190 in the last.
    // Every ninth row, from the first, has a blank before its rank, so that the re-saved variants
    // also cover a rank that needs trimming.
    text += std::string(mode.historyName) + "," + std::to_string(rating += 7) + "," +
            (row % 9 == 0 ? " Grand Champion III" : "Diamond II") + " Div " + std::to_string(1 + row % 4) + "," + date +
            "\r\n";
  }
  return text;
}

// Splits at every comma and knows nothing of quotes, which is enough for season(), whose fields
// hold neither. Text with quoted commas would come apart in the wrong places.
std::vector<std::string> fieldsOf(const std::string& line) {
  // Starts with one empty field, so back() is valid from the first character on and an empty line
  // gives one empty field rather than none.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Each line's fields rewritten by `field`, joined by `separator`, with `end` after each line.
std::string resaved(const std::string& text, const std::string& separator,
                    const std::function<std::string(std::size_t column, const std::string&)>& field,
                    const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : crLfLines(text)) {
    const std::vector<std::string> fields = fieldsOf(line);
    for (std::size_t column = 0; column < fields.size(); ++column) {
      // The header goes through `field` like any other line. A rewrite that only suits data must
      // therefore recognise the header text and leave it alone.
      out += (column == 0 ? "" : separator) + field(column, fields[column]);
    }
    // `end` comes after the last line as well, so no variant ends in a row that could be taken for
    // a torn one.
    out += end;
  }
  return out;
}

// Widens ASCII text to UTF-16 behind a byte-order mark. Each character simply gains a zero byte,
// before it for big endian and after it for little endian, so other characters must be added as
// ready-made units.
std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    // The braces build a string of exactly two characters, zero byte included. A string made from
    // a literal pointer would end at that zero.
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// A character beyond the Basic Multilingual Plane, a surrogate pair in UTF-16, reads as itself.
TEST(HistoryReading, Utf16SurrogatePairsReadAsTheirCharacter) {
  const std::string trophy = "\xF0\x9F\x8F\x86";  // U+1F3C6, D83C DFC6 in UTF-16
  // The same two units in both byte orders. 1F3C6 less 10000 is F3C6 in hexadecimal; its upper
  // bits, 3C, added to D800 give D83C, and its lower ten bits, 3C6, added to DC00 give DFC6.
  const std::pair<bool, std::string> units[] = {{false, std::string("\x3C\xD8\xC6\xDF", 4)},
                                                {true, std::string("\xD8\x3C\xDF\xC6", 4)}};
  for (const auto& [bigEndian, pair] : units) {
    // The pair is spliced in between two widened pieces because utf16 handles ASCII only. The
    // substr(2) drops the second piece's byte-order mark, which would otherwise end up in the
    // middle of the row.
    const std::string text = utf16(expected::kHeaderLine + "Duel,900,Gold ", bigEndian) + pair +
                             utf16(",13/01/2026\r\n", bigEndian).substr(2);
    const Reading reading = read(text);
    EXPECT_EQ(reading.rows, std::vector<std::string>{"Duel 900 Gold " + trophy + " 2026-01-13 2"}) << bigEndian;
    EXPECT_EQ(reading.warnings, std::vector<std::string>{});
  }
}

// A US spreadsheet's date as it shows it by default: month first, no leading zeros, two-digit year.
std::string monthFirst(const std::string& date) {
  // Works by fixed positions and needs the form DD/MM/YYYY: "16/09/2026" becomes "9/16/26". The
  // trip through stoi is what drops the leading zeros, and it would throw on the header's
  // "DateAchieved", so callers must keep that out.
  return std::to_string(std::stoi(date.substr(3, 2))) + "/" + std::to_string(std::stoi(date.substr(0, 2))) + "/" +
         date.substr(8);
}

TEST(HistoryReading, SeasonsAsSpreadsheetsSaveThemReadAsTheSeason) {
  const std::string original = season();
  // The season in its original form is the yardstick for each variant. Many of its dates, such as
  // 06/09/2026, could be read in either order, so the variants also check that such dates are
  // settled the same way after a re-save.
  const Reading expectedReading = read(original);
  // ASSERT stops the test here: if the original itself does not read fully and without warnings,
  // comparing variants against it proves nothing.
  ASSERT_EQ(expectedReading.rows.size(), 70u);
  ASSERT_EQ(expectedReading.warnings, std::vector<std::string>{});
  auto same = [](std::size_t, const std::string& text) { return text; };
  // Every variant keeps one output line per input line, so the line numbers inside the rows must
  // match too. The last one cuts the season at the first line end from byte 2000 on; the +2 leaves
  // that CR LF with the first part, so the separator changes between two whole lines.
  const std::pair<const char*, std::string> variants[] = {
      {"semicolons, as European locales save", resaved(original, ";", same)},
      {"every field quoted",
       resaved(original, ",", [](std::size_t, const std::string& text) { return "\"" + text + "\""; })},
      {"the rank quoted, semicolons",
       resaved(original, ";",
               [](std::size_t column, const std::string& text) { return column == 2 ? "\"" + text + "\"" : text; })},
      {"empty trailing columns", resaved(original, ",", same, ",,,\r\n")},
      {"blanks around numbers",
       resaved(original, ",",
               [](std::size_t column, const std::string& text) { return column == 1 ? "  " + text + " " : text; })},
      {"UTF-16 LE Unicode text, tabs", utf16(resaved(original, "\t", same), false)},
      {"UTF-16 BE with tabs", utf16(resaved(original, "\t", same), true)},
      {"UTF-8 with a byte-order mark, LF only", "\xEF\xBB\xBF" + resaved(original, ",", same, "\n")},
      {"month first, as a US locale saves", resaved(original, ",",
                                                    [](std::size_t column, const std::string& text) {
                                                      return column == 3 && text != "DateAchieved" ? monthFirst(text)
                                                                                                   : text;
                                                    })},
      {"re-saved with semicolons, then appended to by the plug-in",
       resaved(original.substr(0, original.find("\r\n", 2000) + 2), ";", same) +
           original.substr(original.find("\r\n", 2000) + 2)},
  };
  for (const auto& [what, text] : variants) {
    const Reading reading = read(text);
    std::vector<std::string> rows = reading.rows;
    EXPECT_EQ(rows, expectedReading.rows) << what;
    // Month first is never read in silence.
    const std::vector<std::string> notes =
        std::string(what).starts_with("month first")
            ? std::vector<std::string>{"2: dates read month first, as a spreadsheet saved them (\"9/16/26\" on line 5 "
                                       "is no date day first): lines 2-25, 27-42, 44-59, 61-71"}
            : std::vector<std::string>{};
    EXPECT_EQ(reading.warnings, notes) << what;
  }
}

// Rows in the plug-in's own form, unquoted with two-digit day and month and a four-digit year, are
// weighed by time as well as by their neighbours. For example, 02/11/2026 between 15 January and
// 13 February is read as 11 February, since 2 November would fall after the row below it.
TEST(HistoryReading, DatesAsPeopleWriteThemAndNeverGuessedInSilence) {
  struct Case {
    const char* what;
    std::vector<std::string> dates;  // of consecutive duel rows
    std::vector<std::string> read;   // each row's date
    // In the order they are raised. The month-first note carries the first line it covers but
    // lists all of them, so it is expected after warnings about single rows further down.
    std::vector<std::string> warnings;
  };
  // Take 4/20/2026 and then 3/5/2026: there is no month 20, so the first is month first and the
  // second follows it to 5 March. Add 25/5/2026 below, which can only be day first, and the
  // neighbours disagree: the middle row falls back to 3 May, with a warning. A lone 1/9/2026 gets
  // the same fallback and warning. A date that its neighbours settle day first passes without one.
  const Case cases[] = {
      {"the plug-in's, and without zeros",
       {"15/12/2026", "6/12/2026", "06.12.2026"},
       {"2026-12-15", "2026-12-06", "2026-12-06"},
       {}},
      {"ISO", {"2026-09-01", "2026-9-1"}, {"2026-09-01", "2026-09-01"}, {}},
      {"day and month alike", {"10/10/2025"}, {"2025-10-10"}, {}},
      {"settled month first by the row after, and named",
       {"\"12/01/2026\"", "\"12/20/2026\""},
       {"2026-12-01", "2026-12-20"},
       {"2: dates read month first, as a spreadsheet saved them (\"12/20/2026\" on line 3 is no date day first): "
        "lines 2-3"}},
      {"settled day first by the rows around",
       {"20/4/2026", "3/5/2026", "25/5/2026"},
       {"2026-04-20", "2026-05-03", "2026-05-25"},
       {}},
      {"settled by the row before alone",
       {"4/20/2026", "3/5/2026"},
       {"2026-04-20", "2026-03-05"},
       {"2: dates read month first, as a spreadsheet saved them (\"4/20/2026\" on line 2 is no date day first): "
        "lines 2-3"}},
      {"the plug-in's own rows after month-first rows a spreadsheet saved stay day first",
       {"\"09/13/2026\"", "\"10/02/2026\"", "03/02/2027", "\"10/03/2026\""},
       {"2026-09-13", "2026-10-02", "2027-02-03", "2026-10-03"},
       {"2: dates read month first, as a spreadsheet saved them (\"09/13/2026\" on line 2 is no date day first): "
        "lines 2-3, 5"}},
      {"rows like the plug-in's in a month-first save (CR LF, zero-padded) keep the rows in time",
       {"09/13/2026", "10/05/2026", "10/20/2026"},
       {"2026-09-13", "2026-10-05", "2026-10-20"},
       {"2: dates read month first, as a spreadsheet saved them (\"09/13/2026\" on line 2 is no date day first): "
        "lines 2-4"}},
      {"rows like the plug-in's between month-first rows, either order in time",
       {"09/13/2026", "11/12/2026", "12/20/2026"},
       {"2026-09-13", "2026-11-12", "2026-12-20"},
       {"2: dates read month first, as a spreadsheet saved them (\"09/13/2026\" on line 2 is no date day first): "
        "lines 2-4"}},
      {"a row like the plug-in's that only day first keeps in time, against its neighbours, named",
       {"09/13/2026", "01/10/2026", "10/20/2026"},
       {"2026-09-13", "2026-10-01", "2026-10-20"},
       {"3: date \"01/10/2026\" read day first (2026-10-01), the only order that keeps the rows in time, though the "
        "rows around it were saved month first",
        "2: dates read month first, as a spreadsheet saved them (\"09/13/2026\" on line 2 is no date day first): "
        "lines 2, 4"}},
      {"a row in the plug-in's form that only month first keeps in time, settled by the row after",
       {"15/01/2026", "02/11/2026", "13/02/2026"},
       {"2026-01-15", "2026-02-11", "2026-02-13"},
       {"3: dates read month first, the only order that keeps the rows in time: line 3"}},
      // Rows in the plug-in's form whose dates could be either, between dated rows: day first where
      // month first falls before the row above, or where day first keeps the rows in time up to
      // month first; month first where it alone keeps them in time, though day first falls first.
      {"the plug-in's rows whose month first falls before the row above",
       {"20/06/2026", "05/03/2026", "13/07/2026"},
       {"2026-06-20", "2026-03-05", "2026-07-13"},
       {}},
      {"the plug-in's rows whose day first comes before their month first",
       {"13/01/2026", "05/03/2026", "10/04/2026"},
       {"2026-01-13", "2026-03-05", "2026-04-10"},
       {}},
      {"a row in the plug-in's form before the row above day first, in time month first",
       {"20/06/2026", "08/05/2026", "10/08/2026"},
       {"2026-06-20", "2026-08-05", "2026-08-10"},
       {"3: dates read month first, the only order that keeps the rows in time: line 3"}},
      {"the same where the row above is late in its month and month first early in the next",
       {"20/03/2026", "04/03/2026", "25/04/2026"},
       {"2026-03-20", "2026-04-03", "2026-04-25"},
       {"3: dates read month first, the only order that keeps the rows in time: line 3"}},
      {"a row in the plug-in's form whose month first is the row above's day waits for the row after",
       {"2026-03-05", "03/05/2026", "20/03/2026"},
       {"2026-03-05", "2026-03-05", "2026-03-20"},
       {"3: dates read month first, the only order that keeps the rows in time: line 3"}},
      // Held rows settled at once: each takes the one settled before it as the row above.
      {"a row in the plug-in's form on the day of the held row above keeps day first",
       {"\"05/03/2026\"", "05/03/2026", "20/05/2026"},
       {"2026-03-05", "2026-03-05", "2026-05-20"},
       {}},
      {"a row in the plug-in's form before the held row above, settled, is month first",
       {"2026-01-01", "\"10/04/2026\"", "05/04/2026", "20/05/2026"},
       {"2026-01-01", "2026-04-10", "2026-05-04", "2026-05-20"},
       {"4: dates read month first, the only order that keeps the rows in time: line 4"}},
      {"two-digit years, day first",
       {"01/09/26", "13/09/26", "1/9/26"},
       {"2026-09-01", "2026-09-13", "2026-09-01"},
       {}},
      {"two-digit years, month first",
       {"09/13/26", "01/09/26"},
       {"2026-09-13", "2026-01-09"},
       {"2: dates read month first, as a spreadsheet saved them (\"09/13/26\" on line 2 is no date day first): "
        "lines 2-3"}},
      {"dots and two-digit years", {"13.09.26", "01.09.26"}, {"2026-09-13", "2026-09-01"}, {}},
      {"year first with slashes", {"2026/09/01", "2026/9/13"}, {"2026-09-01", "2026-09-13"}, {}},
      {"a date with a time after it",
       {"15/12/2026 00:00", "2026-12-15 00:00:00", "2026-12-16T08:30", "17/12/2026 9:05 PM"},
       {"2026-12-15", "2026-12-15", "2026-12-16", "2026-12-17"},
       {}},
      {"nothing to settle it",
       {"1/9/2026"},
       {"2026-09-01"},
       {"2: date \"1/9/2026\" could be day first (2026-09-01) or month first (2026-01-09); read day first"}},
      {"a row after a held one waits its turn",
       {"\"3/5/2026\"", "10/10/2026", "14/11/2026", "25/5/2026"},
       {"2026-05-03", "2026-10-10", "2026-11-14", "2026-05-25"},
       {}},
      {"neighbours that disagree",
       {"4/20/2026", "3/5/2026", "25/5/2026"},
       {"2026-04-20", "2026-05-03", "2026-05-25"},
       {"3: date \"3/5/2026\" could be day first (2026-05-03) or month first (2026-03-05); read day first",
        "2: dates read month first, as a spreadsheet saved them (\"4/20/2026\" on line 2 is no date day first): "
        "line 2"}},
  };
  for (const Case& c : cases) {
    std::string text = expected::kHeaderLine;
    // The rows are unquoted, comma-separated and end in CR LF, so a date such as 05/03/2026 puts
    // its row in the plug-in's own form. Quotes written into a case's date are what mark the row
    // as saved by a spreadsheet.
    for (const std::string& date : c.dates) text += "Duel,900,Gold I Div 1," + date + "\r\n";
    const Reading reading = read(text);
    std::vector<std::string> dates;
    // Cuts the date out of "Duel 900 Gold I Div 1 2026-12-15 2". Starting at size - 3, the last
    // character of the date, rfind skips the blank before the line number and finds the one before
    // the date. This needs a line number of one digit, so a case can hold at most eight dates.
    for (const std::string& row : reading.rows) dates.push_back(row.substr(row.rfind(' ', row.size() - 3) + 1, 10));
    EXPECT_EQ(dates, c.read) << c.what;
    EXPECT_EQ(reading.warnings, c.warnings) << c.what;
  }
  // A first row behind a byte-order mark, no header before it, is the plug-in's row all the same:
  // day first where both orders keep the rows in time, though the row after it was saved month first.
  const Reading marked = read(
      "\xEF\xBB\xBF"
      "Duel,900,Gold I Div 1,05/03/2026\r\nDuel,901,Gold I Div 1,\"12/20/2026\"\r\n");
  EXPECT_EQ(marked.rows,
            (std::vector<std::string>{"Duel 900 Gold I Div 1 2026-03-05 1", "Duel 901 Gold I Div 1 2026-12-20 2"}));
  EXPECT_EQ(marked.warnings,
            std::vector<std::string>{"2: dates read month first, as a spreadsheet saved them (\"12/20/2026\" on line 2 "
                                     "is no date day first): line 2"});
  // Day zero of the count, which fixes the origin for the two checks after it.
  EXPECT_EQ(readDate("01/01/1970").date.daysSinceEpoch(), 0);
  // 1 January 2021 is day 18628, and 5 March comes 63 days later. Read month first, as 3 May, it
  // would be 18750, so this also pins day first for a date read on its own.
  EXPECT_EQ(readDate("05/03/2021").date.daysSinceEpoch(), 18691);
  // 2000 is a leap year because 400 divides it: day 10957 for 1 January plus 59. The year 2100 in
  // the list below is the opposite case, divisible by 100 but not by 400.
  EXPECT_EQ(readDate("29/02/2000").date.daysSinceEpoch(), 11016);
  // Near misses of accepted forms: a day of zero, 13 in both places, years of one or three digits,
  // and year first with 13 as the month, where no second order is tried. Hyphens are taken with
  // the year first, not in 5-3-2026, and a time needs two digits for its minutes.
  for (const char* bad : {"29/02/2100", "00/01/2026", "13/13/2026", "aa/bb/cccc", "05/03/2", "2026/13/05", "5-3-2026",
                          "15/12/2026 25h", "15/12/2026 10:5", "05/03/202"}) {
    EXPECT_EQ(readDate(bad).kind, DateReading::Kind::none) << bad;
  }
}

TEST(HistoryReading, PiecesOfAnySizeReadAsTheWhole) {
  const std::string text =
      "\xEF\xBB\xBF" + expected::kHeaderLine +
      "Duel,812,Gold I Div 2,15/03/2021\r\nDuel,813,Gold I Div 2,03/04/2021\r\nDuel,814,Gold I Div 2,16/04/2021\n"
      "\r\nTennis,1,x,\r\nHoops,1550, Grand Champion III Div 4,06/0";
  // Feeds the bytes in pieces of `size`, which must not be zero or the loop would not advance.
  // Unlike read(), it puts rows and warnings into one list, so their order relative to each other
  // is checked too: the torn-date warning comes before its row.
  auto readInPieces = [&](const std::string& bytes, std::size_t size) {
    std::vector<std::string> seen;
    HistoryReader reader(
        [&](const ReadRow& row) {
          seen.push_back(std::to_string(row.line) + " " + std::string(row.text) + " " +
                         (row.date ? row.date->text() : "none"));
        },
        [&](int line, const std::string& why) { seen.push_back(std::to_string(line) + ": " + why); });
    // The last piece may be shorter, as substr stops at the end of the bytes.
    for (std::size_t at = 0; at < bytes.size(); at += size) reader.feed(std::string_view(bytes).substr(at, size));
    // Only now can the last line be judged. Until the input is declared over, "06/0" might still
    // be completed by the next piece.
    reader.finish();
    return seen;
  };
  // The reading in one piece is itself checked against written-out lines first, so the comparisons
  // below cannot pass on a mistake shared by all sizes.
  const std::vector<std::string> whole = readInPieces(text, text.size());
  EXPECT_EQ(whole, (std::vector<std::string>{
                       "2 Duel,812,Gold I Div 2,15/03/2021 2021-03-15", "3 Duel,813,Gold I Div 2,03/04/2021 2021-04-03",
                       "4 Duel,814,Gold I Div 2,16/04/2021 2021-04-16", "6: unknown mode \"Tennis\"; skipped",
                       "7: the last row's date is torn off; kept without a date",
                       "7 Hoops,1550, Grand Champion III Div 4,06/0 none"}));
  // substr(3) removes the three bytes of the UTF-8 mark, since utf16 adds its own and widens only
  // ASCII. The expected list is the same, so row.text must come out as UTF-8 whatever the input
  // was.
  const std::string wide = utf16(text.substr(3), false);
  // A size of 1 splits the byte-order mark and every CR LF; other odd sizes also cut UTF-16 units
  // in half.
  for (std::size_t size = 1; size < 12; ++size) {
    EXPECT_EQ(readInPieces(text, size), whole) << size;
    EXPECT_EQ(readInPieces(wide, size), whole) << "UTF-16 in pieces of " << size;
  }
}

TEST(HistoryReading, FolderFoundFromTheDataPathOrItselfAndRefusedOtherwise) {
  TempDir scratch;
  const fs::path data = scratch.path() / "data";
  fs::create_directories(expected::dataFolder(data));
  writeBytes(expected::valueFile(data, "hoopsMMR"), "700");  // a value file alone marks the folder
  fs::create_directory(scratch.path() / "empty");
  writeBytes(scratch.path() / "HighWater.csv", expected::kHeaderLine);
  struct Case {
    fs::path given;
    fs::path folder;
    // A fragment to look for in the message, or empty when the folder must be found.
    std::string problem;
  };
  // The data path and the folder inside it must lead to the same result. The refusals expect an
  // empty folder besides their message, and each has a different reason: a file, a path that does
  // not exist, and a folder without any known file.
  const Case cases[] = {
      {data, expected::dataFolder(data), ""},
      {expected::dataFolder(data), expected::dataFolder(data), ""},
      {scratch.path() / "HighWater.csv", {}, " is a file, not a folder"},
      {scratch.path() / "none", {}, "no folder "},
      {scratch.path() / "empty", {}, " holds none of HighWater's files"},
  };
  for (const Case& c : cases) {
    const FolderLookup found = findHighWaterFolder(c.given);
    EXPECT_EQ(found.folder, c.folder) << c.given;
    if (c.problem.empty()) {
      EXPECT_EQ(found.problem, "") << c.given;
    } else {
      // Only the fragment is looked for, and the whole message is printed on failure.
      EXPECT_NE(found.problem.find(c.problem), std::string::npos) << found.problem;
    }
  }
}

TEST(HistoryReading, SummarySetsEachValueFileBesideTheHistoryBest) {
  TempDir folder;
  writeBytes(folder.path() / "duelMMR.txt", "1100");      // below the best: a lost peak
  writeBytes(folder.path() / "doublesMMR.txt", "1300");   // above: edited by hand
  writeBytes(folder.path() / "standardMMR.txt", "1200");  // the same
  // A folder under the value file's name exists but has no content to read, which sets
  // "unreadable" apart from "missing".
  fs::create_directory(folder.path() / "rumbleMMR.txt");  // there, but cannot be read
  // dropshot, snowday and hoops have no value file
  const std::string text =
      expected::kHeaderLine +
      "Duel,1150,Gold I Div 1,01/01/2026\r\nDuel,1202,Gold II Div 1,\r\nDuel,1202,Gold III Div 1,03/01/2026\r\n"
      "Doubles,1250,Gold I Div 1,01/01/2026\r\nStandard,1200,Gold I Div 1,01/01/2026\r\n"
      "Rumble,900,Gold I Div 1,01/01/2026\r\nHoops,700,Gold I Div 1,01/01/2026\r\n";
  const std::vector<ModeSummary> modes =
      summarise(folder.path(), readHistory(text, [](int, const std::string&) {}).rows, {});
  // Duel has two rows at 1202, and the first of them stands as the best, although it has no date
  // and the later one does. Peaks counts the mode's history rows, so Duel shows 3. Modes appear in
  // table order rather than in the order of the text, and those without any rows are listed too.
  EXPECT_EQ(
      formatSummary(modes),
      "Mode      Stored      Best in history  Date        Rank           Peaks  Note\n"
      "Duel      1100        1202             no date     Gold II Div 1  3      lost peak: restore brings back 1202\n"
      "Doubles   1300        1250             2026-01-01  Gold I Div 1   1      above the history: edited by hand\n"
      "Standard  1200        1200             2026-01-01  Gold I Div 1   1\n"
      "Rumble    unreadable  900              2026-01-01  Gold I Div 1   1      value file cannot be read\n"
      "Dropshot  missing     -                                           0      no value file, no peaks\n"
      "SnowDay   missing     -                                           0      no value file, no peaks\n"
      "Hoops     missing     700              2026-01-01  Gold I Div 1   1      value file missing: restore brings "
      "back 700\n");
  // The indexes follow the printed table: 0 is Duel, 3 is Rumble and 6 is Hoops. A missing file
  // counts as lost once the history holds a peak for it.
  EXPECT_TRUE(modes[0].lost());
  EXPECT_FALSE(modes[3].lost()) << "an unreadable file is never restored over";
  EXPECT_TRUE(modes[6].lost());
}

// restore's last look: the value file read again right before it is written.
TEST(HistoryReading, RestoreAValueChangedSinceTheSummaryIsNeverLowered) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> meanwhile;  // after the summary said "lost peak"
    RestoreOutcome outcome;
    std::string after;  // the file's content, or "(folder)"
  };
  // The file starts at 1100 and the best is 1300. A value that has reached exactly 1300 counts as
  // raised and is left alone, while a missing file is created with the best.
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, RestoreOutcome::restored, "1300"},
      {"raised above the best", [](const fs::path& path) { writeBytes(path, "1500"); }, RestoreOutcome::raisedMeanwhile,
       "1500"},
      {"raised to the best", [](const fs::path& path) { writeBytes(path, "1300"); }, RestoreOutcome::raisedMeanwhile,
       "1300"},
      {"turned unreadable",
       [](const fs::path& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       RestoreOutcome::unreadable, "(folder)"},
      {"removed", [](const fs::path& path) { fs::remove(path); }, RestoreOutcome::restored, "1300"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, since some of them replace or remove the file.
    TempDir folder;
    const fs::path path = folder.path() / "doublesMMR.txt";
    writeBytes(path, "1100");
    c.meanwhile(path);
    EXPECT_EQ(restoreValueFile(path, 1300), c.outcome) << c.what;
    // The folder check must come first, because the unreadable case leaves nothing that could be
    // read as a file.
    EXPECT_EQ(fs::is_directory(path) ? "(folder)" : readBytes(path), c.after) << c.what;
  }
  TempDir folder;
  // A negative best is turned away even though no file exists to compare it with, and it shares
  // the outcome used for a value that needs no restoring.
  EXPECT_EQ(restoreValueFile(folder.path() / "duelMMR.txt", -5), RestoreOutcome::raisedMeanwhile);
  EXPECT_FALSE(fs::exists(folder.path() / "duelMMR.txt")) << "never a negative value";
}

// A typed value waits for the value file, which holds the history's best: the summary weighs it
// as the next start lands it, a lost peak, and restore brings the best back over it, after it, so
// that the start then keeps the best.
TEST(HistoryReading, RestoreWeighsAWaitingTypedValueAsTheNextStartLandsIt) {
  TempDir folder;
  const fs::path path = folder.path() / "duelMMR.txt";
  writeBytes(path, "1500");
  // Sets the stored value an hour back, so that the waiting value, stamped with the present time,
  // is clearly the later of the two.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  writeBytes(folder.path() / "HighWater-waiting.999999001.csv",
             "duelMMR.txt,1300,typed," + std::to_string(filestore::clockNow()) + "\r\n");
  const TrackedMode& duel = *findModeByVarName("duelMMR");
  // Kept in a variable of its own, because the check after the restore needs the waiting value as
  // it was before.
  const std::optional<WaitingValue> waiting = valuesWaitingIn(folder.path())[tableIndex(duel)];
  std::vector<ReadRow> rows(1);
  rows[0].mode = &duel;
  rows[0].rating = 1500;
  const std::vector<ModeSummary> modes = summarise(folder.path(), rows, valuesWaitingIn(folder.path()));
  // The file still holds 1500. The summary reports 1300 because a later typed value replaces the
  // stored one even when it is lower.
  EXPECT_EQ(modes[tableIndex(duel)].storedValue, 1300);
  EXPECT_EQ(summaryNote(modes[tableIndex(duel)]), "lost peak: restore brings back 1500");
  // The file already holds 1500, which would count as raised if nothing were waiting. Here it has
  // to be written again, so that it becomes newer than the typed value.
  EXPECT_EQ(restoreValueFile(path, 1500), RestoreOutcome::restored);
  EXPECT_EQ(readBytes(path), "1500");
  EXPECT_EQ(onceLanded(readStoredValue(path), waiting).value, 1500) << "the typed value lands on nothing now";
  // A second restore finds the best in place and nothing left that would lower it, so it has no
  // work to do.
  EXPECT_EQ(restoreValueFile(path, 1500), RestoreOutcome::raisedMeanwhile);
}

// A candidate above the stored peak is weighed as the next start lands it: the value stored, and
// its row the history's best.
TEST(HistoryReading, ACandidateAboveTheStoredPeakIsStoredWithItsRow) {
  TempDir folder;
  writeBytes(folder.path() / "duelMMR.txt", "1100");
  fs::last_write_time(folder.path() / "duelMMR.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Two lines belong together here: the candidate value for the file, and the history row that
  // goes with it.
  writeBytes(folder.path() / "HighWater-waiting.999999001.csv", "duelMMR.txt,1500,candidate," +
                                                                    std::to_string(filestore::clockNow()) +
                                                                    "\r\nDuel,1500,Champion I Div 2,05/03/2021\r\n");
  const TrackedMode& duel = *findModeByVarName("duelMMR");
  // No history rows are passed in, so the best and the peak count below can only come from the row
  // in the waiting file.
  const std::vector<ModeSummary> modes = summarise(folder.path(), {}, valuesWaitingIn(folder.path()));
  const ModeSummary& summary = modes[tableIndex(duel)];
  EXPECT_EQ(summary.storedValue, 1500);
  // ASSERT, because the next line dereferences the best.
  ASSERT_TRUE(summary.best);
  EXPECT_EQ(summary.best->rating, 1500);
  EXPECT_EQ(summary.peaks, 1u);
  // Stored value and best are both 1500, so there is nothing to remark on or restore.
  EXPECT_EQ(summaryNote(summary), "");
}

}  // namespace
