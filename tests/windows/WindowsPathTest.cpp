// What only Windows can answer: backslash paths and data paths beyond the ANSI code page.
#include <gtest/gtest.h>

#include "ExtendedLengthPath.h"
#include "PluginHarness.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowsPath, TheDataFolderIsTheDataPathAndBackslashHighWater) {
  const fs::path host(L"C:\\Users\\J\u00fcrgen\\CorvanMod\\data");
  EXPECT_EQ(dataFolderOf(host).wstring(), L"C:\\Users\\J\u00fcrgen\\CorvanMod\\data\\HighWater");
  EXPECT_EQ(valueFilePath(host, "snowdayMMR").wstring(),
            L"C:\\Users\\J\u00fcrgen\\CorvanMod\\data\\HighWater\\snowdayMMR.txt");
  EXPECT_EQ(historyFilePath(host).wstring(), L"C:\\Users\\J\u00fcrgen\\CorvanMod\\data\\HighWater\\HighWater.csv");
}

TEST(WindowsPath, ADataPathWithNonAsciiFoldersWorksEndToEnd) {
  PluginHarness h;
  // "Jürgen", then a folder named in Chinese characters: neither fits the ANSI code page.
  const fs::path dataPath = h.dataDir.path() / L"J\u00fcrgen" / L"\u6570\u636e\u6587\u4ef6\u5939";
  fs::create_directories(dataPath);
  h.host.game.dataPath = dataPath;
  h.plugin->onLoad();
  EXPECT_EQ(h.host.logLines()[1], "HighWater directory created!");

  h.playing(11, 1234.5f, 12, 14, 1);
  h.host.deliverEvent(kMatchEndedEvent);
  EXPECT_EQ(readBytes(expected::valueFile(dataPath, "doublesMMR")), "1234");
  const std::string history = readBytes(expected::historyFile(dataPath));
  EXPECT_EQ(history, "GameMode,PeakMMR,Rank,DateAchieved\r\nDoubles,1234,Diamond II Div 2,05/03/2021\r\n");

  // A later start finds the folder and restores the peak from it.
  PluginHarness again;
  again.host.game.dataPath = dataPath;
  again.plugin->onLoad();
  EXPECT_EQ(again.host.logLines()[1], "HighWater directory found!");
  EXPECT_EQ(again.value("doublesMMR"), 1234.0f);
  EXPECT_TRUE(again.host.logLines().size() == expected::kLoadPassLines + 1);
}

// Win32 file calls refuse a path over 260 characters unless it is in the extended-length form
// (a module cannot opt in to long paths), which the store gives every call; its conversion is
// ExtendedLengthPathTest's. Wine has no such limit: here a long data path, in Cyrillic, CJK and
// emoji, shows that the form reaches every call and works end to end.
TEST(WindowsPath, ADataPathOverTheOldLimitWorksEndToEnd) {
  TempDir scratch;
  fs::path dataPath = scratch.path();
  for (const wchar_t* level :
       {L"\u0414\u0430\u043d\u043d\u044b\u0435 \u0438\u0433\u0440\u044b", L"\u6570\u636e", L"\U0001F3C6 peaks"}) {
    dataPath /= std::wstring(level) + L" " + std::wstring(80, L'x');
  }
  ASSERT_GT(dataPath.native().size(), 300u);
  // The test's own file calls take the long form too, as a test program opts in to nothing either.
  fs::create_directories(systemPath(dataPath));
  {
    PluginHarness h;
    h.host.game.dataPath = dataPath;
    h.plugin->onLoad();
    EXPECT_EQ(h.host.logLines()[1], "HighWater directory created!");
    h.playing(11, 1234.5f, 12, 14, 1);
    h.host.deliverEvent(kMatchEndedEvent);
    EXPECT_EQ(readBytes(systemPath(expected::valueFile(dataPath, "doublesMMR"))), "1234");
  }
  {
    PluginHarness again;
    again.host.game.dataPath = dataPath;
    again.plugin->onLoad();
    EXPECT_EQ(again.value("doublesMMR"), 1234.0f);
  }
  std::error_code error;
  fs::remove_all(systemPath(scratch.path()), error);
}

}  // namespace
