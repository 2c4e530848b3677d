// highwater-history run as a person runs it: a folder, a command, its output and exit code.
#include <gtest/gtest.h>

#include <set>

#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"

#if !defined(_WIN32)
#include <stb/stb_image.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

ProcessResult history(const TempDir& scratch, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), HIGHWATER_HISTORY);
  return runProcess(arguments, scratch.path());
}

// A host data path holding a copy of the fixture season, whose doubles value file lost its peak.
fs::path seasonIn(const TempDir& scratch) {
  const fs::path data = scratch.path() / "data";
  fs::create_directories(data / "HighWater");
  fs::copy(fs::path(HISTORY_FIXTURE) / "HighWater", data / "HighWater");
  return data;
}

TEST(HistoryProgram, SummaryOfTheDataPathOrItsFolder) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const ProcessResult fromDataPath = history(scratch, {"summary", text(data)});
  const ProcessResult fromFolder = history(scratch, {"summary", text(data / "HighWater")});
  EXPECT_EQ(fromDataPath.exitCode, 0) << fromDataPath.err;
  EXPECT_EQ(fromFolder.out, fromDataPath.out);
  EXPECT_TRUE(fromDataPath.out.starts_with("Mode      Stored  Best in history  Date        Rank")) << fromDataPath.out;
  EXPECT_NE(fromDataPath.out.find("Doubles   1100    1216             21/05/2026  Champion I Div 3   8      lost peak: "
                                  "restore brings back 1216\n"),
            std::string::npos)
      << fromDataPath.out;
  EXPECT_EQ(fromDataPath.err, "");
}

TEST(HistoryProgram, TheReportIsOnePageThatFetchesNothing) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  // A row whose text would be markup, if the page took it as such.
  writeBytes(data / "HighWater" / "HighWater.csv", readBytes(data / "HighWater" / "HighWater.csv") +
                                                       "Hoops,1100,<script>alert(1)</script>,01/06/2026\r\n" +
                                                       "Hoops,1101,Gold I Div 1,\r\n");
  const fs::path page = scratch.path() / "page.html";
  const ProcessResult run = history(scratch, {"report", text(data), "-o", text(page)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Report written to " + text(page) + "\n");
  const std::string html = readBytes(page);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos) << "no script, least of all one from the history";
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  for (const char* fetch : {"http:", "https:", "src=", "@import", "url("}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(html.find("<title>Duel,813,Platinum I Div 1,24/09/2025</title>"), std::string::npos) << "a tooltip per row";
  EXPECT_NE(html.find("<li>line 47: Hoops,1101,Gold I Div 1,</li>"), std::string::npos) << "undated rows are listed";
  EXPECT_NE(html.find("prefers-color-scheme: dark"), std::string::npos);

  // The default place is the folder named.
  const ProcessResult byDefault = history(scratch, {"report", text(data)});
  EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
  EXPECT_TRUE(fs::is_regular_file(data / "HighWater-report.html"));
}

TEST(HistoryProgram, AReportWithoutRowsSaysSo) {
  TempDir scratch;
  fs::create_directories(scratch.path() / "data" / "HighWater");
  writeBytes(scratch.path() / "data" / "HighWater" / "HighWater.csv", expected::kHeaderLine);
  const ProcessResult run = history(scratch, {"report", text(scratch.path() / "data")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string html = readBytes(scratch.path() / "data" / "HighWater-report.html");
  EXPECT_NE(html.find("No peaks recorded yet"), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
}

TEST(HistoryProgram, RestoreRaisesWhatIsLowOrMissingAndNothingElse) {
  TempDir scratch;
  const fs::path folder = scratch.path() / "HighWater";
  fs::create_directory(folder);
  writeBytes(folder / "HighWater.csv",
             expected::kHeaderLine +
                 "Duel,1202,Champion I Div 1,01/12/2026\r\nDoubles,1300,Champion I Div 1,01/12/2026\r\n"
                 "Standard,1400,Champion I Div 1,01/12/2026\r\nRumble,900,Gold I Div 1,01/12/2026\r\n");
  writeBytes(folder / "duelMMR.txt", "1100");      // low
  writeBytes(folder / "standardMMR.txt", "1500");  // high: edited by hand, kept
  fs::create_directory(folder / "rumbleMMR.txt");  // cannot be read: left alone
  writeBytes(folder / "rumbleMMR.txt" / "inside", "kept");
  // doublesMMR.txt is missing

  const ProcessResult dry = history(scratch, {"restore", text(folder), "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "duelMMR.txt: 1100 -> 1202 (would restore; nothing written)\n"
            "doublesMMR.txt: missing -> 1300 (would restore; nothing written)\n"
            "rumbleMMR.txt: cannot be read; left as it is\n");
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1100");
  EXPECT_FALSE(fs::exists(folder / "doublesMMR.txt"));

  const ProcessResult run = history(scratch, {"restore", text(folder)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "duelMMR.txt: 1100 -> 1202\n"
            "doublesMMR.txt: missing -> 1300\n"
            "rumbleMMR.txt: cannot be read; left as it is\n");
  EXPECT_EQ(readBytes(folder / "duelMMR.txt"), "1202");
  EXPECT_EQ(readBytes(folder / "doublesMMR.txt"), "1300");
  EXPECT_EQ(readBytes(folder / "standardMMR.txt"), "1500");
  EXPECT_EQ(readBytes(folder / "rumbleMMR.txt" / "inside"), "kept");

  const ProcessResult again = history(scratch, {"restore", text(folder)});
  EXPECT_EQ(again.out,
            "rumbleMMR.txt: cannot be read; left as it is\n"
            "Every value file holds at least the history's best; nothing to restore.\n");
}

TEST(HistoryProgram, AFolderAloneGivesTheSummaryAndTheReport) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  // Output to a file: no one is there to look, so nothing is opened.
  const ProcessResult run = history(scratch, {text(data)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("Mode ")) << run.out;
  EXPECT_TRUE(run.out.ends_with("Report written to " + text(data / "HighWater-report.html") + "\n")) << run.out;
  EXPECT_TRUE(fs::is_regular_file(data / "HighWater-report.html"));
  EXPECT_EQ(history(scratch, {"--no-open", text(data)}).exitCode, 0);
}

TEST(HistoryProgram, WhatItCannotUseIsAClearErrorWithTwo) {
  TempDir scratch;
  fs::create_directory(scratch.path() / "empty");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"summary", text(scratch.path() / "missing")},
       "highwater-history: no folder " + text(scratch.path() / "missing")},
      {{"restore", text(scratch.path() / "empty")},
       "highwater-history: " + text(scratch.path() / "empty") + " holds none of HighWater's files"},
      {{"summary"}, "FOLDER is required"},
      {{"chart", "x", "y"}, "The following argument"},
      {{}, "Usage: highwater-history"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = history(scratch, c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

#if !defined(_WIN32)
// The report as a person sees it: rendered by a real browser, every mode's colour on the page.
TEST(HistoryProgram, TheReportRendersInABrowser) {
  TempDir scratch;
  const fs::path data = seasonIn(scratch);
  const fs::path page = scratch.path() / "report.html";
  ASSERT_EQ(history(scratch, {"report", text(data), "-o", text(page)}).exitCode, 0);
  const fs::path png = scratch.path() / "report.png";
  const ProcessResult browser =
      runProcess({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--user-data-dir=" + text(scratch.path() / "profile"), "--hide-scrollbars", "--window-size=1100,1000",
                  "--screenshot=" + text(png), "file://" + text(page)},
                 scratch.path());
  ASSERT_EQ(browser.exitCode, 0) << browser.err;
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  std::set<uint32_t> colours;
  for (int i = 0; i < width * height; ++i) {
    colours.insert(uint32_t{pixels[i * 3]} << 16 | uint32_t{pixels[i * 3 + 1]} << 8 | pixels[i * 3 + 2]);
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 50u) << "text, lines and markers, not a blank page";
  const std::pair<const char*, uint32_t> modes[] = {
      {"Duel", 0x4e79a7},     {"Doubles", 0xf28e2b}, {"Standard", 0xe15759}, {"Rumble", 0x59a14f},
      {"Dropshot", 0xb07aa1}, {"SnowDay", 0x17becf}, {"Hoops", 0xd4a017}};
  for (const auto& [mode, colour] : modes) EXPECT_TRUE(colours.count(colour)) << mode << " is not drawn";
}
#endif

}  // namespace
