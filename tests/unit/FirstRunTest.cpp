// A first run: the data folder made and its files written, or, where the disk refuses, none
// left empty.
#include <gtest/gtest.h>

#include "PluginHarness.h"

namespace fs = std::filesystem;

namespace {

// A full disk is made with a file-size limit, which only POSIX has.
#if !defined(_WIN32)

using expected::kHeaderLine;

TEST(FirstRun, AFullDiskLeavesNoEmptyFile) {
  PluginHarness h;
  h.registerVariables();
  {
    DiskFull full;
    h.plugin->loadOrCreateFiles();
  }
  EXPECT_EQ(h.newLog(), (std::vector<std::string>{
                            "HighWater directory created!",
                            "===== Create default files START =====", "===== Create default files END ====="}));
  EXPECT_TRUE(fs::is_empty(h.folder())) << "neither an empty history nor an empty value file";
  // The next start-up makes them all, the history with its header.
  h.plugin->loadOrCreateFiles();
  EXPECT_EQ(readBytes(h.historyFile()), kHeaderLine);
  EXPECT_EQ(readBytes(h.valueFile("hoopsMMR")), "0");
}

#endif

}  // namespace
