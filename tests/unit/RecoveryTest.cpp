// What the plug-in does when its files let it down: a stored peak it could not read is never
// beaten by a lower rating, a peak it could not write is written again, and no file is ever left
// empty, half written or waited on.
#include <gtest/gtest.h>

#include "Documents.h"
#include "PluginHarness.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

using expected::kHeaderLine;
const std::string& kMatchEnded = expected::kMatchEndedEvent;

// A later run: the duel peak 1202 stored, the other modes empty, the history with its header.
struct DuelScene {
  DuelScene() {
    h.registerVariables();
    fs::create_directory(h.folder());
    for (const char* name : expected::kRowOrder) writeBytes(h.valueFile(name), "0");
    writeBytes(h.valueFile("duelMMR"), "1202");
    writeBytes(h.historyFile(), kHeaderLine);
  }

  // The duel value file exists but cannot be read: a folder stands in its place.
  void duelFileUnreadable() {
    fs::remove(h.valueFile("duelMMR"));
    fs::create_directory(h.valueFile("duelMMR"));
  }

  void duelMatch(float rating) {
    h.playing(10, rating, 20, 16, 0);
    h.plugin->onGameEvent(kMatchEnded);
  }

  std::string rows() { return readBytes(h.historyFile()).substr(kHeaderLine.size()); }

  PluginHarness h;
};

class Recovery : public ::testing::Test, protected DuelScene {};

TEST_F(Recovery, AnUnreadPeakIsReadAgainBeforeAnyCheckCounts) {
  struct Case {
    const char* what;
    void (*between)(DuelScene&);  // what changes between start-up and the first check
    float variable;               // the duel variable after a check at 1100
    std::string file;             // the duel value file after it
    bool recorded;                // whether 1100 became a peak
  };
  const Case cases[] = {
      {"readable again",
       [](DuelScene& r) {
         fs::remove(r.h.valueFile("duelMMR"));
         writeBytes(r.h.valueFile("duelMMR"), "1202");
       },
       1202.0f, "1202", false},
      {"gone meanwhile", [](DuelScene& r) { fs::remove(r.h.valueFile("duelMMR")); }, 1100.0f, "1100", true},
  };
  for (const Case& c : cases) {
    DuelScene r;
    r.duelFileUnreadable();
    r.h.plugin->loadOrCreateFiles();
    EXPECT_EQ(r.h.value("duelMMR"), 0.0f);
    r.h.newLog();
    c.between(r);
    r.duelMatch(1100.0f);
    EXPECT_TRUE(r.h.newLog().empty()) << c.what;
    EXPECT_EQ(r.h.value("duelMMR"), c.variable) << c.what;
    EXPECT_EQ(readBytes(r.h.valueFile("duelMMR")), c.file) << c.what;
    EXPECT_EQ(r.rows().starts_with("Duel,1100,"), c.recorded) << c.what;
    // Known from now on: a higher rating is a peak as usual.
    r.duelMatch(1300.0f);
    EXPECT_EQ(readBytes(r.h.valueFile("duelMMR")), "1300") << c.what;
    EXPECT_EQ(r.h.value("duelMMR"), 1300.0f) << c.what;
  }
}

TEST_F(Recovery, AStillUnreadablePeakRecordsNothing) {
  duelFileUnreadable();
  h.plugin->loadOrCreateFiles();
  h.newLog();
  duelMatch(1100.0f);
  duelMatch(5000.0f);
  EXPECT_EQ(h.newLog(),
            (std::vector<std::string>{"Failed to read MMR from: duelMMR.txt", "Failed to read MMR from: duelMMR.txt"}));
  EXPECT_NE(documentProse("docs/storage.md").find("(\"Failed to read MMR from: duelMMR.txt\")"), std::string::npos);
  EXPECT_EQ(h.value("duelMMR"), 0.0f);
  EXPECT_TRUE(fs::is_directory(h.valueFile("duelMMR")));
  EXPECT_EQ(rows(), "");
  // Other modes go on as usual.
  h.playing(11, 900.0f, 20);
  h.plugin->onGameEvent(kMatchEnded);
  EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), "900");
}

TEST_F(Recovery, AValueTypedByTheUserMakesTheModeKnown) {
  duelFileUnreadable();
  h.plugin->loadOrCreateFiles();
  fs::remove(h.valueFile("duelMMR"));
  // What the panel does on an edit.
  h.plugin->console->getCvar("duelMMR").setValue(1000);
  h.plugin->saveModeFile(1000.0f, "duelMMR");
  h.newLog();
  duelMatch(1100.0f);
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1100");
}

#if !defined(_WIN32)
TEST_F(Recovery, APeakThatCouldNotBeWrittenIsWrittenAtTheNextCheck) {
  h.plugin->loadOrCreateFiles();
  h.newLog();
  {
    DiskFull full;
    duelMatch(1500.0f);
  }
  EXPECT_EQ(h.newLog(),
            (std::vector<std::string>{"Failed to updated MMR in: duelMMR.txt", "Failed to update HighWater.csv"}));
  const std::string storage = documentProse("docs/storage.md");
  EXPECT_NE(storage.find("(\"Failed to updated MMR in: duelMMR.txt\")"), std::string::npos);
  EXPECT_NE(storage.find("(\"Failed to update HighWater.csv\")"), std::string::npos);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1202");
  EXPECT_EQ(h.value("duelMMR"), 1500.0f);

  // Still full at the next check, which is no new peak: tried again, and said so again.
  {
    DiskFull full;
    duelMatch(1400.0f);
  }
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: duelMMR.txt"});
  duelMatch(1400.0f);
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  EXPECT_EQ(rows(), "") << "a retry adds no row";

  // Once landed, nothing more is written.
  writeBytes(h.valueFile("duelMMR"), "1500 seen");
  duelMatch(1400.0f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500 seen");
}

TEST_F(Recovery, PeaksStillToBeWrittenAreWrittenAtUnload) {
  h.plugin->loadOrCreateFiles();
  {
    DiskFull full;
    duelMatch(1500.0f);
    h.playing(27, 700.0f, 20);
    h.plugin->onGameEvent(kMatchEnded);
  }
  h.newLog();
  h.plugin->onUnload();
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  EXPECT_EQ(readBytes(h.valueFile("hoopsMMR")), "700");
  EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), "0") << "only what was pending";
}

TEST_F(Recovery, WhatIsNoRegularFileIsNeverWaitedOn) {
  // Each would block a plain open or read forever, or feed it without end.
  const std::pair<const char*, void (*)(const fs::path&)> kinds[] = {
      {"FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"endless device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
  };
  for (const auto& [kind, make] : kinds) {
    DuelScene r;
    fs::remove(r.h.valueFile("duelMMR"));
    fs::remove(r.h.historyFile());
    make(r.h.valueFile("duelMMR"));
    make(r.h.historyFile());
    r.h.plugin->loadOrCreateFiles();
    const std::vector<std::string> log = r.h.newLog();
    EXPECT_EQ(
        expected::section(log, "Attempting to pull mmr from: duelMMR.txt", "Attempting"),
        (std::vector<std::string>{"Attempting to pull mmr from: duelMMR.txt", "Failed to read MMR from: duelMMR.txt"}))
        << kind;
    EXPECT_EQ(expected::section(log, "Failed to read HighWater.csv", "====="),
              std::vector<std::string>{"Failed to read HighWater.csv"})
        << kind;
    r.duelMatch(1100.0f);
    EXPECT_EQ(r.h.newLog(), std::vector<std::string>{"Failed to read MMR from: duelMMR.txt"}) << kind;
    // Appending a row to it fails at once as well.
    r.h.plugin->appendHistoryRow("Duel", 1100.0f, {16, 0, 20});
    EXPECT_EQ(r.h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"}) << kind;
  }
}

TEST_F(Recovery, StartUpClearsTemporaryFilesOfWritersThatAreGone) {
  const unsigned long gone = 2147483647;  // no process has this number
  const unsigned long self = static_cast<unsigned long>(getpid());
  const unsigned long running = static_cast<unsigned long>(getppid());
  const fs::path left[] = {temporaryFileOf(h.valueFile("duelMMR"), gone), temporaryFileOf(h.historyFile(), gone),
                           temporaryFileOf(h.valueFile("hoopsMMR"), self)};
  const fs::path kept[] = {temporaryFileOf(h.valueFile("duelMMR"), running),
                           temporaryFileOf(h.folder() / "notes.txt", gone), h.folder() / "duelMMR.txt.tmp"};
  for (const fs::path& path : left) writeBytes(path, "12");
  for (const fs::path& path : kept) writeBytes(path, "12");
  fs::create_directory(temporaryFileOf(h.valueFile("rumbleMMR"), gone));
  h.plugin->loadOrCreateFiles();
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(temporaryFileOf(h.valueFile("rumbleMMR"), gone))) << "only files are removed";
  EXPECT_EQ(h.newLog().size(), expected::kLoadPassLines) << "silently";
}
#endif

TEST_F(Recovery, AOneLineHistoryOfAnyLengthIsLoggedWhole) {
  const std::string line(16 << 20, 'x');
  writeBytes(h.historyFile(), line);
  h.plugin->loadOrCreateFiles();
  const std::vector<std::string> received = expected::section(h.newLog(), "Recieved: ", "=====");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0] == "Recieved: " + line) << "the whole line, " << received[0].size() << " characters";
}

}  // namespace
