// The rows that wait, walked through their states: in each, this process's waiting file on the disk
// holds what the state says, and the rows land in the history once.
#include <gtest/gtest.h>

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

class WaitingWritesStates : public ::testing::Test {
 protected:
  WaitingWritesStates() { fs::create_directories(dataFolderOf(data.path())); }

  fs::path history() const { return historyFilePath(data.path()); }
  fs::path waitingFile() const { return waitingFilePath(data.path(), filestore::currentProcess()); }
  // What this process's waiting file holds; "absent" when there is none.
  std::string waitingText() const { return fs::exists(waitingFile()) ? readBytes(waitingFile()) : "absent"; }
  // The history refuses every append while a folder stands in its place.
  void refuseAppends() {
    fs::remove(history());
    fs::create_directory(history());
  }
  void acceptAppends(const std::string& text) {
    fs::remove(history());
    writeBytes(history(), text);
  }
  bool land(WaitingWrites& rows) { return rows.land(data.path(), std::chrono::milliseconds(0)); }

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

TEST_F(WaitingWritesStates, AtMostTheLimitWaitsAndTheOldestGoesFirst) {
  WaitingWrites rows;
  refuseAppends();
  for (std::size_t i = 0; i < kMaxWaitingRows; ++i) EXPECT_EQ(rows.add(kFirst), std::nullopt);
  EXPECT_EQ(rows.add(kSecond), kFirst);
  EXPECT_EQ(rows.rows().size(), kMaxWaitingRows);
  EXPECT_EQ(rows.rows().back(), kSecond);
}

}  // namespace
