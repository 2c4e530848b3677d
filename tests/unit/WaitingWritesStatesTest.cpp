// The rows that wait, walked through their states: in each, this process's waiting file on the disk
// holds what the state says, and the rows land in the history once.
#include <gtest/gtest.h>

#include <regex>

#include "FileNames.h"
#include "TestFiles.h"
#include "WaitingWrites.h"

namespace fs = std::filesystem;

namespace {

using State = WaitingWrites::State;

const std::string kHeader = "GameMode,PeakMMR,Rank,DateAchieved\r\n";
const std::string kFirst = "Duel,1500,Champion I Div 2,05/03/2021";
const std::string kSecond = "Hoops,900, Grand Champion III Div 1,06/03/2021";
const std::string kThird = "Doubles,1600,Champion I Div 2,07/03/2021";
const TrackedMode& kDuel = *findModeByVarName("duelMMR");
const std::size_t kDuelIndex = tableIndex(kDuel);

class WaitingWritesStates : public ::testing::Test {
 protected:
  WaitingWritesStates() { fs::create_directories(dataFolderOf(data.path())); }

  fs::path history() const { return historyFilePath(data.path()); }
  fs::path waitingFile() const { return waitingFilePath(data.path(), filestore::currentProcess()); }
  // What this process's waiting file holds, its values' times left out; "absent" when there is none.
  std::string waitingText() const {
    static const std::regex time("(,(peak|typed|candidate)),[0-9]+\r\n");
    return fs::exists(waitingFile()) ? std::regex_replace(readBytes(waitingFile()), time, "$1\r\n") : "absent";
  }
  // The history refuses every append while a folder stands in its place.
  void refuseAppends() {
    fs::remove(history());
    fs::create_directory(history());
  }
  void acceptAppends(const std::string& text) {
    fs::remove(history());
    writeBytes(history(), text);
  }
  fs::path valueFile() const { return valueFilePath(data.path(), "duelMMR"); }
  // A value file refuses every replacement, and every read, while a folder stands in its place.
  void refuseValues() { fs::create_directory(valueFile()); }
  // The value file as it was before any value came, written an hour ago.
  void acceptValues(const std::string& text) {
    fs::remove(valueFile());
    writeBytes(valueFile(), text);
    fs::last_write_time(valueFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  bool land(WaitingWrites& rows) { return landing(rows).rowsLanded; }
  WaitingWrites::Landing landing(WaitingWrites& writes) {
    return writes.land(data.path(), WaitingWrites::Writes::all, std::chrono::milliseconds(0),
                       [&](const TrackedMode& mode, int32_t value) { held.emplace_back(mode.varName, value); });
  }

  // The peaks found held in a value file, by mode, in the order found.
  std::vector<std::pair<std::string, int32_t>> held;

  TempDir data;
};

TEST_F(WaitingWritesStates, EachStateHoldsOnTheDiskWhatItSays) {
  WaitingWrites rows;
  EXPECT_EQ(rows.state(), State::none);
  refuseAppends();
  rows.add(kFirst);
  EXPECT_EQ(rows.state(), State::unsaved);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_FALSE(land(rows));
  EXPECT_EQ(rows.state(), State::saved);
  EXPECT_EQ(waitingText(), kFirst + "\r\n");
  rows.add(kSecond);
  EXPECT_EQ(rows.state(), State::outdated);
  EXPECT_EQ(waitingText(), kFirst + "\r\n") << "the file holds the older rows until the next landing";
  EXPECT_FALSE(land(rows));
  EXPECT_EQ(rows.state(), State::saved);
  EXPECT_EQ(waitingText(), kFirst + "\r\n" + kSecond + "\r\n");
  acceptAppends(kHeader);
  EXPECT_TRUE(land(rows));
  EXPECT_EQ(rows.state(), State::none);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n" + kSecond + "\r\n");
}

// Rows read back from the file an earlier load left may be in the history already: those land
// once, and a newer row waits beside them until it lands too.
TEST_F(WaitingWritesStates, RecoveredRowsLandOnceBesideNewerOnes) {
  writeBytes(waitingFile(), kFirst + "\r\n" + kSecond + "\r\n");
  refuseAppends();
  WaitingWrites rows;
  rows.find(filestore::listFolder(dataFolderOf(data.path())));
  EXPECT_EQ(rows.state(), State::recovered);
  EXPECT_EQ(rows.rows(), (std::deque<std::string>{kFirst, kSecond}));
  rows.add(kThird);
  EXPECT_EQ(rows.state(), State::recoveredOutdated);
  EXPECT_FALSE(land(rows));
  EXPECT_EQ(rows.state(), State::recovered);
  EXPECT_EQ(waitingText(), kFirst + "\r\n" + kSecond + "\r\n" + kThird + "\r\n");
  acceptAppends(kHeader + kFirst + "\r\n");  // the earlier load landed the first before it ended
  EXPECT_TRUE(land(rows));
  EXPECT_EQ(rows.state(), State::none);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n" + kSecond + "\r\n" + kThird + "\r\n");
}

// Straight from recoveredOutdated, the history taking them at once: the recovered rows still go
// through the landing plan beside the newer one, so that what an earlier load landed lands once.
TEST_F(WaitingWritesStates, RecoveredRowsAndANewerOneLandAtOnce) {
  writeBytes(waitingFile(), kFirst + "\r\n" + kSecond + "\r\n");
  acceptAppends(kHeader + kFirst + "\r\n");  // the earlier load landed the first before it ended
  WaitingWrites rows;
  rows.find(filestore::listFolder(dataFolderOf(data.path())));
  rows.add(kThird);
  EXPECT_EQ(rows.state(), State::recoveredOutdated);
  EXPECT_TRUE(land(rows));
  EXPECT_EQ(rows.state(), State::none);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n" + kSecond + "\r\n" + kThird + "\r\n");
}

// A value waits in the same file and states as the rows, lands apart from them, and leaves the
// file once it lands.
TEST_F(WaitingWritesStates, AValueWaitsBesideTheRowsAndLandsApart) {
  WaitingWrites writes;
  refuseAppends();
  refuseValues();
  writes.add(kFirst);
  writes.add(kDuel, {1500, ValueSource::matchPeak, 0, {}});
  EXPECT_EQ(writes.state(), State::unsaved);
  WaitingWrites::Landing landed = landing(writes);
  EXPECT_FALSE(landed.rowsLanded);
  ASSERT_TRUE(landed.notStored[kDuelIndex]);
  EXPECT_EQ(landed.notStored[kDuelIndex]->value, 1500);
  EXPECT_EQ(writes.state(), State::saved);
  EXPECT_EQ(waitingText(), kFirst + "\r\nduelMMR.txt,1500,peak\r\n");
  // A lower peak does not take the higher one's place; a typed value does.
  writes.add(kDuel, {1400, ValueSource::matchPeak, 0, {}});
  EXPECT_EQ(writes.state(), State::saved);
  writes.add(kDuel, {1200, ValueSource::typed, 0, {}});
  EXPECT_EQ(writes.state(), State::outdated);
  // The history takes the row; the value still waits, alone in the file.
  acceptAppends(kHeader);
  landed = landing(writes);
  EXPECT_TRUE(landed.rowsLanded);
  EXPECT_EQ(writes.state(), State::saved);
  EXPECT_EQ(waitingText(), "duelMMR.txt,1200,typed\r\n");
  // The value file is free again: the typed value is the player's word, lower or not.
  acceptValues("1500");
  landed = landing(writes);
  EXPECT_EQ(landed.notStored[kDuelIndex], std::nullopt);
  EXPECT_EQ(writes.state(), State::none);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_EQ(readBytes(valueFile()), "1200");
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n");
}

// Straight from recoveredOutdated, everything landing at once: the recovered peak is compared with
// what the value file holds now (another host stored a higher one), and lowers nothing.
TEST_F(WaitingWritesStates, ARecoveredPeakAndANewerRowLandAtOnceLoweringNothing) {
  writeBytes(waitingFile(), kFirst + "\r\nduelMMR.txt,1400,peak\r\n");
  acceptAppends(kHeader + kFirst + "\r\n");  // the earlier load landed the row before it ended
  acceptValues("1500");
  WaitingWrites writes;
  writes.find(filestore::listFolder(dataFolderOf(data.path())));
  EXPECT_EQ(writes.state(), State::recovered);
  writes.add(kThird);
  EXPECT_EQ(writes.state(), State::recoveredOutdated);
  EXPECT_TRUE(land(writes));
  EXPECT_EQ(writes.state(), State::none);
  EXPECT_EQ(waitingText(), "absent");
  EXPECT_EQ(readBytes(valueFile()), "1500");
  EXPECT_EQ(held, (std::vector<std::pair<std::string, int32_t>>{{"duelMMR", 1500}}));
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n" + kThird + "\r\n");
}

// A value lands while recovered rows still cannot: the file keeps the recovered rows alone, and
// they still go through the landing plan.
TEST_F(WaitingWritesStates, ALandedValueLeavesTheRecoveredRowsWaiting) {
  writeBytes(waitingFile(), kFirst + "\r\nduelMMR.txt,1400,peak\r\n");
  refuseAppends();
  WaitingWrites writes;
  writes.find(filestore::listFolder(dataFolderOf(data.path())));
  EXPECT_FALSE(land(writes));
  EXPECT_EQ(writes.state(), State::recovered);
  EXPECT_EQ(waitingText(), kFirst + "\r\n");
  EXPECT_EQ(readBytes(valueFile()), "1400");
  acceptAppends(kHeader + kFirst + "\r\n");
  EXPECT_TRUE(land(writes));
  EXPECT_EQ(readBytes(history()), kHeader + kFirst + "\r\n");
}

TEST_F(WaitingWritesStates, AtMostTheLimitWaitsAndTheOldestGoesFirst) {
  WaitingWrites rows;
  refuseAppends();
  for (std::size_t i = 0; i < kMaxWaitingRows; ++i) EXPECT_EQ(rows.add(kFirst), std::nullopt);
  EXPECT_EQ(rows.add(kSecond), kFirst);
  EXPECT_EQ(rows.rows().size(), kMaxWaitingRows);
  EXPECT_EQ(rows.rows().back(), kSecond);
}

}  // namespace
