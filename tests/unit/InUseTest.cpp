// The in-use mark: while loaded, the plug-in tells highwater-history that it writes its folder.
#include <gtest/gtest.h>

#include "PluginHarness.h"

namespace fs = std::filesystem;

namespace {

using expected::kHeaderLine;

// While loaded, the plug-in marks its folder as in use, so that highwater-history's restore does
// not write a value file the plug-in would write over; the mark goes with the plug-in.
TEST(InUse, ALoadedPlugInMarksItsFolderUntilItGoes) {
  for (const bool firstRun : {true, false}) {
    PluginHarness h;
    h.registerVariables();
    if (!firstRun) {
      fs::create_directory(h.folder());
      writeBytes(h.historyFile(), kHeaderLine);
    }
    EXPECT_FALSE(filestore::inUseByAnother(h.folder()));
    h.plugin->loadOrCreateFiles();
    EXPECT_TRUE(filestore::inUseByAnother(h.folder())) << firstRun;
    h.plugin.reset();
    EXPECT_FALSE(filestore::inUseByAnother(h.folder())) << firstRun;
  }
}

}  // namespace
