// A history as the spreadsheets players use save it (tests/fixtures/spreadsheets, made by the
// script beside them with LibreOffice Calc and Gnumeric): read to the same peaks, ranks and dates
// as the history the plug-in wrote, then appended to by the plug-in, and read alike again.
#include <gtest/gtest.h>

#include "Expected.h"
#include "Process.h"
#include "Summary.h"
#include "TestFiles.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

struct Reading {
  std::vector<std::string> rows;   // "historyName rating rank date"
  std::vector<std::string> notes;  // "line: why"
};

Reading readFile(const fs::path& path) {
  Reading reading;
  readHistoryFile(
      path,
      [&](const ReadRow& row) {
        reading.rows.push_back(std::string(row.mode->historyName) + " " + std::to_string(row.rating) + " " +
                               std::string(row.rank) + " " + (row.date ? row.date->text() : "no date"));
      },
      [&](int line, const std::string& why) { reading.notes.push_back(std::to_string(line) + ": " + why); });
  return reading;
}

struct Saved {
  const char* file;
  std::vector<std::string> notes;  // what the reader must say, and nothing else
};

const std::string kMonthFirst = "dates read month first, as a spreadsheet saved them (";

const Saved kSaves[] = {
    {"calc-en_US-shown.csv", {"2: " + kMonthFirst + "\"09/13/26\" on line 4 is no date day first): lines 2-11"}},
    {"calc-en_US-raw.csv", {"2: " + kMonthFirst + "\"09/13/2026\" on line 4 is no date day first): lines 2-11"}},
    {"calc-en_GB-shown.csv", {}},
    {"calc-en_GB-raw.csv", {}},
    {"calc-de_DE-shown.csv", {}},
    {"calc-de_DE-raw.csv", {}},
    {"calc-fr_FR-shown.csv", {}},
    {"calc-fr_FR-raw.csv", {}},
    {"calc-unicode-text.txt", {}},
    {"calc-quoted.csv", {}},
    {"calc-notes-column.csv", {}},
    {"calc-note-row.csv", {"5: unknown mode \"Season 2 starts here\"; skipped"}},
    {"calc-via-xlsx.csv", {}},
    {"ssconvert.csv", {}},
};

TEST(SpreadsheetSaves, ReadAsTheHistoryThePlugInWroteAndTakeItsNextRow) {
  const fs::path fixtures = pathFromText(SPREADSHEET_FIXTURES);
  const Reading original = readFile(fixtures / "original.csv");
  ASSERT_EQ(original.rows.size(), 10u);
  ASSERT_EQ(original.notes, std::vector<std::string>{});
  for (const Saved& saved : kSaves) {
    const Reading reading = readFile(fixtures / saved.file);
    EXPECT_EQ(reading.rows, original.rows) << saved.file;
    EXPECT_EQ(reading.notes, saved.notes) << saved.file;

    // A new peak, appended by the plug-in in a session of corvanhost.
    TempDir scratch;
    fs::create_directories(expected::dataFolder(scratch.path()));
    fs::copy_file(fixtures / saved.file, expected::historyFile(scratch.path()));
    writeBytes(scratch.path() / "session.txt",
               "load\nonline on\nplaylist 10\nrank 10 16 0 20\nrating 10 2000\nevent matchend\nunload\n");
    const ProcessResult run = runProcess(
        {CORVANHOST, "--data", pathText(scratch.path()), pathText(scratch.path() / "session.txt")}, scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Failed"), std::string::npos) << run.out;
    const Reading appended = readFile(expected::historyFile(scratch.path()));
    std::vector<std::string> rows = original.rows;
    rows.push_back("Duel 2000 Champion I Div 1 " + localDate("%Y-%m-%d"));
    EXPECT_EQ(appended.rows, rows) << saved.file;
    EXPECT_EQ(appended.notes, saved.notes) << saved.file;

    // The summary shows every peak with its date and names only what truly could not be read.
    const ProcessResult summary = runProcess({HIGHWATER_HISTORY, "summary", pathText(scratch.path())}, scratch.path());
    EXPECT_EQ(summary.exitCode, 0) << summary.err;
    EXPECT_EQ(summary.out.find("no date"), std::string::npos) << saved.file << "\n" << summary.out;
    std::string err;
    for (const std::string& note : saved.notes) {
      err += "highwater-history: HighWater.csv line " + note.substr(0, note.find(':')) + note.substr(note.find(':')) +
             "\n";
    }
    EXPECT_EQ(summary.err, err) << saved.file;
  }
}

}  // namespace
