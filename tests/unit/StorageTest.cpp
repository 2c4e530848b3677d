// Value files, history rows and the start-up load-or-create pass, in process.
#include <gtest/gtest.h>

#include <algorithm>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "PluginHarness.h"

namespace fs = std::filesystem;

namespace {

using expected::kHeaderLine;
using expected::kRowOrder;

// A data folder holding every file, as a later run finds it.
void writeAllFiles(PluginHarness& h, const std::string& history = kHeaderLine) {
  // create_directory makes one level only, so the folder's parent has to exist already; a folder
  // that is already there is left as it is.
  fs::create_directory(h.folder());
  // The number is raised before it is written, so the first name in kRowOrder gets 1100 and each
  // later one 100 more: duelMMR 1100, doublesMMR 1200, standardMMR 1300, up to hoopsMMR 1700.
  // Other tests below expect these numbers, so a change here or in the order of kRowOrder changes
  // them too.
  int value = 1000;
  for (const char* name : kRowOrder) writeBytes(h.valueFile(name), std::to_string(value += 100));
  writeBytes(h.historyFile(), history);
}

// ASCII text as a spreadsheet's "Unicode text" saves it: UTF-16, behind its byte-order mark when
// `mark`.
std::string utf16(const std::string& ascii, bool bigEndian, bool mark = true) {
  // Neither mark holds a NUL byte, so both survive the trip through a plain C string.
  std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  // The braces build a two-character string, NUL included; a literal holding the NUL would be cut
  // at it. The zero high byte is right for ASCII only: 'D' (0x44) becomes 00 44 in big-endian
  // order and 44 00 in little-endian.
  for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// Builds the whole log of a start that finds its data folder. The order is part of what is
// checked: all lines of the value files come before those of the history, between the START and
// END lines.
std::vector<std::string> loadPathLines(const std::vector<std::string>& perMode,
                                       const std::vector<std::string>& history) {
  std::vector<std::string> lines = {"HighWater directory found!", "===== Loading saved MMR START ====="};
  lines.insert(lines.end(), perMode.begin(), perMode.end());
  lines.insert(lines.end(), history.begin(), history.end());
  lines.push_back("===== Loading saved MMR END =====");
  return lines;
}

// --- saveModeFile -----------------------------------------------------------------------------

TEST(Storage, SaveModeFileWritesTheWholeNumberAndNothingElse) {
  PluginHarness h;
  fs::create_directory(h.folder());
  // The old content is longer than most of the texts written over it, so digits left behind by a
  // write that does not shorten the file would show in the comparison.
  writeBytes(h.valueFile("duelMMR"), "123456789");
  // The cases run one after another on the same file. The fraction is cut off toward zero, so -3.7
  // gives -3 and -0.4 gives 0 without a sign; 1e10 is beyond a 32-bit integer and stops at its
  // maximum.
  const std::pair<float, const char*> cases[] = {
      {987.6f, "987"}, {-3.7f, "-3"}, {0.4f, "0"}, {-0.4f, "0"}, {0.0f, "0"}, {1e10f, "2147483647"},
  };
  for (const auto& [value, text] : cases) {
    h.plugin->saveModeFile(value, "duelMMR");
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), text) << value;
  }
  EXPECT_TRUE(h.newLog().empty());
}

// Only start-up makes the data folder. A save that finds none must report the failure and not make
// the folder on its own, hence the check that it is still absent.
TEST(Storage, SaveModeFileWithoutTheDataFolderLogsAndCreatesNothing) {
  PluginHarness h;
  h.plugin->saveModeFile(1200.0f, "hoopsMMR");
  EXPECT_FALSE(fs::exists(h.folder()));
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: hoopsMMR.txt"});
}

#if !defined(_WIN32)
// The old peak must outlive a write that fails half-way, so the new number may not be written
// straight over the stored one.
TEST(Storage, SaveModeFileAFailedWriteIsLoggedAndKeepsTheStoredPeak) {
  PluginHarness h;
  fs::create_directory(h.folder());
  writeBytes(h.valueFile("rumbleMMR"), "1400");
  {
    // The simulated full disk lasts as long as this object. The inner braces end it before the
    // checks, which then look at the folder under normal conditions.
    DiskFull full;
    h.plugin->saveModeFile(1500.0f, "rumbleMMR");
  }
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: rumbleMMR.txt"});
  EXPECT_EQ(readBytes(h.valueFile("rumbleMMR")), "1400");
  // Counting the entries catches a temporary file left over from the failed write, whatever its
  // name: only rumbleMMR.txt may remain.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(h.folder())) ++entries;
  EXPECT_EQ(entries, 1u) << "nothing is left beside the value file";
}
#endif

// --- appendHistoryRow -------------------------------------------------------------------------

TEST(Storage, AppendHistoryRowAppendsRowsWithCrLfInOrder) {
  PluginHarness h;
  fs::create_directory(h.folder());
  writeBytes(h.historyFile(), kHeaderLine);
  // The second number of the rank counts divisions from zero, so {17, 2, 40} reads as Champion II
  // Div 3; the third does not show in the row. The rating is cut as in the value files, 987.6 to
  // 987.
  h.plugin->appendHistoryRow("Doubles", 987.6f, {17, 2, 40});
  h.plugin->appendHistoryRow("Hoops", 1601.2f, {21, 0, 12});
  // The blank before "Grand Champion" is part of the expected row, and the comparison is byte for
  // byte.
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + "Doubles,987,Champion II Div 3,05/03/2021\r\n" +
                                            "Hoops,1601, Grand Champion III Div 1,05/03/2021\r\n");
  EXPECT_TRUE(h.newLog().empty());
}

// A history missing at an append (removed during the game) or left empty starts with its header,
// as start-up makes it, and the next start-up finds it valid; the log says no more than it did.
TEST(Storage, AppendHistoryRowStartsAMissingOrEmptyHistoryWithItsHeader) {
  // The two passes differ only in whether an empty file is there before the append; the expected
  // bytes are the same for both.
  for (const bool empty : {false, true}) {
    PluginHarness h;
    h.registerVariables();
    fs::create_directory(h.folder());
    if (empty) writeBytes(h.historyFile(), "");
    h.plugin->appendHistoryRow("Duel", 800.0f, {9, 3, 10});
    EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + "Duel,800,Gold III Div 4,05/03/2021\r\n") << empty;
    EXPECT_TRUE(h.newLog().empty()) << empty;
    // The log was emptied by the newLog call above, so what is read after the restart comes from
    // the new start alone.
    h.restart();
    h.plugin->loadOrCreateFiles();
    const std::vector<std::string> log = h.newLog();
    // Only this one line is looked for, as the value files are missing here and the same start
    // also logs their creation.
    EXPECT_NE(std::find(log.begin(), log.end(), "HighWater.csv successfully validated!"), log.end()) << empty;
  }
}

// Three ways for an append to fail: no folder, a history that opens but takes no data, and a full
// disk. Each call must log its failure once, which is why the log is read after each one.
TEST(Storage, AppendHistoryRowFailuresAreLogged) {
  PluginHarness h;
  h.plugin->appendHistoryRow("Duel", 800.0f, {9, 3, 10});  // no data folder
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"});
#if !defined(_WIN32)
  fs::create_directory(h.folder());
  // Opening /dev/full works, but each write to it fails for lack of space, so the error appears
  // only at the write and not at the open.
  fs::create_symlink("/dev/full", h.historyFile());  // opens, but is no file to keep rows in
  h.plugin->appendHistoryRow("Duel", 800.0f, {9, 3, 10});
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"});
  // The failed append may not swap the link for a file of its own, nor delete it.
  EXPECT_TRUE(fs::is_symlink(h.historyFile()));

  // An empty history that takes no row goes, so that start-up makes it afresh with its header
  // rather than keep a file that fails its check for ever.
  fs::remove(h.historyFile());
  // The remove above took away the link itself and not its target, so this makes an ordinary empty
  // file in the folder.
  writeBytes(h.historyFile(), "");
  {
    DiskFull full;
    h.plugin->appendHistoryRow("Duel", 800.0f, {9, 3, 10});
  }
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"});
  EXPECT_FALSE(fs::exists(h.historyFile()));
#endif
}

TEST(Storage, AppendHistoryRowARowAlwaysStartsALineOfItsOwn) {
  // The row that the append further down produces: rating 1500 with the rank {16, 1, 20}, which
  // reads as Champion I Div 2.
  const std::string row = "Duel,1500,Champion I Div 2,05/03/2021\r\n";
  const std::string tabbed = "GameMode\tPeakMMR\tRank\tDateAchieved\n";
  // Each pair holds the bytes before and after one append. Only what is lacking of a line end is
  // added: after "2026" a CR and LF, after "2026\r" just the LF, after "\n" nothing. In the torn
  // UTF-16 case the lone byte "u" first gets its zero high byte. A history holding a mark alone is
  // not empty, so its row follows without a header.
  const std::pair<std::string, std::string> cases[] = {
      // A row torn by a power cut, and a last line a person saved without its line end, stay
      // whole as lines of their own.
      {kHeaderLine + "Duel,1400,Champion I Div 2,15/1", kHeaderLine + "Duel,1400,Champion I Div 2,15/1\r\n" + row},
      {kHeaderLine + "Duel,1400,Champion I Div 2,15/12/2026",
       kHeaderLine + "Duel,1400,Champion I Div 2,15/12/2026\r\n" + row},
      {kHeaderLine + "Duel,1400,Champion I Div 2,15/12/2026\r",
       kHeaderLine + "Duel,1400,Champion I Div 2,15/12/2026\r\n" + row},
      {expected::kHistoryHeader, expected::kHistoryHeader + "\r\n" + row},
      {expected::kHistoryHeader + "\n", expected::kHistoryHeader + "\n" + row},
      {kHeaderLine, kHeaderLine + row},
      // An empty history starts with its header, as a missing one does.
      {"", kHeaderLine + row},
      // A history a spreadsheet saved as UTF-16 gets its rows, and the line end before them, in
      // UTF-16 too; the line end is looked for in its last code unit.
      {utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\n", false),
       utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\n", false) + utf16(row, false, false)},
      {utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026", false),
       utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026", false) + utf16("\r\n" + row, false, false)},
      {utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\r", true),
       utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\r", true) + utf16("\n" + row, true, false)},
      {utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\n", true),
       utf16(tabbed + "Duel\t1400\tChampion I Div 2\t15/12/2026\n", true) + utf16(row, true, false)},
      {utf16("", false), utf16(row, false)},
      // A code unit torn in two by a power cut is made whole before the line end.
      {utf16(tabbed + "D", false) + "u",
       utf16(tabbed + "D", false) + "u" + std::string(1, '\0') + utf16("\r\n" + row, false, false)},
  };
  // A fresh plug-in for each case keeps rows and log lines of one from reaching the next.
  for (const auto& [before, after] : cases) {
    PluginHarness h;
    fs::create_directory(h.folder());
    writeBytes(h.historyFile(), before);
    h.plugin->appendHistoryRow("Duel", 1500.0f, {16, 1, 20});
    EXPECT_EQ(readBytes(h.historyFile()), after) << '"' << before << '"';
    EXPECT_TRUE(h.newLog().empty());
  }
}

#if !defined(_WIN32)
// Rows that fail stay in memory in the order they came. The next append that works writes them
// ahead of its own row, and unloading writes what is left.
TEST(Storage, AppendHistoryRowRowsThatCouldNotBeAppendedWaitAndLandInOrder) {
  PluginHarness h;
  fs::create_directory(h.folder());
  writeBytes(h.historyFile(), kHeaderLine);
  {
    DiskFull full;
    h.plugin->appendHistoryRow("Duel", 1500.0f, {16, 1, 20});
    h.plugin->appendHistoryRow("Doubles", 1600.0f, {16, 1, 20});
  }
  // Both failed appends log, the second too, although the first row is still waiting at that time.
  EXPECT_EQ(h.newLog(), std::vector<std::string>(2, "Failed to update HighWater.csv"));
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine) << "a failed append leaves nothing behind";

  // The disk works again here, so this single call has to land three rows: the two that waited,
  // then its own.
  h.plugin->appendHistoryRow("Duel", 1700.0f, {17, 0, 20});
  const std::string three =
      "Duel,1500,Champion I Div 2,05/03/2021\r\nDoubles,1600,Champion I Div 2,05/03/2021\r\n"
      "Duel,1700,Champion II Div 1,05/03/2021\r\n";
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + three);
  EXPECT_TRUE(h.newLog().empty());

  // A row still waiting at the last peak lands at unload, once only.
  {
    // Fails one more row so that it is waiting when the plug-in is unloaded, with no later append
    // to carry it along.
    DiskFull full;
    h.plugin->appendHistoryRow("Hoops", 900.0f, {10, 0, 20});
  }
  h.plugin->onUnload();
  // The second unload shows that a row which has landed is no longer waiting; otherwise the Hoops
  // row would stand in the file twice.
  h.plugin->onUnload();
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + three + "Hoops,900,Platinum I Div 1,05/03/2021\r\n");
  // The one line comes from the failed append. Landing the row at unload adds nothing to the log.
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to update HighWater.csv"});
}

#if !defined(_WIN32)
// Another HighWater writer's turn at the folder, held for a moment by another process: the append
// waits it out instead of failing. The turn is an exclusive flock of the folder.
TEST(Storage, AppendHistoryRowAnotherWritersBriefTurnIsWaitedOut) {
  PluginHarness h;
  fs::create_directory(h.folder());
  writeBytes(h.historyFile(), kHeaderLine);
  // The pipe lets the child say when it holds the lock. Without it the append could run before the
  // lock is taken, and the test would pass without any waiting.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  ASSERT_NE(writer, -1);
  if (writer == 0) {
    // Opened after the fork, so the lock belongs to a file description that the parent does not
    // share; a lock on a shared one would not shut the parent out.
    const int descriptor = open(h.folder().c_str(), O_RDONLY | O_DIRECTORY);
    // LOCK_NB makes the child report 'n' at once if the folder is already locked, where a blocking
    // call would leave the parent waiting in read.
    const char done = flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &done, 1);
    // Holds the lock for 10 ms after the parent has been told, which is the time the append has to
    // wait out.
    usleep(10'000);
    // _exit skips destructors and exit handlers, so the child does not clean up the test folder or
    // report test results that belong to the parent. Its end also closes the descriptor and with
    // that frees the lock.
    _exit(0);
  }
  // With its own write end closed, the parent's read returns 0 if the child dies before writing;
  // with it open, the read would block for good.
  close(ready[1]);
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  ASSERT_EQ(taken, 'y');
  h.plugin->appendHistoryRow("Duel", 1500.0f, {16, 1, 20});
  // Collects the child so that no zombie process outlives the test.
  waitpid(writer, nullptr, 0);
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine + "Duel,1500,Champion I Div 2,05/03/2021\r\n");
}
#endif

TEST(Storage, AppendHistoryRowPastAFewThousandWaitingRowsTheOldestGoes) {
  PluginHarness h;
  fs::create_directory(h.folder());
  writeBytes(h.historyFile(), kHeaderLine);
  // How many waiting rows the plug-in is expected to hold. The loop below adds 4001, one too many,
  // so exactly one row has to go.
  constexpr int kKept = 4000;
  // More lines than the host keeps for its window: every one is counted as it comes.
  std::vector<std::string> log;
  h.host.setLogSink([&](const std::string& line) { log.push_back(line); });
  {
    DiskFull full;
    // The rating serves as the row's serial number, from 1 to 4001, so the file shows which rows
    // were kept and in what order.
    for (int rating = 1; rating <= kKept + 1; ++rating) {
      h.plugin->appendHistoryRow("Duel", static_cast<float>(rating), {16, 1, 20});
    }
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "Failed to update HighWater.csv"), kKept + 1);
  // The dropped row is written out in the log, without its line end, so its content is not lost
  // altogether. It is expected once, for the row with rating 1.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Too many HighWater.csv rows waiting; dropped the oldest: Duel,1,Champion I Div 2,05/03/2021"),
            1);
  // The disk works again by now, so unloading lands all rows still waiting in one go.
  h.plugin->onUnload();
  const std::string history = readBytes(h.historyFile());
  EXPECT_TRUE(history.starts_with(kHeaderLine + "Duel,2,Champion I Div 2,05/03/2021\r\n"));
  EXPECT_TRUE(history.ends_with("Duel,4001,Champion I Div 2,05/03/2021\r\n"));
  // One LF for the header and one for each of the 4000 rows kept, 2 to 4001, makes 4001.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), kKept + 1);
}
#endif

// --- the file layer's placement ---------------------------------------------------------------

TEST(Storage, ReplacementCreateOnlyNeverReplacesAFileMadeBetweenOpenAndCommit) {
  // The second member is the content expected in the end, and it also tells whether the commit
  // should succeed: "0" means the new text went in, "1347" that the file made meanwhile stayed.
  const std::pair<filestore::Replacement::Placement, std::string> cases[] = {
      {filestore::Replacement::Placement::createOnly, "1347"},
      {filestore::Replacement::Placement::replace, "0"},
  };
  for (const auto& [placement, after] : cases) {
    TempDir folder;
    const fs::path path = folder.path() / "duelMMR.txt";
    {
      // Opened while nothing exists at the path, so a check made only at this point would miss the
      // file written below; createOnly has to hold at the commit.
      filestore::Replacement file(path, placement);
      ASSERT_TRUE(file.isOpen());
      writeBytes(path, "1347");  // a second host, or a restore, made it meanwhile
      EXPECT_EQ(file.commit("0"), after == "0");
    }
    EXPECT_EQ(readBytes(path), after);
    // Counted after the inner scope has ended, when the Replacement is gone and must have cleared
    // away its temporary file, after a refused commit as well.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
  }
}

// --- loadOrCreateFiles ------------------------------------------------------------------------

TEST(Storage, LoadOrCreateFirstRunCreatesTheDefaultFiles) {
  PluginHarness h;
  h.registerVariables();
  h.plugin->loadOrCreateFiles();
  // The whole log is compared, so an extra line fails the test as much as a missing one.
  EXPECT_EQ(h.newLog(), (std::vector<std::string>{
                            "HighWater directory created!",
                            "===== Create default files START =====",
                            "Created file: duelMMR.txt",
                            "Created file: doublesMMR.txt",
                            "Created file: standardMMR.txt",
                            "Created file: rumbleMMR.txt",
                            "Created file: dropshotMMR.txt",
                            "Created file: snowdayMMR.txt",
                            "Created file: hoopsMMR.txt",
                            "Created file: HighWater.csv",
                            "===== Create default files END =====",
                        }));
  for (const char* name : kRowOrder) EXPECT_EQ(readBytes(h.valueFile(name)), "0") << name;
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(h.folder())) ++entries;
  // Seven value files and the history.
  EXPECT_EQ(entries, 8u);
}

TEST(Storage, LoadOrCreateHostCallsComeInTheirOrder) {
  PluginHarness h;
  h.registerVariables();
  writeAllFiles(h);
  fs::remove(h.valueFile("duelMMR"));
  // A value file that cannot be written: the variable is not even fetched for it.
  fs::remove(h.valueFile("doublesMMR"));
  // A directory standing where the temporary file would go makes the write of doublesMMR.txt fail,
  // while its folder and the other files stay usable.
  fs::create_directory(ownTemporaryFileOf(h.valueFile("doublesMMR")));
  // Started only after the set-up, so the trace holds the calls of the start-up pass and nothing
  // from registering the variables.
  h.host.startTrace();
  h.plugin->loadOrCreateFiles();
  std::vector<std::string> trace = h.host.takeTrace();
  // duelMMR is fetched and read before its file is made, since the file takes the variable's
  // current value. For doublesMMR no getCvar follows its "Creating it now!" line, and for
  // standardMMR the stored 1300 is logged before the variable is set.
  const std::vector<std::string> start = {
      "GetCorvanModPath",
      "log HighWater directory found!",
      "log ===== Loading saved MMR START =====",
      "log Attempting to pull mmr from: duelMMR.txt",
      "log duelMMR.txt doesn't exist - Creating it now!",
      "getCvar duelMMR",
      "getIntValue duelMMR",
      "log Created file: duelMMR.txt",
      "log Attempting to pull mmr from: doublesMMR.txt",
      "log doublesMMR.txt doesn't exist - Creating it now!",
      "log Attempting to pull mmr from: standardMMR.txt",
      "log MMR value found: 1300",
      "getCvar standardMMR",
      "setValue(int) standardMMR 1300",
  };
  // Stops the test if the trace is too short, as the next line would otherwise form an iterator
  // past its end.
  ASSERT_GE(trace.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
}

TEST(Storage, LoadOrCreateLaterRunRestoresEveryPositivePeak) {
  PluginHarness h;
  h.registerVariables();
  writeAllFiles(h);
  h.plugin->loadOrCreateFiles();
  std::vector<std::string> perMode;
  // Counts along with writeAllFiles, 1100 to 1700, so both have to step in the same way.
  int value = 1000;
  for (const char* name : kRowOrder) {
    perMode.push_back(std::string("Attempting to pull mmr from: ") + name + ".txt");
    perMode.push_back("MMR value found: " + std::to_string(value += 100));
    EXPECT_EQ(h.value(name), static_cast<float>(value)) << name;
  }
  std::vector<std::string> log = h.newLog();
  // Two opening lines, two for each of the seven modes, two for the history and the closing line:
  // 19.
  EXPECT_EQ(log.size(), expected::kLoadPassLines);
  EXPECT_EQ(log, loadPathLines(perMode, {"HighWater.csv found! Validating structure...",
                                         "HighWater.csv successfully validated!"}));
}

TEST(Storage, LoadOrCreateValueFilesAreReadByTheReadingRule) {
  // `found` is the number as the log shows it and `variable` what the variable holds afterwards.
  // They differ where the stored number is not positive, such as -5 against 321, and for
  // 99999999999, logged as 2147483647 while the variable reads 10000.
  struct Case {
    const char* content;
    const char* found;
    float variable;
  };
  // The variable already holds 321 (the host kept it from an earlier run): only a positive
  // stored peak replaces it.
  const Case cases[] = {
      {"   987", "987", 987.0f},     {"987\r\nand more text", "987", 987.0f},
      {"987 points", "987", 987.0f}, {"0", "0", 321.0f},
      {"-5", "-5", 321.0f},          {"", "0", 321.0f},
      {"x987", "0", 321.0f},         {"99999999999", "2147483647", 10000.0f},
  };
  for (const Case& c : cases) {
    PluginHarness h;
    h.registerVariables();
    // Set before the pass, so that a value file wrongly taken as a peak would show as a change
    // from 321.
    h.host.findVariable("standardMMR")->assign(321.0f);
    writeAllFiles(h);
    // Replaces the 1300 that writeAllFiles stored for this mode.
    writeBytes(h.valueFile("standardMMR"), c.content);
    h.plugin->loadOrCreateFiles();
    std::vector<std::string> log = h.newLog();
    EXPECT_EQ(log.size(), expected::kLoadPassLines);
    // Cuts out the lines from the named one up to the next that begins with "Attempting", which is
    // where the next mode's part starts.
    EXPECT_EQ(expected::section(log, "Attempting to pull mmr from: standardMMR.txt", "Attempting"),
              (std::vector<std::string>{"Attempting to pull mmr from: standardMMR.txt",
                                        std::string("MMR value found: ") + c.found}))
        << '"' << c.content << '"';
    EXPECT_EQ(h.value("standardMMR"), c.variable) << '"' << c.content << '"';
    EXPECT_EQ(readBytes(h.valueFile("standardMMR")), c.content) << "the pass never rewrites a file it read";
  }
}

// A value file an editor saved with a byte-order mark holds its number: the start loads it, and a
// lower rating leaves it.
TEST(Storage, LoadOrCreateAValueFileSavedWithAByteOrderMarkKeepsItsPeak) {
  for (const std::string& content :
       {std::string("\xEF\xBB\xBF") + "1500", utf16("1500\r\n", false), utf16("1500", true)}) {
    PluginHarness h;
    h.registerVariables();
    writeAllFiles(h);
    writeBytes(h.valueFile("duelMMR"), content);
    h.plugin->loadOrCreateFiles();
    EXPECT_EQ(expected::section(h.newLog(), "Attempting to pull mmr from: duelMMR.txt", "Attempting"),
              (std::vector<std::string>{"Attempting to pull mmr from: duelMMR.txt", "MMR value found: 1500"}));
    // 1200 is below the stored 1500, so nothing may change. Had the mark made the file read as 0,
    // this rating would count as a new peak, replace the file and add a history row.
    h.plugin->recordPeak(10, 1200.0f, SkillRank{15, 1, 20});
    EXPECT_EQ(h.value("duelMMR"), 1500.0f);
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), content);
    EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine);
  }
}

TEST(Storage, LoadOrCreateMissingFilesAreCreatedWithTheCurrentValue) {
  PluginHarness h;
  h.registerVariables();
  // A value other than zero shows that the new file takes what the variable holds, 432, and not a
  // fixed "0".
  h.host.findVariable("rumbleMMR")->assign(432.0f);
  writeAllFiles(h);
  fs::remove(h.valueFile("rumbleMMR"));
  fs::remove(h.historyFile());
  h.plugin->loadOrCreateFiles();
  std::vector<std::string> log = h.newLog();
  const std::vector<std::string> rumble = {"Attempting to pull mmr from: rumbleMMR.txt",
                                           "rumbleMMR.txt doesn't exist - Creating it now!",
                                           "Created file: rumbleMMR.txt"};
  EXPECT_EQ(expected::section(log, "Attempting to pull mmr from: rumbleMMR.txt", "Attempting"), rumble);
  // No log line begins with "Nothing", so this section runs to the end of the log and also shows
  // that the closing line follows directly.
  EXPECT_EQ(expected::section(log, "HighWater.csv doesn't exist - Creating it now!", "Nothing"),
            (std::vector<std::string>{"HighWater.csv doesn't exist - Creating it now!", "Created file: HighWater.csv",
                                      "===== Loading saved MMR END ====="}));
  EXPECT_EQ(readBytes(h.valueFile("rumbleMMR")), "432");
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine);
  // The first and last modes still load from their own files: one missing file does not stop the
  // pass.
  EXPECT_EQ(h.value("duelMMR"), 1100.0f);
  EXPECT_EQ(h.value("hoopsMMR"), 1700.0f);
}

TEST(Storage, LoadOrCreateHistoryHeaderCheck) {
  const std::string header = expected::kHistoryHeader;
  const std::vector<std::string> passed = {"HighWater.csv found! Validating structure...",
                                           "HighWater.csv successfully validated!"};
  // The lines of a failed check, spelled to the letter as the plug-in logs them. `received` is the
  // first line of the file without its line end, with control characters already escaped.
  auto failed = [](const std::string& received) {
    return std::vector<std::string>{"HighWater.csv found! Validating structure...", "HighWater.csv failed validation!",
                                    "Expected: GameMode,PeakMMR,Rank,DateAchieved", "Recieved: " + received};
  };
  // The header must match exactly: a blank at the end or lower case fails, while CR LF, LF or no
  // line end at all passes. In the case with control characters the explicit length of 12 keeps
  // the NUL in the text; it counts the bytes up to and including \x7F.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {header + "\r\nDuel,900,Gold I Div 1,01/01/2026\r\n", passed},
      {header + "\n", passed},
      {header, passed},
      {header + " \r\n", failed(header + " ")},
      {"gamemode,peakmmr,rank,dateachieved\r\n", failed("gamemode,peakmmr,rank,dateachieved")},
      // A byte-order mark that a spreadsheet saved in front is no part of the line.
      {"\xEF\xBB\xBF" + header + "\r\n", passed},
      {"\xEF\xBB\xBFGameMode;PeakMMR;Rank;DateAchieved\r\n", failed("GameMode;PeakMMR;Rank;DateAchieved")},
      {"GameMode,PeakMMR,Rank\r\n", failed("GameMode,PeakMMR,Rank")},
      {"", failed("")},
      {"Duel,900,Gold I Div 1,01/01/2026\r\n", failed("Duel,900,Gold I Div 1,01/01/2026")},
      // A history saved as UTF-16 is decoded before the check; the log shows text, never a NUL
      // or another control character.
      {utf16(header + "\r\n", false), passed},
      {utf16(header + "\n", true), passed},
      {utf16("GameMode\tPeakMMR\tRank\tDateAchieved\nDuel\t900\tGold I Div 1\t01/01/2026\n", false),
       failed("GameMode\\tPeakMMR\\tRank\\tDateAchieved")},
      {std::string("Game\x01Mode\0,\x7F\r\n", 12), failed("Game\\x01Mode\\x00,\\x7F")},
      // Far into a long line: past the blocks the scan tests at once, an LF ends the line, and a
      // control character is shown escaped.
      {std::string(63, 'x') + "\n" + std::string(200, 'y') + "\r\n", failed(std::string(63, 'x'))},
      {std::string(130, 'x') + "\x7F" + std::string(69, 'x') + "\r\n",
       failed(std::string(130, 'x') + "\\x7F" + std::string(69, 'x'))},
  };
  for (const auto& [content, lines] : cases) {
    PluginHarness h;
    h.registerVariables();
    writeAllFiles(h, content);
    h.plugin->loadOrCreateFiles();
    std::vector<std::string> log = h.newLog();
    EXPECT_EQ(expected::section(log, "HighWater.csv found! Validating structure...", "====="), lines)
        << '"' << content << '"';
    EXPECT_EQ(readBytes(h.historyFile()), content) << "a failed check leaves the file as it is";
  }
}

TEST(Storage, LoadOrCreateADataFolderThatCannotBeMadeIsReportedOnce) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as none of the lambdas captures anything; each gets the
    // harness it is to spoil.
    void (*arrange)(PluginHarness&);
  };
  const Case cases[] = {
      {"host data path missing", [](PluginHarness& h) { h.host.game.dataPath = h.dataDir.path() / "missing"; }},
      {"host data path is a file",
       [](PluginHarness& h) {
         writeBytes(h.dataDir.path() / "file", "x");
         h.host.game.dataPath = h.dataDir.path() / "file";
       }},
      {"data folder is a file", [](PluginHarness& h) { writeBytes(h.folder(), "x"); }},
  };
  for (const Case& c : cases) {
    PluginHarness h;
    h.registerVariables();
    // A value that no file holds, so it can only survive if the pass ends before it touches the
    // variables.
    h.host.findVariable("duelMMR")->assign(1234.0f);
    c.arrange(h);
    h.plugin->loadOrCreateFiles();
    // Taken after arrange, which may have moved the host's data path.
    const std::string folder = expected::dataFolder(h.host.game.dataPath).string();
    // One line only: with no folder, the pass goes on to neither the value files nor the history.
    EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to create HighWater directory: " + folder}) << c.what;
    EXPECT_EQ(h.value("duelMMR"), 1234.0f) << c.what;
  }
}

TEST(Storage, LoadOrCreateAnUnreadableValueFileIsNeverEmptied) {
  PluginHarness h;
  h.registerVariables();
  writeAllFiles(h);
  // A directory where the value file should be: it exists, yet it cannot be read as a file.
  fs::remove(h.valueFile("duelMMR"));
  fs::create_directory(h.valueFile("duelMMR"));
  // A file inside makes any attempt to delete or replace the directory visible, since its content
  // is checked at the end.
  writeBytes(h.valueFile("duelMMR") / "keep", "inside");
  h.plugin->loadOrCreateFiles();
  std::vector<std::string> log = h.newLog();
  EXPECT_EQ(
      expected::section(log, "Attempting to pull mmr from: duelMMR.txt", "Attempting"),
      (std::vector<std::string>{"Attempting to pull mmr from: duelMMR.txt", "Failed to read MMR from: duelMMR.txt"}));
  // The count stays the same because the failure line stands in place of "MMR value found".
  EXPECT_EQ(log.size(), expected::kLoadPassLines);
  EXPECT_EQ(h.value("duelMMR"), 0.0f);
  // The modes after the unreadable one are still loaded.
  EXPECT_EQ(h.value("doublesMMR"), 1200.0f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR") / "keep"), "inside");
}

TEST(Storage, LoadOrCreateAnUnreadableHistoryIsNeverRecreated) {
  PluginHarness h;
  h.registerVariables();
  writeAllFiles(h);
  fs::remove(h.historyFile());
  // As with the value file above, a directory gives a path that exists but cannot be read.
  // Unreadable must not be taken for missing, or start-up would put a new history with only a
  // header in place of the old rows.
  fs::create_directory(h.historyFile());
  writeBytes(h.historyFile() / "keep", "rows");
  h.plugin->loadOrCreateFiles();
  std::vector<std::string> log = h.newLog();
  // The closing line comes straight after the failure, so neither a header check nor a "Created
  // file" line stands between them.
  EXPECT_EQ(expected::section(log, "Failed to read HighWater.csv", "Nothing"),
            (std::vector<std::string>{"Failed to read HighWater.csv", "===== Loading saved MMR END ====="}));
  EXPECT_EQ(readBytes(h.historyFile() / "keep"), "rows");
}

}  // namespace
