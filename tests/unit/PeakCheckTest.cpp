// The peak check on each hooked event: what the plug-in asks the host, and when a rating is a new
// peak.
#include <gtest/gtest.h>

#include <cmath>

#include "PluginHarness.h"

namespace fs = std::filesystem;

namespace {

using Trace = std::vector<std::string>;

// What every check asks the host before it decides anything.
Trace queries(int32_t playlist) {
  const std::string p = std::to_string(playlist);
  // The unique ID is asked for twice, once ahead of the rating and once ahead of the rank.
  return {"IsInOnlineGame",    "GetMMRWrapper", "GetCurrentPlaylist", "GetUniqueID",
          "GetPlayerMMR " + p, "GetUniqueID",   "GetPlayerRank " + p};
}

Trace concat(Trace a, const Trace& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class PeakCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    h.registerVariables();
    fs::create_directory(h.folder());
    // historyRows() cuts the header off by its length, so the history has to hold at least that
    // many bytes before rows are read; on a shorter file substr would throw.
    writeBytes(h.historyFile(), expected::kHeaderLine);
  }

  Trace check() {
    // Starting the trace here keeps set-up calls out of the result and leaves the calls made by
    // this one event.
    h.host.startTrace();
    h.plugin->onGameEvent(expected::kMatchEndedEvent);
    return h.host.takeTrace();
  }

  std::string historyRows() { return readBytes(h.historyFile()).substr(expected::kHeaderLine.size()); }

  PluginHarness h;
};

TEST_F(PeakCheck, OutsideAnOnlineGameOnlyAsksThat) {
  // The rating and the match count would make a peak online, so the online flag alone stops the
  // check.
  h.playing(13, 1500.0f, 50);
  h.host.game.online = false;
  EXPECT_EQ(check(), Trace{"IsInOnlineGame"});
  EXPECT_EQ(h.value("standardMMR"), 0.0f);
}

TEST_F(PeakCheck, NeedsTenMatches) {
  for (int32_t matches : {9, 0, -1, INT32_MIN}) {
    h.playing(13, 1500.0f, matches);
    EXPECT_EQ(check(), queries(13)) << matches;
  }
  EXPECT_FALSE(fs::exists(h.valueFile("standardMMR")));
  h.playing(13, 1500.0f, 10);
  // Ten matches are enough. The stored peak is read as a float, and the variable is raised before
  // the data path is asked for.
  EXPECT_EQ(check(), concat(queries(13), {"getCvar standardMMR", "getFloatValue standardMMR", "getCvar standardMMR",
                                          "setValue(float) standardMMR 1500", "GetCorvanModPath", "GetCorvanModPath"}));
  EXPECT_EQ(h.value("standardMMR"), 1500.0f);
}

TEST_F(PeakCheck, AnUntrackedPlaylistIsReadThenLeft) {
  for (int32_t playlist : {12, 0, -7, INT32_MAX, INT32_MIN}) {
    h.playing(playlist, 2000.0f, 100);
    EXPECT_EQ(check(), queries(playlist)) << playlist;
  }
  EXPECT_EQ(historyRows(), "");
}

TEST_F(PeakCheck, RecordsOnlyARatingAboveTheStoredPeak) {
  struct Case {
    float stored;
    float rating;
    const char* stores;  // the whole rating the files then hold; nullptr when nothing is recorded
  };
  const Case cases[] = {
      {1500.25f, 1500.5f, "1500"},
      {1500.25f, 1500.25f, nullptr},
      {1500.25f, 1500.0f, nullptr},
      {1500.0f, 1500.7f, "1500"},
      {0.0f, 0.5f, "0"},
      {0.0f, std::nanf(""), nullptr},
      {1500.0f, -INFINITY, nullptr},
  };
  for (const Case& c : cases) {
    h.host.findVariable("doublesMMR")->assign(c.stored);
    // A recorded peak would replace this text, so finding it afterwards shows that the file was
    // not written.
    writeBytes(h.valueFile("doublesMMR"), "old");
    // The cases share one history, so rows of earlier cases stay and each case checks just what it
    // adds.
    const std::string rowsBefore = historyRows();
    h.playing(11, c.rating, 25, 14, 2);
    check();
    if (c.stores != nullptr) {
      EXPECT_EQ(h.value("doublesMMR"), c.rating) << c.rating;
      EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), c.stores);
      EXPECT_EQ(historyRows(), rowsBefore + "Doubles," + c.stores + ",Diamond II Div 3,05/03/2021\r\n");
    } else {
      EXPECT_EQ(h.value("doublesMMR"), c.stored) << c.rating;
      EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), "old");
      EXPECT_EQ(historyRows(), rowsBefore);
    }
  }
}

TEST_F(PeakCheck, AFractionalPeakKeepsTheWholeNumberInTheFiles) {
  h.host.findVariable("duelMMR")->assign(1500.0f);
  h.playing(10, 1500.7f, 30, 18, 0);
  check();
  EXPECT_EQ(h.value("duelMMR"), 1500.7f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  EXPECT_EQ(historyRows(), "Duel,1500,Champion III Div 1,05/03/2021\r\n");
}

TEST_F(PeakCheck, BothEventsOfOneMatchRecordOnce) {
  // Loading hooks the two events delivered below. The first raises the peak to 1234.5, so the same
  // rating at the second is no longer above it.
  h.plugin->onLoad();
  h.newLog();
  h.playing(27, 1234.5f, 11, 12, 3);
  h.host.deliverEvent(expected::kCountdownEvent);
  h.host.deliverEvent(expected::kMatchEndedEvent);
  EXPECT_EQ(historyRows(), "Hoops,1234,Platinum III Div 4,05/03/2021\r\n");
  EXPECT_TRUE(h.newLog().empty());
}

TEST_F(PeakCheck, AnUnwritableValueFileStillRaisesThePeakAndAddsTheRow) {
  // A folder in the file's place makes the write fail; the variable and the history row do not
  // depend on that write.
  fs::create_directory(h.valueFile("snowdayMMR"));
  h.playing(30, 800.0f, 10, 8, 1);
  check();
  EXPECT_EQ(h.value("snowdayMMR"), 800.0f);
  EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: snowdayMMR.txt"});
  EXPECT_EQ(historyRows(), "SnowDay,800,Gold II Div 2,05/03/2021\r\n");
}

TEST_F(PeakCheck, RatingsOfAnySizeReachTheFilesSaturated) {
  h.playing(28, INFINITY, 10, 22, 0);
  check();
  EXPECT_EQ(h.value("rumbleMMR"), 10000.0f) << "the host bounds the variable";
  // The number in the files comes from the rating, saturated at the largest 32-bit integer, and
  // not from the bounded variable.
  EXPECT_EQ(readBytes(h.valueFile("rumbleMMR")), "2147483647");
  EXPECT_EQ(historyRows(), "Rumble,2147483647,Supersonic Legend Div 1,05/03/2021\r\n");
}

}  // namespace
