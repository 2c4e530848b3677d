// A value that cannot be written to its value file waits on the disk and is the peak the next start
// loads; and a match's peak never lowers a value file another host raised, while a value typed in
// the panel is written as typed.
#include <gtest/gtest.h>

#include <fstream>

#include "HeldValueFile.h"
#include "PluginHarness.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

void peak(PluginHarness& h, int32_t playlist, float rating) {
  h.playing(playlist, rating, 20, 16, 1);
  h.host.deliverEvent(expected::kMatchEndedEvent);
}

// Another program holds a file against every change while the object lives. On Linux the file
// made immutable, or, where this process may not do that, read-only (which binds a process
// without the right to override it); on Windows a handle open on it that does not share deleting,
// which refuses every replacement and removal.
class HeldAgainstChanges {
 public:
  explicit HeldAgainstChanges(fs::path path) : path_(std::move(path)) {
#if defined(_WIN32)
    open_.open(path_, std::ios::binary);
#else
    immutable_ = setImmutable(true);
    if (!immutable_) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
  }
  HeldAgainstChanges(const HeldAgainstChanges&) = delete;
  HeldAgainstChanges& operator=(const HeldAgainstChanges&) = delete;
  ~HeldAgainstChanges() { letGo(); }

  // Whether it holds against this process: a process that may override a file's rights writes
  // over a read-only one.
  bool holds() const {
#if defined(_WIN32)
    return open_.is_open();
#else
    return immutable_ || geteuid() != 0;
#endif
  }
  void letGo() {
#if defined(_WIN32)
    open_.close();
#else
    if (immutable_) setImmutable(false);
    immutable_ = false;
    std::error_code error;
    fs::permissions(
        path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, error);
#endif
  }

 private:
#if defined(_WIN32)
  std::ifstream open_;
#else
  bool setImmutable(bool on) const {
    const int descriptor = open(path_.c_str(), O_RDONLY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool set = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return set;
  }
  bool immutable_ = false;
#endif

  fs::path path_;
};

#if !defined(_WIN32)
// A held value file's peak is the one the next start loads (HeldValueFile.h).
TEST(WaitingValues, AValueFileHeldThroughTheEndGetsItsPeakAtTheNextStart) {
  PluginHarness h;
  checkAValueFileHeldThroughTheEnd(h, [&] {
    auto editor = std::make_unique<HeldAgainstChanges>(h.valueFile("duelMMR"));
    return editor->holds() ? std::move(editor) : nullptr;
  });
}
#endif

// Two hosts on one data folder, each with its own variables: in either order the value file ends
// at the higher peak, and a host that finds a higher one there shows it; a value typed lower in
// the panel is the player's word and stays lower.
TEST(WaitingValues, TwoHostsOnOneFolderNeverLowerAPeak) {
  for (const bool higherFirst : {true, false}) {
    PluginHarness a;
    a.plugin->onLoad();
    PluginHarness b;
    b.host.game.dataPath = a.dataDir.path();
    b.plugin->onLoad();
    b.newLog();
    for (PluginHarness* h : {&a, &b}) h->host.findVariable("duelMMR")->assign(1400.0f);
    writeBytes(a.valueFile("duelMMR"), "1400");
    if (higherFirst) {
      peak(a, 10, 1500.0f);
      peak(b, 10, 1450.0f);
      EXPECT_EQ(b.value("duelMMR"), 1500.0f) << "b shows the peak a stored";
    } else {
      peak(b, 10, 1450.0f);
      peak(a, 10, 1500.0f);
    }
    EXPECT_EQ(readBytes(a.valueFile("duelMMR")), "1500") << higherFirst;
    EXPECT_TRUE(b.newLog().empty());

    b.plugin->saveModeFile(1200.0f, "duelMMR");  // what the panel does with a typed value
    EXPECT_EQ(readBytes(a.valueFile("duelMMR")), "1200") << higherFirst;
  }
}

// A history removed while the game runs comes back with its header at the next row, so that the
// next start finds it valid.
TEST(WaitingValues, AHistoryMissingAtAnAppendComesBackWithItsHeader) {
  PluginHarness h;
  h.plugin->onLoad();
  // A fresh instance, which holds no mark on the history (on Windows, removing a file that is
  // still open leaves it in place until it is closed).
  h.restart();
  h.registerVariables();
  fs::remove(h.historyFile());
  h.plugin->recordPeak(10, 1500.0f, SkillRank{16, 1, 20});
  EXPECT_EQ(readBytes(h.historyFile()), expected::kHeaderLine + "Duel,1500,Champion I Div 2,05/03/2021\r\n");
  h.newLog();
  h.plugin->loadOrCreateFiles();
  const std::vector<std::string> log = h.newLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "HighWater.csv successfully validated!"), log.end());
}

// --- values in the order they came -------------------------------------------------------------

// Numbers no running process has, for the waiting files of runs now gone.
constexpr unsigned long kGone = 999999001;
constexpr unsigned long kOtherGone = 999999002;

// A later run's folder: every value file as written an hour ago, before any value here came, the
// duel one holding 1400; and the history with its header.
class ValuesInOrder : public ::testing::Test {
 protected:
  ValuesInOrder() {
    h.registerVariables();
    fs::create_directory(h.folder());
    for (const char* name : expected::kRowOrder) stored(name, "0");
    stored("duelMMR", "1400");
    writeBytes(h.historyFile(), expected::kHeaderLine);
  }

  void stored(const std::string& varName, const std::string& text) {
    writeBytes(h.valueFile(varName), text);
    fs::last_write_time(h.valueFile(varName), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  fs::path waitingFile(unsigned long process) const {
    return h.folder() / ("HighWater-waiting." + std::to_string(process) + ".csv");
  }
  // A value line as the plug-in writes it, set `later` clock units after the test began.
  std::string valueLine(const std::string& file, int32_t value, const char* source, int64_t later = 0) const {
    return file + "," + std::to_string(value) + "," + source + "," + std::to_string(began_ + later) + "\r\n";
  }
  // The next start of the game, the one before unloaded, or killed.
  void start(bool killed = false) {
    killed ? h.restartAfterAKill() : h.restart();
    h.newLog();
    h.plugin->loadOrCreateFiles();
  }
  // What the panel does with a value the player types.
  void typeIn(float value) {
    h.host.findVariable("duelMMR")->assign(value);
    h.plugin->saveModeFile(value, "duelMMR");
  }
  void duelMatch(float rating) {
    h.playing(10, rating, 20, 16, 1);
    h.plugin->onGameEvent(expected::kMatchEndedEvent);
  }
  std::string rows() { return readBytes(h.historyFile()).substr(expected::kHeaderLine.size()); }
  std::string duelLoaded(const std::vector<std::string>& log) {
    const std::vector<std::string> pulled =
        expected::section(log, "Attempting to pull mmr from: duelMMR.txt", "Attempting");
    return pulled.size() == 2 ? pulled[1] : "not pulled";
  }

  PluginHarness h;

 private:
  const int64_t began_ = filestore::clockNow();
};

// The value file holds 1500 and cannot be written: the player types 1300, then reaches 1350. The
// two wait as 1350, typed, which replaces the 1500 once the file can be written.
TEST_F(ValuesInOrder, TypedThenReachedAboveWaitsAsTheValueReached) {
  stored("duelMMR", "1500");
  start();
  {
    HeldAgainstChanges held(h.valueFile("duelMMR"));
    if (!held.holds()) GTEST_SKIP() << "this process may change any file";
    typeIn(1300.0f);
    duelMatch(1350.0f);
    EXPECT_EQ(h.value("duelMMR"), 1350.0f);
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  }
  duelMatch(1200.0f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1350");
  EXPECT_EQ(h.value("duelMMR"), 1350.0f);
  EXPECT_EQ(rows(), "Duel,1350,Champion I Div 2,05/03/2021\r\n");
}

// A value that waited in one game never undoes what another game stored after it: its typed 1300
// under the other's later peak of 1600, its peak of 1500 under the 1200 the player typed there.
TEST_F(ValuesInOrder, AnotherGamesLaterValueStays) {
  for (const bool typedFirst : {true, false}) {
    PluginHarness other;
    other.host.game.dataPath = h.dataDir.path();
    stored("duelMMR", "1400");
    start();
    other.plugin->onLoad();
    {
      HeldAgainstChanges held(h.valueFile("duelMMR"));
      if (!held.holds()) GTEST_SKIP() << "this process may change any file";
      typedFirst ? typeIn(1300.0f) : duelMatch(1500.0f);
    }
    if (typedFirst) {
      other.playing(10, 1600.0f, 20, 16, 1);
      other.plugin->onGameEvent(expected::kMatchEndedEvent);
    } else {
      other.host.findVariable("duelMMR")->assign(1200.0f);
      other.plugin->saveModeFile(1200.0f, "duelMMR");
    }
    const std::string later = typedFirst ? "1600" : "1200";
    duelMatch(1000.0f);  // a check, which lands what waited
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), later) << typedFirst;
    EXPECT_EQ(h.value("duelMMR"), std::stof(later)) << typedFirst;
    h.restart();  // the unload's last chance
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), later) << typedFirst;
    other.plugin->onUnload();
  }
}

// Killed games' values land in the order they came, whatever the age of their files: the typed
// 1200 that came last stays, and a peak reached after a typed value raises it.
TEST_F(ValuesInOrder, KilledGamesValuesLandInTheOrderTheyCame) {
  writeBytes(waitingFile(kGone),
             valueLine("duelMMR.txt", 1200, "typed", 2000) + valueLine("doublesMMR.txt", 1100, "peak", 2000));
  writeBytes(waitingFile(kOtherGone),
             valueLine("duelMMR.txt", 1300, "typed", 1000) + valueLine("doublesMMR.txt", 1000, "typed", 1000));
  // The file of the later values is the older one.
  fs::last_write_time(waitingFile(kGone), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  start();
  EXPECT_EQ(duelLoaded(h.newLog()), "MMR value found: 1200");
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1200");
  EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), "1100");
  EXPECT_EQ(rows(), "") << "no value line is a row";
  EXPECT_FALSE(fs::exists(waitingFile(kGone)));
  EXPECT_FALSE(fs::exists(waitingFile(kOtherGone)));
}

// A waiting file that cannot be removed (a scanner holds it, an immutable file) lands once: the
// value the player typed after it stays, at later checks and at the next start. So does a file
// an earlier version wrote, whose value lines have no time.
TEST_F(ValuesInOrder, AValueLandsOnceThoughItsWaitingFileStays) {
  for (const bool earlierVersion : {false, true}) {
    stored("duelMMR", "1400");
    writeBytes(h.historyFile(), expected::kHeaderLine);
    const std::string row = "Duel,1500,Champion I Div 2,01/03/2021\r\n";
    writeBytes(waitingFile(kGone),
               row + (earlierVersion ? "duelMMR.txt,1500,peak\r\n" : valueLine("duelMMR.txt", 1500, "peak")));
    HeldAgainstChanges held(waitingFile(kGone));
    if (!held.holds()) GTEST_SKIP() << "this process may change any file";
    start();
    EXPECT_EQ(duelLoaded(h.newLog()), "MMR value found: 1500") << earlierVersion;
    typeIn(1300.0f);
    duelMatch(1000.0f);
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1300") << earlierVersion;
    start();
    EXPECT_EQ(duelLoaded(h.newLog()), "MMR value found: 1300") << earlierVersion;
    EXPECT_EQ(h.value("duelMMR"), 1300.0f) << earlierVersion;
    EXPECT_EQ(rows(), row) << earlierVersion << ": the row lands once";
    held.letGo();
    h.restart();
    fs::remove(waitingFile(kGone));
  }
}

// A value that landed, whose waiting file stays (its row still waits for a history that cannot be
// appended to), is no part of what comes after it: a later peak that has to wait lands once the
// file can be written.
TEST_F(ValuesInOrder, ALandedValueWhoseFileStaysHoldsBackNoLaterOne) {
  writeBytes(waitingFile(kGone),
             "Doubles,1350,Champion I Div 2,01/03/2021\r\n" + valueLine("duelMMR.txt", 1250, "typed"));
  HeldAgainstChanges kept(waitingFile(kGone));
  if (!kept.holds()) GTEST_SKIP() << "this process may change any file";
  fs::remove(h.historyFile());
  fs::create_directory(h.historyFile());  // no append opens a folder
  start();
  EXPECT_EQ(duelLoaded(h.newLog()), "MMR value found: 1250");
  {
    HeldAgainstChanges held(h.valueFile("duelMMR"));
    duelMatch(1500.0f);
  }
  duelMatch(1000.0f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  EXPECT_EQ(h.value("duelMMR"), 1500.0f);
  fs::remove(h.historyFile());
}

// Only a well-formed row or value line of a waiting file lands; any other line stays in the file,
// logged once, and is never appended. Of two peaks for one value file, the higher lands.
TEST_F(ValuesInOrder, AWaitingFileIsReadStrictly) {
  const std::string bad[] = {"garbage", "\x01\x02\xFF", "duelMMR.txt,15"};
  writeBytes(waitingFile(kGone), "Duel,1450,Champion I Div 2,01/03/2021\r\n" + bad[0] + "\r\n" + bad[1] + "\r\n" +
                                     bad[2] + "\r\n" + valueLine("duelMMR.txt", 1500, "peak") +
                                     valueLine("duelMMR.txt", 1450, "peak", 1000));
  start();
  const std::vector<std::string> log = h.newLog();
  const std::string name = "HighWater-waiting." + std::to_string(kGone) + ".csv";
  for (const std::string& shown : {bad[0], std::string("\\x01\\x02\xFF"), bad[2]}) {
    EXPECT_EQ(std::count(log.begin(), log.end(), expected::kWaitingLineNotRead + name + ": " + shown), 1) << shown;
  }
  EXPECT_EQ(rows(), "Duel,1450,Champion I Div 2,01/03/2021\r\n");
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  duelMatch(1000.0f);
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(rows(), "Duel,1450,Champion I Div 2,01/03/2021\r\n");
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  EXPECT_EQ(readBytes(waitingFile(kGone)), bad[0] + "\r\n" + bad[1] + "\r\n" + bad[2] + "\r\n");
}

// A waiting file larger than ever waits is logged and left alone: none of it lands. Under this
// process's own number too (an earlier process had it), though a row of this run then waits.
TEST_F(ValuesInOrder, AnOversizedWaitingFileIsLeftAlone) {
  std::string text;
  while (text.size() <= (std::size_t{4} << 20)) text += "Duel,1450,Champion I Div 2,01/03/2021\r\n";
  for (const unsigned long writer : {kGone, filestore::currentProcess()}) {
    SCOPED_TRACE(writer);
    writeBytes(waitingFile(writer), text);
    start();
    const std::vector<std::string> log = h.newLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         expected::kWaitingFileNotRead + "HighWater-waiting." + std::to_string(writer) + ".csv"),
              1);
    EXPECT_EQ(rows(), "");
    fs::remove(h.historyFile());
    fs::create_directory(h.historyFile());  // no append opens a folder: the row waits
    duelMatch(1500);
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
    EXPECT_TRUE(readBytes(waitingFile(writer)) == text) << "the waiting file was written over";
    // Back to the folder as it was: the row lands at the unload, and nothing waits.
    fs::remove(waitingFile(writer));
    fs::remove(h.historyFile());
    writeBytes(h.historyFile(), expected::kHeaderLine);
    start();
    writeBytes(h.historyFile(), expected::kHeaderLine);
    stored("duelMMR", "1400");
  }
}

// A match's rating while its value file cannot be read waits, with its rank and date, through a
// kill; once the file can be read it is weighed: above the stored peak it lands with its row, else
// nothing.
TEST_F(ValuesInOrder, ACandidateIsWeighedOnceItsValueFileCanBeRead) {
  for (const char* storedPeak : {"1100", "1600"}) {
    fs::remove_all(h.valueFile("duelMMR"));
    fs::create_directory(h.valueFile("duelMMR"));  // cannot be read while a folder stands there
    writeBytes(h.historyFile(), expected::kHeaderLine);
    start();
    h.newLog();
    duelMatch(1500.0f);
    EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to read MMR from: duelMMR.txt"});
    EXPECT_EQ(rows(), "");
    fs::remove(h.valueFile("duelMMR"));
    stored("duelMMR", storedPeak);
    start(true);
    const bool above = std::string(storedPeak) == "1100";
    EXPECT_EQ(duelLoaded(h.newLog()), std::string("MMR value found: ") + (above ? "1500" : storedPeak));
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), above ? "1500" : storedPeak);
    EXPECT_EQ(rows(), above ? "Duel,1500,Champion I Div 2,05/03/2021\r\n" : "") << storedPeak;
    duelMatch(1000.0f);
    EXPECT_EQ(rows(), above ? "Duel,1500,Champion I Div 2,05/03/2021\r\n" : "") << "once: " << storedPeak;
    h.restart();
    for (const auto& entry : fs::directory_iterator(h.folder())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("HighWater-waiting.")) << entry.path();
    }
  }
}

// A gone run's value that cannot land at the start shows there as it will land, and is tried at
// every check in its mode: a peak shows when higher (of two, the higher), so that a lower rating
// records nothing; a typed value shows as typed, lower or not, so that the next peak counts.
TEST_F(ValuesInOrder, AGoneRunsValueShowsAtTheStartAndLandsAtTheNextCheck) {
  for (const bool typed : {false, true}) {
    stored("duelMMR", "1400");
    writeBytes(h.historyFile(), expected::kHeaderLine);
    if (typed) {
      writeBytes(waitingFile(kGone), valueLine("duelMMR.txt", 1300, "typed"));
    } else {
      writeBytes(waitingFile(kGone), valueLine("duelMMR.txt", 1500, "peak"));
      writeBytes(waitingFile(kOtherGone), valueLine("duelMMR.txt", 1450, "peak", 1000));
    }
    {
      HeldAgainstChanges held(h.valueFile("duelMMR"));
      if (!held.holds()) GTEST_SKIP() << "this process may change any file";
      start();
      EXPECT_EQ(h.value("duelMMR"), typed ? 1300.0f : 1500.0f) << typed;
      // Above what the file holds, below the peak that waits; above the typed value.
      duelMatch(typed ? 1350.0f : 1470.0f);
      EXPECT_EQ(rows(), typed ? "Duel,1350,Champion I Div 2,05/03/2021\r\n" : "") << typed;
    }
    duelMatch(1000.0f);
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), typed ? "1350" : "1500") << typed;
    h.restart();
    fs::remove(waitingFile(kGone));
    fs::remove(waitingFile(kOtherGone));
  }
}

}  // namespace