// highwater-history run as a person runs it: a folder, a command, its output and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>
#include <thread>

#include "Documents.h"
#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"
#include "Utf8.h"

#if !defined(_WIN32)
#include "Png.h"
#endif

namespace fs = std::filesystem;

namespace {

// The argument list is taken by value, so the program's path can be put in front without touching
// the caller's list. Tests that keep the history's text in a local variable named history hide
// this function and have to call it as ::history.
ProcessResult history(const TempDir& scratch, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), HIGHWATER_HISTORY);
  return runProcess(arguments, scratch.path());
}

// A host data path holding a copy of the fixture season, whose doubles value file lost its peak.
fs::path seasonIn(const TempDir& scratch) {
  const fs::path data = scratch.path() / "data";
  // This has to come before the copy: fs::copy makes only the last folder of its target, and here
  // the data folder above it does not exist yet either. With its default options the copy takes
  // the files directly in the fixture's folder and does not go down into folders below it.
  fs::create_directories(expected::dataFolder(data));
  fs::copy(expected::dataFolder(fs::path(HISTORY_FIXTURE)), expected::dataFolder(data));
  return data;
}

// A HighWater folder in `scratch` whose history holds the header and `rows`, and nothing else.
fs::path folderWithRows(const TempDir& scratch, const std::string& rows) {
  const fs::path folder = expected::dataFolder(scratch.path());
  fs::create_directory(folder);
  writeBytes(folder / "HighWater.csv", expected::kHeaderLine + rows);
  return folder;
}

// A history of `days` days from 2 March 2025, `rows` rows spread evenly over it, the modes in
// turn, each row a new best of its mode; rows in the plug-in's own form.
std::string historyOver(int days, int rows) {
  std::string history = expected::kHeaderLine;
  const int64_t first = 20149;  // 2 March 2025, in days since 1970
  for (int row = 0; row < rows; ++row) {
    const expected::Mode& mode = expected::kModes[row % 7];
    const auto day = static_cast<time_t>((first + (rows == 1 ? 0 : int64_t{row} * days / (rows - 1))) * 86400);
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", std::gmtime(&day));
    history += std::string(mode.historyName) + "," + std::to_string(700 + row) + ",Champion I Div 3," + date + "\r\n";
  }
  return history;
}

// The same season is named in both ways the program accepts. The output for the folder is compared
// with the output for the data path as a whole, so the picked lines below need checking only once.
TEST(HistoryProgram, SummaryOfTheDataPathOrItsFolder) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const ProcessResult fromDataPath = history(scratch, {"summary", pathText(data)});
  const ProcessResult fromFolder = history(scratch, {"summary", pathText(expected::dataFolder(data))});
  EXPECT_EQ(fromDataPath.exitCode, 0) << fromDataPath.err;
  EXPECT_EQ(fromFolder.out, fromDataPath.out);
  EXPECT_TRUE(fromDataPath.out.starts_with("Mode      Stored  Best in history  Date        Rank")) << fromDataPath.out;
  // The doubles value file holds 1100 while the history's best is 1216, which makes the peak count
  // as lost. The 8 after the rank counts the mode's rows. The line is matched with its blanks, so
  // a changed column width fails here as well.
  EXPECT_NE(fromDataPath.out.find("Doubles   1100    1216             2026-05-21  Champion I Div 3   8      lost peak: "
                                  "restore brings back 1216\n"),
            std::string::npos)
      << fromDataPath.out;
  EXPECT_TRUE(fromDataPath.out.ends_with("\nHighWater.csv: 44 rows used.\n")) << fromDataPath.out;
  // Nothing on stderr means that no line of the fixture drew a note, which fits the 44 rows
  // counted as used and no line counted as unusable.
  EXPECT_EQ(fromDataPath.err, "");
}

// The usage lines the README shows are those the program gives with --help.
TEST(HistoryProgram, TheReadmesUsageLinesAreTheProgramsOwn) {
  TempDir scratch;
  const ProcessResult help = history(scratch, {"--help"});
  ASSERT_EQ(help.exitCode, 0);
  // A set, because the README may show the usage lines in another order than the program does;
  // each line only has to be there word for word.
  std::set<std::string> given;
  for (std::string line : splitLines(help.out, "\n")) {
    // One usage line shares its line with the word Usage: and the others are indented below it.
    // With that word and the leading blanks gone, they compare alike. A line of blanks only
    // becomes empty, since erasing up to npos clears it.
    if (line.starts_with("Usage:")) line.erase(0, 6);
    line.erase(0, line.find_first_not_of(' '));
    given.insert(line);
  }
  const std::vector<std::string> shown = codeBlockAfter(documentText("README.md"), "## The history at a glance");
  // The count is asserted first because a block that was not found, or came back short, would let
  // the loop below pass with little or nothing compared.
  ASSERT_EQ(shown.size(), 4u);
  for (std::string line : shown) {
    // Cuts off the README's remark and the blanks before it. In "ab  # c" the # is at 4, the last
    // non-blank before it at 1, so all from 2 on goes and "ab" stays. Without a # the search
    // starts at the end of the line, and only trailing blanks go.
    line.erase(line.find_last_not_of(' ', line.find('#') - 1) + 1);
    EXPECT_EQ(given.count(line), 1u) << line << "\nis not in\n" << help.out;
  }
}

// The notes a README explains: the first column of README.md's table, and in the players' README
// the lines indented by two in the first block under their heading.
std::vector<std::string> notesExplained() {
  std::vector<std::string> notes;
  for (const std::vector<std::string>& row : tableRows(documentText("README.md"), "| note | meaning |")) {
    notes.push_back(row[0]);
  }
  const std::vector<std::string> lines = splitLines(documentText("packaging/README.txt"), "\n");
  auto line = std::find(std::find(lines.begin(), lines.end(), "What the summary's notes mean"), lines.end(), "");
  for (line += line != lines.end(); line != lines.end() && !line->empty(); ++line) {
    if (line->starts_with("  ") && !line->starts_with("   ")) notes.push_back(line->substr(2));
  }
  return notes;
}

// Each note the READMEs explain, in one folder whose seven modes show them all.
TEST(HistoryProgram, TheSummaryGivesEveryNoteTheReadmesExplain) {
  TempDir scratch;
  const fs::path folder = folderWithRows(scratch,
                                         "Duel,1300,Gold I Div 1,06/12/2026\r\n"
                                         "Doubles,1200,Gold I Div 1,06/12/2026\r\n"
                                         "Standard,900,Gold I Div 1,06/12/2026\r\n"
                                         "Rumble,800,Gold I Div 1,06/12/2026\r\n"
                                         "SnowDay,20000,Gold I Div 1,06/12/2026\r\n");
  writeBytes(folder / "duelMMR.txt", "1100");
  writeBytes(folder / "standardMMR.txt", "1500");
  fs::create_directory(folder / "rumbleMMR.txt");
  writeBytes(folder / "snowdayMMR.txt", "20000");
  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  const std::vector<std::string> notes = notesExplained();
  ASSERT_EQ(notes.size(), 14u) << "seven in each README";
  for (const std::string& note : notes) {
    std::string pattern = std::regex_replace(note, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    if (pattern.ends_with(" N")) pattern.replace(pattern.size() - 1, 1, "[0-9]+");
    EXPECT_TRUE(std::regex_search(summary.out, std::regex("(  |; )" + pattern + "(;|\n)"))) << note << "\n"
                                                                                            << summary.out;
  }
}

// The players' README (packaging/README.txt) in the tool's and the plug-in's words: each mode under
// the names the history, the settings panel and its value file give it, and each text the plug-in
// logs on a line of its own, with what it means below.
TEST(HistoryProgram, ThePlayersReadmeNamesEveryModeAndLogLine) {
  const std::string readme = documentText("packaging/README.txt");
  const std::vector<std::string> lines = splitLines(readme, "\n");
  const auto table = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("  Mode ") && line.find("In the settings panel") != std::string::npos;
  });
  ASSERT_GE(std::distance(table, lines.end()), 8) << "no table of the modes";
  for (std::size_t i = 0; i < std::size(expected::kModes); ++i) {
    const expected::Mode& mode = expected::kModes[i];
    const std::string& row = table[static_cast<std::ptrdiff_t>(i + 1)];
    EXPECT_TRUE(std::regex_match(row, std::regex("  " + std::string(mode.historyName) + " +" + mode.panelLabel + " +" +
                                                 mode.varName + "\\.txt")))
        << row;
  }
  const std::string logs = readme.substr(readme.find("The host's log, from HighWater:"));
  for (const char* text : expected::kLogTexts) {
    const std::string pattern = std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    EXPECT_TRUE(std::regex_search(logs, std::regex("\n  (?! )[^\n]*" + pattern))) << text;
  }
}

// What the README shows of highwater-history, held to what it does: each case quotes the README
// and runs what the quote says.
TEST(HistoryProgram, DoesWhatTheReadmeShows) {
  const std::string readme = documentProse("README.md");
  TempDir scratch;
  std::string rows;
  for (int row = 0; row < 217; ++row) rows += "Duel,1200,Gold I Div 1,06/12/2026\r\n";
  const fs::path folder = folderWithRows(scratch, rows + "Duel,12OO,x,y\r\nTennis,9,x,y\r\nDuel\r\n");
  writeBytes(folder / "duelMMR.txt", "1200");
  fs::create_directory(scratch.path() / "empty");
  const std::string picture = codeBlockAfter(documentText("README.md"), "The pictures above were made with:").at(0);
  struct Case {
    std::string says;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"`--version` prints the version.", {"--version"}, 0, "highwater-history " HIGHWATER_VERSION "\n", ""},
      {"FOLDER is the host data path or its `HighWater` folder;",
       {"summary", pathText(scratch.path())},
       0,
       "HighWater.csv: 217 rows used;",
       ""},
      {"one of HighWater's files in it (most likely `HighWater.csv`, dropped on the program) stands for the folder",
       {"summary", pathText(folder / "HighWater.csv")},
       0,
       "HighWater.csv: 217 rows used;",
       ""},
      {"\"HighWater.csv: 217 rows used; 3 lines could not be used, so the peaks in them could not be weighed.\"",
       {"summary", pathText(folder)},
       0,
       "\nHighWater.csv: 217 rows used; 3 lines could not be used, so the peaks in them could not be weighed.\n",
       "highwater-history: HighWater.csv line 219: "},
      {"Dates are shown as `2026-12-06`", {"summary", pathText(folder)}, 0, " 2026-12-06 ", ""},
      {"by default FOLDER/HighWater-report.html",
       {"report", pathText(folder)},
       0,
       "Report written to " + pathText(folder / "HighWater-report.html") + "\n",
       ""},
      {"`report -o` refuses HighWater's own files",
       {"report", pathText(folder), "-o", pathText(folder / "HighWater.csv")},
       1,
       "",
       "that is one of HighWater's own files\n"},
      {"a mistyped command and a file given as FOLDER (exit 2)",
       {"sumary", pathText(folder)},
       2,
       "",
       "highwater-history: no command sumary"},
      {"a mistyped command and a file given as FOLDER (exit 2)",
       {"summary", pathText(folder / "HighWater-report.html")},
       2,
       "",
       "is a file, not a folder;"},
      {"A missing folder, or one without HighWater's files, is an error with exit code 2.",
       {"summary", pathText(scratch.path() / "missing")},
       2,
       "",
       "highwater-history: no folder "},
      {"A missing folder, or one without HighWater's files, is an error with exit code 2.",
       {"restore", pathText(scratch.path() / "empty")},
       2,
       "",
       "holds none of HighWater's files ("},
      {picture, documentedCommand(picture, HIGHWATER_HISTORY, scratch.path()), 0,
       "Report written to " + pathText(scratch.path() / "report.html") + "\n", ""},
  };
  for (Case c : cases) {
    EXPECT_NE(readme.find(c.says), std::string::npos) << "the README no longer says: " << c.says;
    if (c.arguments.at(0) != HIGHWATER_HISTORY) c.arguments.insert(c.arguments.begin(), HIGHWATER_HISTORY);
    const ProcessResult run = runProcess(c.arguments, scratch.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << c.says << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.says << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.says << "\n" << run.err;
  }
  const std::string generator = "<meta name=\"generator\" content=\"highwater-history\">";
  EXPECT_NE(readme.find(generator), std::string::npos);
  EXPECT_NE(readBytes(folder / "HighWater-report.html").find(generator), std::string::npos);
}

TEST(HistoryProgram, TheReportIsOnePageThatFetchesNothing) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  // Rows whose texts would be markup, if the page took them as such: the best of their mode, so
  // that they reach the summary table too, and one without a date.
  writeBytes(expected::historyFile(data),
             readBytes(expected::historyFile(data)) + "Hoops,2100,<script>alert(1)</script>,01/06/2026\r\n" +
                 "Hoops,2101,<b>bold</b>,\r\n" + "Rumble,1200,Salt & Pepper,02/06/2026\r\n");
  const fs::path page = scratch.path() / "page.html";
  const ProcessResult run = history(scratch, {"report", pathText(data), "-o", pathText(page)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Report written to " + pathText(page) + "\n");
  const std::string html = readBytes(page);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.find("<svg class=\"chart\""), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos) << "no script, least of all one from the history";
  EXPECT_EQ(html.find("<b>"), std::string::npos) << "markup from the history is text";
  EXPECT_NE(html.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos) << "in the rows' table";
  EXPECT_NE(html.find("<td>Salt &amp; Pepper</td>"), std::string::npos) << "an ampersand is text too";
  EXPECT_EQ(html.find("Salt & Pepper"), std::string::npos);
  EXPECT_NE(
      html.find(
          "<td class=\"date\" data-label=\"Date\">no date</td><td data-label=\"Rank\">&lt;b&gt;bold&lt;/b&gt;</td>"),
      std::string::npos)
      << "in the summary";
  EXPECT_NE(html.find("<li>line 47: Hoops,2101,&lt;b&gt;bold&lt;/b&gt;,</li>"), std::string::npos)
      << "undated rows are listed";
  for (const char* fetch : {"http:", "https:", "src=", "@import", "url("}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(html.find("<td>2025-09-24</td><td>813</td><td>Platinum I Div 1</td>"), std::string::npos)
      << "every row readable without pointing at it";
  EXPECT_NE(html.find("<main>"), std::string::npos);
  EXPECT_NE(html.find("<title id=\"chart-title\">"), std::string::npos);
  EXPECT_NE(html.find("<desc id=\"chart-desc\">"), std::string::npos);
  EXPECT_EQ(html.find(pathText(scratch.path())), std::string::npos) << "the folder's name, not its whole path";
  EXPECT_NE(html.find("prefers-color-scheme: dark"), std::string::npos);

  // The default place is the folder named.
  const ProcessResult byDefault = history(scratch, {"report", pathText(data)});
  EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
  EXPECT_TRUE(fs::is_regular_file(data / "HighWater-report.html"));
}

TEST(HistoryProgram, TheReportIsTheSameInEveryBuild) {
  // The chart's numbers are printed with "%.1f". A tie goes to the even digit, as C asks, in every
  // build: the Windows run time rounds so only with the options its start-up code sets.
  char ties[32];
  // 0.25, 2.5, 3.5 and -0.75 can all be held exactly in binary, so each is a true tie at the
  // digits asked for. Rounding to even gives 0.2, 2, 4 and -0.8; rounding away from zero would
  // give 0.3, 3, 4 and -0.8, so the first two tell the ways apart.
  std::snprintf(ties, sizeof ties, "%.1f %.0f %.0f %.1f", 0.25, 2.5, 3.5, -0.75);
  EXPECT_STREQ(ties, "0.2 2 4 -0.8");
  // The page the Linux build makes of the fixture history, byte for byte (made with
  // `highwater-history report tests/fixtures/history -o tests/fixtures/report.html`).
  TempDir scratch;
  const fs::path page = scratch.path() / "report.html";
  // The fixture folder is read where it is, and -o sends the page to the scratch folder, so a run
  // adds nothing to the fixture.
  const ProcessResult run = history(scratch, {"report", HISTORY_FIXTURE, "-o", pathText(page)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Compared inside EXPECT_TRUE, so that a difference prints the short message below and not two
  // whole pages.
  EXPECT_TRUE(readBytes(page) == readBytes(fs::path(HISTORY_FIXTURE).parent_path() / "report.html"))
      << "the report differs from tests/fixtures/report.html";
}

TEST(HistoryProgram, AReportWithoutRowsSaysSo) {
  TempDir scratch;
  fs::create_directories(expected::dataFolder(scratch.path() / "data"));
  // A history with its header and no other line is a valid one: the report is still written, with
  // exit code 0, and says in words what the chart would have shown. A history whose lines are
  // there but cannot be used gets another sentence, tested further down.
  writeBytes(expected::historyFile(scratch.path() / "data"), expected::kHeaderLine);
  const ProcessResult run = history(scratch, {"report", pathText(scratch.path() / "data")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string html = readBytes(scratch.path() / "data" / "HighWater-report.html");
  EXPECT_NE(html.find("No peaks recorded yet"), std::string::npos);
  EXPECT_EQ(html.find("class=\"chart\""), std::string::npos);
}

TEST(HistoryProgram, RestoreRaisesWhatIsLowOrMissingAndNothingElse) {
  TempDir scratch;
  const fs::path folder =
      folderWithRows(scratch,
                     "Duel,1202,Champion I Div 1,01/12/2026\r\nDoubles,1300,Champion I Div 1,01/12/2026\r\n"
                     "Standard,1400,Champion I Div 1,01/12/2026\r\nRumble,900,Gold I Div 1,01/12/2026\r\n");
  writeBytes(folder / "duelMMR.txt", "1100");      // low
  writeBytes(folder / "standardMMR.txt", "1500");  // high: edited by hand, kept
  fs::create_directory(folder / "rumbleMMR.txt");  // cannot be read: left alone
  writeBytes(folder / "rumbleMMR.txt" / "inside", "kept");
  // doublesMMR.txt is missing

  const ProcessResult dry = history(scratch, {"restore", pathText(folder), "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "Duel (duelMMR.txt): 1100 -> 1202 (would restore; nothing written)\n"
            "Doubles (doublesMMR.txt): missing -> 1300 (would restore; nothing written)\n"
            "Rumble (rumbleMMR.txt): cannot be read; left as it is\n"
            "HighWater.csv: 4 rows used.\n");
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1100");
  EXPECT_FALSE(fs::exists(folder / "doublesMMR.txt"));

  const ProcessResult run = history(scratch, {"restore", pathText(folder)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Duel (duelMMR.txt): 1100 -> 1202\n"
            "Doubles (doublesMMR.txt): missing -> 1300\n"
            "Rumble (rumbleMMR.txt): cannot be read; left as it is\n"
            "HighWater.csv: 4 rows used.\n");
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1202");
  EXPECT_EQ(readBytes(folder / "doublesMMR.txt"), "1300");
  EXPECT_EQ(readBytes(folder / "standardMMR.txt"), "1500");
  EXPECT_EQ(readBytes(folder / "rumbleMMR.txt" / "inside"), "kept");

  const ProcessResult again = history(scratch, {"restore", pathText(folder)});
  EXPECT_EQ(again.out,
            "Rumble (rumbleMMR.txt): cannot be read; left as it is\n"
            "Every value file holds at least the history's best; nothing to restore.\n"
            "HighWater.csv: 4 rows used.\n");
}

// A game that ended while another program held the history: its two new peaks are stored in
// their value files, their rows wait beside the history. Every command weighs them as the
// history's rows, and says that the next start of the game writes them.
TEST(HistoryProgram, RowsThatWaitForTheHistoryAreItsRows) {
  TempDir scratch;
  const fs::path folder = folderWithRows(scratch, "Duel,1202,Champion I Div 1,01/12/2026\r\n");
  writeBytes(folder / "HighWater-waiting.4242.csv",
             "Duel,1500,Champion II Div 1,05/12/2026\r\nHoops,900,Platinum I Div 2,05/12/2026\r\n");
  writeBytes(folder / "duelMMR.txt", "1500");
  writeBytes(folder / "hoopsMMR.txt", "800");  // a peak before the one that waits, lost since
  const std::string note =
      "HighWater.csv: 1 row used. 2 rows wait for HighWater.csv (another program held it) and "
      "are weighed as its own; the next start of the game writes them there.\n";

  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_NE(summary.out.find("\nDuel      1500     1500             2026-12-05  Champion II Div 1  2\n"),
            std::string::npos)
      << "best in history, no note:\n"
      << summary.out;
  EXPECT_NE(summary.out.find("\nHoops     800      900"), std::string::npos) << summary.out;
  EXPECT_EQ(summary.out.find("edited by hand"), std::string::npos) << summary.out;
  EXPECT_TRUE(summary.out.ends_with(note)) << summary.out;
  EXPECT_EQ(summary.err, "");

  const fs::path page = scratch.path() / "report.html";
  EXPECT_EQ(history(scratch, {"report", pathText(folder), "-o", pathText(page)}).exitCode, 0);
  EXPECT_NE(readBytes(page).find("2 rows wait for HighWater.csv"), std::string::npos);

  const ProcessResult restore = history(scratch, {"restore", pathText(folder)});
  EXPECT_EQ(restore.out, "Hoops (hoopsMMR.txt): 800 -> 900\n" + note);
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1500") << "never lowered";
}

// A game that ended while another program held the duel value file: its peak waits beside the
// history with its row. Every command weighs it as the value file's, and restore leaves the file
// to the next start of the game; a waiting peak below what a value file holds changes nothing.
TEST(HistoryProgram, ValuesThatWaitForTheirValueFilesAreTheirs) {
  TempDir scratch;
  const fs::path folder = folderWithRows(scratch, "Duel,1202,Champion I Div 1,01/12/2026\r\n");
  // Written before the values came, which an earlier version wrote without their times.
  for (const auto& [name, value] : {std::pair{"duelMMR.txt", "1202"}, std::pair{"hoopsMMR.txt", "800"}}) {
    writeBytes(folder / name, value);
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  writeBytes(folder / "HighWater-waiting.4242.csv",
             "Duel,1500,Champion II Div 1,05/12/2026\r\nduelMMR.txt,1500,peak\r\nhoopsMMR.txt,700,peak\r\n");
  const std::string note =
      "HighWater.csv: 1 row used. 1 row waits for HighWater.csv (another program held it) and is weighed as its "
      "own; the next start of the game writes it there. 2 values wait for their value files (another program held "
      "them) and are weighed as stored; the next start of the game writes them there.\n";

  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_NE(summary.out.find("\nDuel      1500     1500             2026-12-05  Champion II Div 1  2\n"),
            std::string::npos)
      << "the waiting value is the stored one, no lost peak:\n"
      << summary.out;
  EXPECT_NE(summary.out.find("\nHoops     800 "), std::string::npos) << summary.out;
  EXPECT_TRUE(summary.out.ends_with(note)) << summary.out;

  const ProcessResult restore = history(scratch, {"restore", pathText(folder)});
  EXPECT_EQ(restore.out, "Every value file holds at least the history's best; nothing to restore.\n" + note);
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1202") << "left to the game, which writes the waiting value";
}

TEST(HistoryProgram, AFolderAloneGivesTheSummaryAndTheReport) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  writeBytes(expected::historyFile(data),
             readBytes(expected::historyFile(data)) + "Tennis,900,Gold I Div 1,01/12/2026\r\n");
  // Output to a file: no one is there to look, so nothing is opened.
  const ProcessResult run = history(scratch, {pathText(data)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // One reading serves both: each note about a line is said once.
  const std::string note = "unknown mode \"Tennis\"; skipped\n";
  const std::size_t first = run.err.find(note);
  EXPECT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(note, first + 1), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.starts_with("Mode ")) << run.out;
  EXPECT_TRUE(run.out.ends_with("Report written to " + pathText(data / "HighWater-report.html") + "\n")) << run.out;
  EXPECT_TRUE(fs::is_regular_file(data / "HighWater-report.html"));
  EXPECT_EQ(readBytes(expected::valueFile(data, "doublesMMR")), "1100") << "no one at the keyboard: nothing asked";
  EXPECT_EQ(history(scratch, {"--no-open", pathText(data)}).exitCode, 0);
}

TEST(HistoryProgram, WhatItCannotUseIsAClearErrorWithTwo) {
  TempDir scratch;
  fs::create_directory(scratch.path() / "empty");
  writeBytes(scratch.path() / "notes.txt", expected::kHeaderLine);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"summary", pathText(scratch.path() / "missing")},
       "highwater-history: no folder " + pathText(scratch.path() / "missing")},
      {{"restore", pathText(scratch.path() / "empty")},
       "highwater-history: " + pathText(scratch.path() / "empty") + " holds none of HighWater's files"},
      {{"summary", pathText(scratch.path() / "notes.txt")},
       "highwater-history: " + pathText(scratch.path() / "notes.txt") + " is a file, not a folder"},
      {{"summary"}, "highwater-history: FOLDER is required"},
      {{"sumary", pathText(scratch.path() / "empty")},
       "highwater-history: no command sumary; the commands are summary, report and restore"},
      {{"chart", "x", "y"}, "highwater-history: no command chart"},
      {{"summary", pathText(scratch.path() / "empty"), "x", "y"},
       "highwater-history: The following arguments were not expected: x y"},
      {{"summary", "--colour", pathText(scratch.path())}, "highwater-history: "},
      {{}, "Usage: highwater-history summary FOLDER\n       highwater-history report FOLDER [-o FILE]\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = history(scratch, c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message) || (c.arguments.empty() && run.err.find(c.message) != std::string::npos))
        << run.err;
  }
  const ProcessResult version = history(scratch, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "highwater-history " + std::string(HIGHWATER_VERSION) + "\n");
}

// What it could not use, it says, with how many lines; it never says "no rows" or "nothing to
// restore" as though there were none.
// Twenty unusable lines are named one by one, the rest counted: every one of them, once.
TEST(HistoryProgram, UnusableLinesPastTwentyAreCountedNotNamed) {
  TempDir scratch;
  std::string rows;
  for (int line = 0; line < 23; ++line) rows += "Tennis,900,Gold I Div 1,01/12/2026\r\n";
  const fs::path folder = folderWithRows(scratch, rows + "Duel,900,Gold I Div 1,01/12/2026\r\n");
  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  std::string named;
  for (int line = 2; line <= 21; ++line) {
    named += "highwater-history: HighWater.csv line " + std::to_string(line) + ": unknown mode \"Tennis\"; skipped\n";
  }
  // Compared as a whole, so a line named twice, left out or put in another order fails, and so
  // does any note about the good row at the end.
  EXPECT_EQ(summary.err, named + "highwater-history: HighWater.csv: 3 more notes about lines\n");
  EXPECT_NE(documentProse("README.md")
                .find("the first 20 such lines are named on stderr with their number and why, and "
                      "the rest are counted (\"N more notes about lines\")"),
            std::string::npos);
}

TEST(HistoryProgram, LinesItCouldNotUseAreCountedInEveryCommand) {
  TempDir scratch;
  // The two lines fail for different reasons: one has separators the reader does not know, the
  // other a rating with the letter O in it. A person would read 1300 in both.
  const fs::path folder = folderWithRows(scratch,
                                         "Doubles|1300|Champion I Div 1|01/12/2026\r\n"
                                         "Doubles,13OO,Champion I Div 1,01/12/2026\r\n");
  writeBytes(folder / "doublesMMR.txt", "1100");
  const std::string note =
      "HighWater.csv: 0 rows used; 2 lines could not be used, so the peaks in them could not be weighed.\n";
  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  EXPECT_TRUE(summary.out.ends_with(note)) << summary.out;
  const ProcessResult restore = history(scratch, {"restore", pathText(folder)});
  // The stored 1100 stays, since no usable row says more. The sentence speaks of "the rows used"
  // and not of the history's best, because a higher peak may stand in the lines that could not be
  // read.
  EXPECT_EQ(restore.out, "Every value file holds at least the best of the rows used.\n" + note);
  const ProcessResult report =
      history(scratch, {"report", pathText(folder), "-o", pathText(scratch.path() / "r.html")});
  const std::string page = readBytes(scratch.path() / "r.html");
  EXPECT_EQ(page.find("No peaks recorded yet"), std::string::npos);
  // The page has to tell a history with no rows from one whose rows could not be used; only the
  // first may say that no peaks are recorded yet.
  EXPECT_NE(page.find("No row of the history could be used"), std::string::npos);
}

// A rating no host should report is shown as suspicious, and never restored when negative.
TEST(HistoryProgram, ImpossibleRatingsAreFlaggedAndNeverRestoredBelowZero) {
  TempDir scratch;
  const fs::path folder = folderWithRows(scratch,
                                         "Doubles,-5,Bronze I Div 1,14/12/2026\r\n"
                                         "Duel,2147483647,Bronze I Div 1,14/12/2026\r\n");
  // The stored value equals the best, so neither a lost peak nor a hand edit is reported and only
  // the range is. Both numbers are out of range, which is why the expected text below says
  // "suspicious" twice, for the best first.
  writeBytes(folder / "duelMMR.txt", "2147483647");
  const ProcessResult summary = history(scratch, {"summary", pathText(folder)});
  EXPECT_NE(summary.out.find("Doubles   missing     -5   "), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("value file missing; best outside 0 to 10000: suspicious"), std::string::npos);
  EXPECT_NE(summary.out.find("best outside 0 to 10000: suspicious; stored value outside 0 to 10000: suspicious"),
            std::string::npos);
  EXPECT_NE(summary.err.find("line 2: rating -5 is outside 0 to 10000; kept, but suspicious"), std::string::npos);
  const ProcessResult restore = history(scratch, {"restore", pathText(folder)});
  EXPECT_EQ(restore.exitCode, 0);
  // Doubles has no value file, which would normally be written from the best. That best is -5, so
  // no file is made.
  EXPECT_FALSE(fs::exists(folder / "doublesMMR.txt"));
}

// Nothing it reads is ever written over with a report.
TEST(HistoryProgram, TheReportNeverReplacesWhatItReads) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const fs::path folder = expected::dataFolder(data);
  const std::string history = readBytes(folder / "HighWater.csv");
  writeBytes(scratch.path() / "notes.html", "<p>my notes</p>");
#if !defined(_WIN32)
  // A hard link is the same file under a harmless name, so comparing names cannot find it out; the
  // program has to see that both names lead to one file.
  fs::create_hard_link(folder / "HighWater.csv", scratch.path() / "season.html");
#endif
  // Some of these targets do not exist: the folder "elsewhere", and the value file's name with a
  // number and .tmp behind it. They are refused for their name alone, wherever they would stand.
  const std::pair<fs::path, std::string> refused[] = {
    {folder / "HighWater.csv", "that is one of HighWater's own files"},
    {folder / "duelMMR.txt", "that is one of HighWater's own files"},
    {scratch.path() / "elsewhere" / "hoopsMMR.txt", "that is one of HighWater's own files"},
    {folder / "duelMMR.txt.4242.tmp", "that is one of HighWater's own files"},
#if !defined(_WIN32)
    {scratch.path() / "season.html", "that is one of HighWater's own files"},
#endif
    {scratch.path() / "notes.html", "that file exists and is no report of highwater-history"},
    {folder, "that is no file a report can replace"},
  };
  for (const auto& [target, why] : refused) {
    const ProcessResult run = ::history(scratch, {"report", pathText(data), "-o", pathText(target)});
    EXPECT_EQ(run.exitCode, 1) << pathText(target);
    EXPECT_TRUE(run.err.starts_with("highwater-history: will not write the report to " + pathText(target) + ": " + why))
        << run.err;
  }
  // The messages alone do not show that nothing was touched, so the contents are read again after
  // all the refused runs. 877 is what the fixture's duel value file holds.
  EXPECT_EQ(readBytes(folder / "HighWater.csv"), history);
  EXPECT_EQ(readBytes(scratch.path() / "notes.html"), "<p>my notes</p>");
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "877");

  // An earlier report is replaced; a bare file name lands in the working folder.
  ASSERT_EQ(::history(scratch, {"report", pathText(data), "-o", pathText(scratch.path() / "r.html")}).exitCode, 0);
  const ProcessResult again = ::history(scratch, {"report", pathText(data), "-o", pathText(scratch.path() / "r.html")});
  EXPECT_EQ(again.exitCode, 0) << again.err;
#if !defined(_WIN32)
  // env -C sets the working folder for the program, so the bare name lands in the scratch folder.
  // The message gives the name as it was typed, not the full path.
  const ProcessResult bare = runProcess(
      {"env", "-C", pathText(scratch.path()), HIGHWATER_HISTORY, "report", pathText(data), "-o", "bare.html"},
      scratch.path());
  EXPECT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_EQ(bare.out, "Report written to bare.html\n");
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "bare.html"));
#endif
}

// Bytes from the files never act on the terminal: control characters come out escaped, what is
// no UTF-8 as U+FFFD, and the summary's columns still line up.
TEST(HistoryProgram, HostileBytesReachTheTerminalAsText) {
  TempDir scratch;
  const fs::path folder = folderWithRows(scratch, std::string("Duel,900,Gold\x1b[2J I\x9b Div 1,14/12/2026\r\n") +
                                                      "Doubles,900,\xc2\x9b"
                                                      "Gold \xc3\xa9t\xc3\xa9 Div 1,14/12/2026\r\n" +
                                                      "Tennis\x1b]0;pwned\x07,1,x,14/12/2026\r\n" +
                                                      "Hoops,9\x1b[1m,x,14/12/2026\r\n" + "Rumble,900,x,\x1b[31m\r\n");
  const ProcessResult run = history(scratch, {"summary", pathText(folder)});
  EXPECT_EQ(run.exitCode, 0);
  for (const std::string& output : {run.out, run.err}) {
    for (char c : output) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 || c == '\n') << "control byte " << int(byte) << " in:\n" << output;
    }
    // The loop above cannot see this one: in UTF-8 the control U+009B is the two bytes C2 9B, and
    // both are above 0x20.
    EXPECT_EQ(output.find("\xc2\x9b"), std::string::npos) << "a C1 control";
  }
  EXPECT_NE(run.out.find("Gold\\x1b[2J I\xef\xbf\xbd Div 1"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("unknown mode \"Tennis\\x1b]0;pwned\\x07\""), std::string::npos) << run.err;
  // Aligned by characters: "été" is three characters in five bytes.
  auto peaksColumn = [&](const std::string& mode) {
    const std::size_t line = run.out.find("\n" + mode + " ") + 1;
    const std::string before = run.out.substr(line, run.out.find("  1  ", line) - line);
    return std::count_if(before.begin(), before.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  EXPECT_EQ(peaksColumn("Duel"), peaksColumn("Doubles")) << run.out;
}

#if !defined(_WIN32)
// A folder the player may read but not write (as an unprivileged user): the report goes to the
// temporary folder, and the tool says so.
TEST(HistoryProgram, AFolderThatCannotTakeTheReportSendsItToTheTemporaryFolder) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const fs::path temporary = scratch.path() / "tmp";
  fs::create_directory(temporary);
  // The program runs as another user below, so the scratch folder has to let others pass through
  // it; without that even the read-only folders inside would be out of reach.
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(temporary, fs::perms::all);
  for (const fs::path& folder : {data, expected::dataFolder(data)}) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }
  // Permission bits do not hold back root, so the program is run as an unprivileged user and
  // group. Changing to them takes privileges itself, so the test has to run with those.
  const ProcessResult run = runProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                                        "TMPDIR=" + pathText(temporary), HIGHWATER_HISTORY, "report", pathText(data)},
                                       scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "highwater-history: cannot write " + pathText(data / "HighWater-report.html") +
                         ": Permission denied\nhighwater-history: wrote it to the temporary folder instead\n");
  EXPECT_EQ(run.out, "Report written to " + pathText(temporary / "HighWater-report.html") + "\n");
  EXPECT_TRUE(fs::is_regular_file(temporary / "HighWater-report.html"));
  // Gives the owner the right to write again, since files in a folder that cannot be written to
  // cannot be deleted by an ordinary user.
  for (const fs::path& folder : {data, expected::dataFolder(data)}) fs::permissions(folder, fs::perms::owner_all);
}

// On a terminal with a display, a folder alone opens the report: in a browser started on its own
// and never waited for, and not at all with HIGHWATER_NO_OPEN=1. A stand-in for xdg-open notes
// when it starts and when it ends.
TEST(HistoryProgram, TheBrowserIsStartedOnItsOwnAndNeverWaitedFor) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const fs::path bin = scratch.path() / "bin";
  fs::create_directory(bin);
  const fs::path notes = scratch.path() / "opener.txt";
  // The two notes are ten seconds apart. A program that waited for its browser would return only
  // after "ended" was written, and the comparison below would find that line.
  writeBytes(bin / "xdg-open", "#!/bin/sh\necho \"started $1\" >>\"" + pathText(notes) +
                                   "\"\nsleep 10\necho ended >>\"" + pathText(notes) + "\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  for (const char* noOpen : {"0", "1"}) {
    // Each round starts without notes, so what the first round's opener wrote is not taken for the
    // second's.
    fs::remove(notes);
    // `script` gives the program a terminal, as a person running it has.
    const std::string command = "PATH=\"" + pathText(bin) + ":$PATH\" DISPLAY=:99 HIGHWATER_NO_OPEN=" + noOpen + " \"" +
                                HIGHWATER_HISTORY + "\" \"" + pathText(data) + "\"";
    const ProcessResult run = runProcess({"script", "-qec", command, "/dev/null"}, scratch.path());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The opener runs on its own, so it may not have started yet when the program has ended.
    for (int wait = 0; wait < 50 && std::string(noOpen) == "0" && readBytes(notes).empty(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string opened = readBytes(notes);
    if (std::string(noOpen) == "1") {
      EXPECT_EQ(opened, "") << "HIGHWATER_NO_OPEN=1 opens nothing";
    } else {
      EXPECT_EQ(opened, "started " + pathText(data / "HighWater-report.html") + "\n") << "started, and not waited for";
    }
  }
}

// A folder dropped on the program, or its history, and a person at the keyboard: a lost peak is
// offered back, and "y" brings it back. `script` gives the program a terminal and types the answer.
TEST(HistoryProgram, AFolderAloneOffersToRestoreALostPeak) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const std::string question =
      "Restore the lost peak now (Doubles back to 1216)? Close the game first, then type y and press Enter: ";
  struct Case {
    std::string answer;
    fs::path given;
    std::string said;
    std::string stored;
  };
  const Case cases[] = {
      {"n\n", data, "Nothing restored.\r\n", "1100"},
      {"\n", expected::historyFile(data), "Nothing restored.\r\n", "1100"},
      {"y\n", expected::historyFile(data), "Doubles (doublesMMR.txt): 1100 -> 1216\r\n", "1216"},
  };
  for (const Case& c : cases) {
    fs::remove(data / "HighWater-report.html");
    fs::remove(expected::dataFolder(data) / "HighWater-report.html");
    writeBytes(scratch.path() / "answer.txt", c.answer);
    const std::string command =
        "HIGHWATER_NO_OPEN=1 \"" + std::string(HIGHWATER_HISTORY) + "\" \"" + pathText(c.given) + "\"";
    const ProcessResult run =
        runProcess({"script", "-qec", command, "/dev/null"}, scratch.path(), scratch.path() / "answer.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t asked = run.out.find(question);
    EXPECT_NE(asked, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.said, asked), std::string::npos) << run.out;
    EXPECT_EQ(readBytes(expected::valueFile(data, "doublesMMR")), c.stored) << c.answer;
    // The history given for its folder: the report goes where the folder's would.
    const fs::path report = (c.given == data ? data : expected::dataFolder(data)) / "HighWater-report.html";
    EXPECT_TRUE(fs::is_regular_file(report)) << pathText(report);
  }
  // The players' README shows the question and the answer as they are.
  const std::string readme = documentProse("packaging/README.txt");
  EXPECT_NE(readme.find(question.substr(0, question.size() - 1)), std::string::npos);
  EXPECT_NE(readme.find("(\"Doubles (doublesMMR.txt): 1100 -> 1216\")"), std::string::npos);
  // Nothing lost, nothing asked.
  const ProcessResult again = runProcess(
      {"script", "-qec", "HIGHWATER_NO_OPEN=1 \"" + std::string(HIGHWATER_HISTORY) + "\" \"" + pathText(data) + "\"",
       "/dev/null"},
      scratch.path(), scratch.path() / "answer.txt");
  EXPECT_EQ(again.out.find("Restore"), std::string::npos) << again.out;
}

// A folder named like a command is taken for the command; the answer says how to name it.
TEST(HistoryProgram, AFolderNamedLikeACommandGetsAClearAnswer) {
  TempDir scratch;
  fs::create_directory(scratch.path() / "report");
  // Run from inside the scratch folder, so that the word "report" could mean either the command or
  // the folder. The hint in the answer, ./report, can only mean the folder.
  const ProcessResult run =
      runProcess({"env", "-C", pathText(scratch.path()), HIGHWATER_HISTORY, "report"}, scratch.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "highwater-history: FOLDER is required\nhighwater-history: for the folder named report, write ./report\n"
            "Run highwater-history --help for how to use it.\n");
}

TEST(HistoryProgram, AnOutputThatCannotBeWrittenExitsWithOne) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  // /dev/full takes the opening but fails each write as a full disk would. The paths are passed as
  // $0 and $1, so the shell does not split or expand them, and exec puts the program in the
  // shell's place, so the exit code is its own.
  const ProcessResult run = runProcess(
      {"sh", "-c", "exec \"$0\" summary \"$1\" >/dev/full", HIGHWATER_HISTORY, pathText(data)}, scratch.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "highwater-history: cannot write the output: No space left on device\n");
  EXPECT_NE(documentProse("README.md").find("an output that cannot be written (exit 1)"), std::string::npos);
}
#endif

// A long history stays a page a phone can open: one path per mode, markers thinned.
TEST(HistoryProgram, TenThousandRowsMakeASmallChart) {
  TempDir scratch;
  const fs::path folder = expected::dataFolder(scratch.path());
  fs::create_directory(folder);
  std::string history = expected::kHeaderLine;
  for (int row = 0; row < 10000; ++row) {
    const expected::Mode& mode = expected::kModes[row % 7];
    // Thirty rows share a day, so the day runs from 1 to 334. With months counted as 28 days, a
    // year is 336 of them, and the dates go from 2025-01-02 to 2025-12-27 without ever naming a
    // day that a month lacks.
    const int day = 1 + row / 30;  // about a year
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2025 + day / 336, 1 + day % 336 / 28, 1 + day % 28);
    // The modes take turns and row / 7 grows once a round, so each mode climbs by one with every
    // row of its own, from 600 up to 2028 at most. Every row is thus a new peak.
    history +=
        std::string(mode.historyName) + "," + std::to_string(600 + row / 7) + ",Diamond II Div 3," + date + "\r\n";
  }
  writeBytes(folder / "HighWater.csv", history);
  const fs::path page = scratch.path() / "page.html";
  ASSERT_EQ(::history(scratch, {"report", pathText(folder), "-o", pathText(page)}).exitCode, 0);
  const std::string html = readBytes(page);
  const std::size_t start = html.find("<svg class=\"chart\"");
  // Only the chart is counted, from its opening tag to the first closing one after it; the page's
  // tables are left to the size limit below.
  const std::string chart = html.substr(start, html.find("</svg>", start) - start);
  // Closing tags count as well, so this allows fewer than a thousand elements for ten thousand
  // rows: a marker for each row would go far over it.
  EXPECT_LE(std::count(chart.begin(), chart.end(), '<'), 1000) << "SVG elements";
  EXPECT_LE(html.size(), 1000000u);
}

#if !defined(_WIN32)
// The report as a person sees it: rendered by a real browser, every mode's colour on the page.
TEST(HistoryProgram, TheReportRendersInABrowser) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const fs::path page = scratch.path() / "report.html";
  ASSERT_EQ(history(scratch, {"report", pathText(data), "-o", pathText(page)}).exitCode, 0);
  const fs::path png = scratch.path() / "report.png";
  // The browser gets a profile folder in the scratch folder, so no earlier settings or cache play
  // a part, and its own network traffic is turned off. The window size is fixed because it decides
  // how the page is laid out and what the picture shows.
  const ProcessResult browser =
      runProcess({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--user-data-dir=" + pathText(scratch.path() / "profile"), "--hide-scrollbars",
                  "--window-size=1100,1000", "--screenshot=" + pathText(png), "file://" + pathText(page)},
                 scratch.path());
  ASSERT_EQ(browser.exitCode, 0) << browser.err;
  const PngPicture picture = readPng(png);
  ASSERT_EQ(picture.failure, "");
  const std::set<uint32_t>& colours = picture.colours;
  EXPECT_GT(colours.size(), 50u) << "text, lines and markers, not a blank page";
  const std::pair<const char*, uint32_t> modes[] = {
      {"Duel", 0x2166ac},     {"Doubles", 0xb35806}, {"Standard", 0xc2263a}, {"Rumble", 0x2e7d32},
      {"Dropshot", 0x7b3fa0}, {"SnowDay", 0x00727d}, {"Hoops", 0x806400}};
  // The exact colour has to occur in the picture. Pixels blended at the edge of a line do not
  // count, so each mode needs at least one that is fully its colour.
  for (const auto& [mode, colour] : modes) EXPECT_TRUE(colours.count(colour)) << mode << " is not drawn";
}

// The report as people with other screens and means read it: light and dark, desktop and phone,
// checked in Chromium by axe, and for contrast, text size, sideways scrolling, notes off the
// screen, dates under the chart and dates broken over two lines. Of the fixture season, and of 16
// months with a lost peak, a missing value file and one edited by hand.
TEST(HistoryProgram, TheReportIsReadableByEveryone) {
  TempDir scratch;
  const fs::path season = scratch.path() / "season.html";
  ASSERT_EQ(history(scratch, {"report", pathText(seasonIn(scratch)), "-o", pathText(season)}).exitCode, 0);
  const fs::path folder = folderWithRows(scratch, historyOver(486, 420));
  writeBytes(folder / "duelMMR.txt", "1000");      // its best is 1113: a lost peak
  writeBytes(folder / "standardMMR.txt", "1200");  // its best is 1115: edited by hand
  // doublesMMR.txt is missing
  const std::pair<const char*, const char*> agreeing[] = {
      {"rumbleMMR", "1116"}, {"dropshotMMR", "1117"}, {"snowdayMMR", "1118"}, {"hoopsMMR", "1119"}};
  for (const auto& [name, best] : agreeing) writeBytes(folder / (std::string(name) + ".txt"), best);
  const fs::path months = scratch.path() / "sixteen-months.html";
  ASSERT_EQ(history(scratch, {"report", pathText(folder), "-o", pathText(months)}).exitCode, 0);
  const ProcessResult check = runProcess({"node", REPORT_CHECK, pathText(season), pathText(months)}, scratch.path());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err
                               << "(its npm packages come with scripts/test: npm ci --prefix tests/history/browser)";
  const std::vector<std::string> views = splitLines(check.out, "\n");
  EXPECT_EQ(std::count_if(views.begin(), views.end(),
                          [](const std::string& view) { return view.starts_with("season.html "); }),
            4)
      << check.out;
  EXPECT_EQ(std::count_if(views.begin(), views.end(),
                          [](const std::string& view) {
                            return view.starts_with("sixteen-months.html ") &&
                                   view.find("; 3 of 3 notes on the screen;") != std::string::npos;
                          }),
            4)
      << check.out;
}
#endif

// Under the chart, three to six dates at any span, in order: days or weeks for a short history,
// months, quarters or half years up to a few years, years beyond.
TEST(HistoryProgram, TheChartHasThreeToSixDatesAtAnySpan) {
  struct Case {
    int days;
    std::vector<std::string> dates;  // empty: any three to six
  };
  const Case cases[] = {
      {0, {"27 Feb", "1 Mar", "3 Mar", "5 Mar"}},
      {8, {}},
      {60, {}},
      {120, {}},
      {486, {"Apr 2025", "Jul 2025", "Oct 2025", "Jan 2026", "Apr 2026", "Jul 2026"}},
      {730, {"Jul 2025", "Jan 2026", "Jul 2026", "Jan 2027"}},
      {1900, {"2025", "2026", "2027", "2028", "2029", "2030"}},
      {9000, {}},
  };
  for (const Case& c : cases) {
    TempDir scratch;
    const fs::path folder = folderWithRows(scratch, historyOver(c.days, 2));
    const fs::path page = scratch.path() / "page.html";
    ASSERT_EQ(::history(scratch, {"report", pathText(folder), "-o", pathText(page)}).exitCode, 0);
    const std::string html = readBytes(page);
    std::vector<std::string> dates;
    std::vector<double> places;
    const std::regex tick(R"re(<text class="axis date" x="([0-9.]+)"[^>]*>([^<]*)</text>)re");
    for (auto match = std::sregex_iterator(html.begin(), html.end(), tick); match != std::sregex_iterator(); ++match) {
      places.push_back(std::stod((*match)[1]));
      dates.push_back((*match)[2]);
    }
    EXPECT_GE(dates.size(), 3u) << c.days << " days";
    EXPECT_LE(dates.size(), 6u) << c.days << " days";
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << c.days << " days";
    EXPECT_EQ(std::set<std::string>(dates.begin(), dates.end()).size(), dates.size()) << c.days << " days";
    if (!c.dates.empty()) {
      EXPECT_EQ(dates, c.dates) << c.days << " days";
    }
  }
}
}  // namespace
