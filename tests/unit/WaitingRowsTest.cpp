// Rows that cannot be appended to the history wait on the disk, in a file of the process beside
// it, and land at the first chance, in order and once, whatever stopped the run that wrote them.
#include <gtest/gtest.h>

#include "PluginHarness.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using expected::kHeaderLine;

const std::string kDuelRow = "Duel,1500,Champion I Div 2,05/03/2021\r\n";
const std::string kHoopsRow = "Hoops,900, Grand Champion III Div 1,05/03/2021\r\n";
const std::string kNewRow = "Doubles,1600,Champion I Div 2,05/03/2021\r\n";

unsigned long ownProcess() {
#if defined(_WIN32)
  return static_cast<unsigned long>(_getpid());
#else
  return static_cast<unsigned long>(getpid());
#endif
}
constexpr unsigned long kGone = 2147483647;  // no process has this number

class WaitingRows : public ::testing::Test {
 protected:
  WaitingRows() {
    h.registerVariables();
    fs::create_directory(h.folder());
    for (const char* name : expected::kRowOrder) writeBytes(h.valueFile(name), "0");
    writeBytes(h.historyFile(), kHeaderLine);
  }

  fs::path waitingFile(unsigned long writer) const {
    return h.folder() / ("HighWater-waiting." + std::to_string(writer) + ".csv");
  }
  // Another program holds the history: a folder in its place, which no append can open; the
  // history itself is kept aside.
  void holdHistory() {
    fs::rename(h.historyFile(), h.folder() / "HighWater.csv.aside");
    fs::create_directory(h.historyFile());
  }
  void letGo(const std::string& history) {
    fs::remove(h.historyFile());
    writeBytes(h.historyFile(), history);
  }
  void start() {
    h.plugin->loadOrCreateFiles();
    log = h.newLog();
  }

  PluginHarness h;
  std::vector<std::string> log;
};

TEST_F(WaitingRows, WaitOnTheDiskThroughTheEndAndLandOnceAtTheNextStart) {
  start();
  holdHistory();
  h.plugin->appendHistoryRow("Duel", 1500.0f, {16, 1, 20});
  h.plugin->appendHistoryRow("Hoops", 900.0f, {21, 0, 20});
  EXPECT_EQ(h.newLog(), std::vector<std::string>(2, "Failed to update HighWater.csv"));
  EXPECT_EQ(readBytes(waitingFile(ownProcess())), kDuelRow + kHoopsRow) << "the history's own row form";

  h.restart();  // unloaded while still held
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"});
  EXPECT_EQ(readBytes(waitingFile(ownProcess())), kDuelRow + kHoopsRow);

  letGo(kHeaderLine);
  for (int run = 0; run < 2; ++run) {
    start();
    EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + kDuelRow + kHoopsRow) << "run " << run;
    EXPECT_EQ(log.size(), expected::kLoadPassLines) << "no line more than a plain start-up";
    EXPECT_FALSE(fs::exists(waitingFile(ownProcess())));
    h.restart();
  }
}

// A run that stopped (a kill, a crash, a power cut) while landing its rows, or after they landed
// but before its waiting file went: the next start-up lands each row once, every line whole.
TEST_F(WaitingRows, ARunThatStoppedWhileLandingThemLeavesEachRowOnce) {
  const std::pair<const char*, std::string> histories[] = {
      {"none landed", kHeaderLine},
      {"all landed", kHeaderLine + kDuelRow + kHoopsRow},
      {"the first landed, the next torn", kHeaderLine + kDuelRow + kHoopsRow.substr(0, 9)},
      {"the first torn", kHeaderLine + kDuelRow.substr(0, 20)},
  };
  for (const auto& [what, history] : histories) {
    writeBytes(h.historyFile(), history);
    writeBytes(waitingFile(kGone), kDuelRow + kHoopsRow);
    start();
    EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + kDuelRow + kHoopsRow) << what;
    EXPECT_FALSE(fs::exists(waitingFile(kGone))) << what;
    EXPECT_EQ(log.size(), expected::kLoadPassLines) << what;
    h.restart();
  }
}

TEST_F(WaitingRows, RowsThatStillCannotLandGoBeforeAnyNewerOne) {
  writeBytes(waitingFile(kGone), kDuelRow);
  holdHistory();
  start();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Failed to update HighWater.csv"), 1);
  EXPECT_EQ(readBytes(waitingFile(kGone)), kDuelRow) << "kept for as many runs as it takes";

  letGo(kHeaderLine);
  h.plugin->appendHistoryRow("Doubles", 1600.0f, {16, 1, 20});
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + kDuelRow + kNewRow);
  EXPECT_FALSE(fs::exists(waitingFile(kGone)));
  EXPECT_TRUE(h.newLog().empty());
}

#if !defined(_WIN32)
// Two hosts on one folder: the rows of one still running are its own to land. (A host of an
// earlier version holds no mark; it runs since before its file was last written.)
TEST_F(WaitingRows, ARunningHostsRowsAreLeftToIt) {
  const unsigned long running = static_cast<unsigned long>(getppid());
  writeBytes(waitingFile(running), kDuelRow);
  start();
  h.plugin->appendHistoryRow("Doubles", 1600.0f, {16, 1, 20});
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + kNewRow);
  EXPECT_EQ(readBytes(waitingFile(running)), kDuelRow);
}

// A run killed with its rows waiting, whose number the system has since handed to another
// program, one that started after the file was last written: the rows are a gone run's, and land.
TEST_F(WaitingRows, AKilledRunsRowsLandThoughItsNumberNowNamesAnotherProgram) {
  int letGoOf[2];
  ASSERT_EQ(pipe(letGoOf), 0);
  const pid_t other = fork();
  ASSERT_NE(other, -1);
  if (other == 0) {
    close(letGoOf[1]);
    char ignored = 0;
    (void)!read(letGoOf[0], &ignored, 1);
    _exit(0);
  }
  close(letGoOf[0]);
  const fs::path file = waitingFile(static_cast<unsigned long>(other));
  writeBytes(file, kDuelRow);
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
  start();
  close(letGoOf[1]);
  waitpid(other, nullptr, 0);
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + kDuelRow);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(log.size(), expected::kLoadPassLines);
}
#endif

}  // namespace
