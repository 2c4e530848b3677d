// A duel peak whose value file another program holds from the moment it is found until after the
// unload: the value waits on the disk, and the next start lands it before it loads the peaks, so
// that the peak it loads, logs and shows is the new one. Each platform brings its own holder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PluginHarness.h"

// `hold()` makes the holder, an object that holds the duel value file while it lives, or none when
// this process cannot be held out (the test is then skipped).
template <typename Hold>
void checkAValueFileHeldThroughTheEnd(PluginHarness& h, Hold hold) {
  h.plugin->onLoad();
  h.newLog();
  {
    const auto holder = hold();
    if (!holder) GTEST_SKIP() << "this process may change any file";
    h.playing(10, 1500.0f, 20, 16, 1);
    h.host.deliverEvent(expected::kMatchEndedEvent);
    EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: duelMMR.txt"});
    EXPECT_EQ(h.value("duelMMR"), 1500.0f);
    h.restart();  // the game ends
    EXPECT_EQ(h.newLog(), std::vector<std::string>{"Failed to updated MMR in: duelMMR.txt"});
  }
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "0");
  h.host.findVariable("duelMMR")->assign(0.0f);  // a new game's variable
  h.plugin->loadOrCreateFiles();
  const std::vector<std::string> log = h.newLog();
  const auto pulled = std::find(log.begin(), log.end(), "Attempting to pull mmr from: duelMMR.txt");
  ASSERT_TRUE(pulled != log.end() && pulled + 1 != log.end());
  EXPECT_EQ(*(pulled + 1), "MMR value found: 1500");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("Failed"); }),
            0);
  EXPECT_EQ(h.value("duelMMR"), 1500.0f);
  EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500");
  for (const auto& entry : std::filesystem::directory_iterator(h.folder())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("HighWater-waiting.")) << entry.path();
  }
}
