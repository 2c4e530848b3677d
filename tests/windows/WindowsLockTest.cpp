// Files other programs hold open, as Windows players' machines have them: a spreadsheet that
// keeps the history open denying writers, a scanner that looks at a file for a moment. The
// holder is a process of its own, so Windows' share modes apply between two processes.
#include <gtest/gtest.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "FileStore.h"
#include "HeldValueFile.h"
#include "PluginHarness.h"
#include "Process.h"

namespace fs = std::filesystem;

namespace {

const std::string kFailedRow = "Failed to update HighWater.csv";

// hold-file, started on `path`; it holds the file from construction on.
class Holder {
 public:
  // `milliseconds` < 0: held until release().
  Holder(const fs::path& path, const char* share, int milliseconds = -1) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    CreatePipe(&inputRead, &input_, &inherit, 0);
    CreatePipe(&output_, &outputWrite, &inherit, 0);
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = quoteArgument(pathFromText(HOLD_FILE).wstring()) + L" " + quoteArgument(path.wstring()) +
                               L" " + quoteArgument(pathFromText(share).wstring());
    if (milliseconds >= 0) commandLine += L" " + std::to_wstring(milliseconds);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    if (!started) {
      ADD_FAILURE() << "hold-file did not start";
      return;
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    std::string said;
    char c = 0;
    DWORD got = 0;
    while (!said.ends_with("\n") && ReadFile(output_, &c, 1, &got, nullptr) && got == 1) said += c;
    EXPECT_EQ(said, "held\r\n");  // text mode
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    release();
    CloseHandle(output_);
  }

  // The holder's process number.
  unsigned long number() const { return GetProcessId(process_); }

  // Lets the file go and waits until the holder has ended.
  void release() {
    if (input_ != nullptr) CloseHandle(input_);
    input_ = nullptr;
    if (process_ != nullptr) {
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    process_ = nullptr;
  }

 private:
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE process_ = nullptr;
};

std::string rowsOf(PluginHarness& h) { return readBytes(h.historyFile()).substr(expected::kHeaderLine.size()); }

void peak(PluginHarness& h, int32_t playlist, float rating) {
  h.playing(playlist, rating, 20, 16, 1);
  h.host.deliverEvent(expected::kMatchEndedEvent);
}

TEST(WindowsLock, RowsRefusedByASpreadsheetLandInOrderOnceItLetsGo) {
  PluginHarness h;
  h.plugin->onLoad();
  h.newLog();
  {
    Holder spreadsheet(h.historyFile(), "read");
    peak(h, 10, 1500.0f);
    peak(h, 11, 1600.0f);
    EXPECT_EQ(h.newLog(), std::vector<std::string>(2, kFailedRow));
    EXPECT_EQ(readBytes(h.valueFile("doublesMMR")), "1600") << "the value files are not held";
    EXPECT_EQ(rowsOf(h), "");
  }
  peak(h, 10, 1700.0f);
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_EQ(rowsOf(h),
            "Duel,1500,Champion I Div 2,05/03/2021\r\nDoubles,1600,Champion I Div 2,05/03/2021\r\n"
            "Duel,1700,Champion I Div 2,05/03/2021\r\n");

  // Still held at the last peak; let go while the plug-in unloads.
  Holder closing(h.historyFile(), "read", 300);
  peak(h, 13, 1800.0f);
  EXPECT_EQ(h.newLog(), std::vector<std::string>{kFailedRow});
  h.plugin->onUnload();
  EXPECT_TRUE(h.newLog().empty());
  EXPECT_TRUE(
      rowsOf(h).ends_with("Duel,1700,Champion I Div 2,05/03/2021\r\nStandard,1800,Champion I Div 2,05/03/2021\r\n"));
}

// A spreadsheet keeps the history open, sharing it for reading only, through the game's end: the
// rows wait on the disk, and the next start after it lets go writes each of them once.
TEST(WindowsLock, RowsHeldOutThroughTheGamesEndLandOnceAtTheNextStart) {
  PluginHarness h;
  h.plugin->onLoad();
  h.newLog();
  const std::string rows =
      "Duel,1500,Champion I Div 2,05/03/2021\r\nDoubles,1600,Champion I Div 2,05/03/2021\r\n"
      "Standard,1700,Champion I Div 2,05/03/2021\r\nHoops,1800,Champion I Div 2,05/03/2021\r\n";
  {
    Holder spreadsheet(h.historyFile(), "read");
    peak(h, 10, 1500.0f);
    peak(h, 11, 1600.0f);
    peak(h, 13, 1700.0f);
    peak(h, 27, 1800.0f);
    h.restart();  // the game ends
    EXPECT_EQ(h.newLog(), std::vector<std::string>(5, kFailedRow));
  }
  for (int start = 0; start < 2; ++start) {
    h.plugin->loadOrCreateFiles();
    EXPECT_EQ(h.newLog().size(), expected::kLoadPassLines) << start;
    EXPECT_EQ(rowsOf(h), rows) << start;
    h.restart();
  }
  for (const auto& entry : fs::directory_iterator(h.folder())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("HighWater-waiting.")) << entry.path();
  }
}

// A held value file's peak is the one the next start loads (HeldValueFile.h): another program
// holds it open, sharing neither writing nor deleting.
TEST(WindowsLock, AValueFileHeldThroughTheEndGetsItsPeakAtTheNextStart) {
  PluginHarness h;
  checkAValueFileHeldThroughTheEnd(h, [&] { return std::make_unique<Holder>(h.valueFile("duelMMR"), "read"); });
}

// A spreadsheet saves the history while the plug-in is loaded, as Windows programs save: its new
// content written to a file of its own, HighWater.csv renamed to a backup, the new file renamed
// into its place, the backup deleted.
// Every step succeeds, and the next row lands in the new file.
TEST(WindowsLock, ASpreadsheetSavesOverTheHistoryWhileThePluginIsLoaded) {
  PluginHarness h;
  h.plugin->onLoad();
  peak(h, 10, 1500.0f);
  const std::string saved = "GameMode;PeakMMR;Rank;DateAchieved\r\nDuel;1500;Champion I Div 2;05.03.21\r\n";
  const fs::path temporary = h.folder() / "lu1234.tmp";
  const fs::path backup = h.folder() / "HighWater.csv.bak";
  writeBytes(temporary, saved);
  EXPECT_TRUE(MoveFileExW(h.historyFile().c_str(), backup.c_str(), 0)) << "refused: " << GetLastError();
  EXPECT_TRUE(MoveFileExW(temporary.c_str(), h.historyFile().c_str(), 0)) << "refused: " << GetLastError();
  EXPECT_TRUE(DeleteFileW(backup.c_str())) << "refused: " << GetLastError();
  peak(h, 11, 1600.0f);
  EXPECT_EQ(readBytes(h.historyFile()), saved + "Doubles,1600,Champion I Div 2,05/03/2021\r\n");
}

// A run killed with its rows waiting, under a number Windows has since handed to another program:
// the rows land when that program started after the file was last written, and are left to it
// when it ran before (a host of an earlier version, which holds no mark of its own).
TEST(WindowsLock, AKilledRunsRowsLandThoughItsNumberNowNamesAnotherProgram) {
  const std::string row = "Duel,1500,Champion I Div 2,05/03/2021\r\n";
  for (const bool writtenBeforeItStarted : {true, false}) {
    PluginHarness h;
    h.registerVariables();
    fs::create_directory(h.folder());
    writeBytes(h.historyFile(), expected::kHeaderLine);
    writeBytes(h.folder() / "other.txt", "");
    Holder other(h.folder() / "other.txt", "read");
    const fs::path waiting = h.folder() / ("HighWater-waiting." + std::to_string(other.number()) + ".csv");
    writeBytes(waiting, row);
    if (writtenBeforeItStarted) fs::last_write_time(waiting, fs::last_write_time(waiting) - std::chrono::hours(1));
    h.plugin->loadOrCreateFiles();
    EXPECT_EQ(rowsOf(h), writtenBeforeItStarted ? row : "") << writtenBeforeItStarted;
    EXPECT_EQ(fs::exists(waiting), !writtenBeforeItStarted) << writtenBeforeItStarted;
  }
}

TEST(WindowsLock, AFileHeldForAMomentIsWaitedFor) {
  // A scanner that lets no one else in.
  const std::pair<const char*, const char*> held[] = {{"duelMMR.txt", "none"}, {"HighWater.csv", "none"}};
  for (const auto& [name, share] : held) {
    PluginHarness h;
    h.plugin->onLoad();
    h.newLog();
    {
      Holder scanner(h.folder() / name, share, 10);
      peak(h, 10, 1500.0f);
    }
    EXPECT_TRUE(h.newLog().empty()) << name;
    EXPECT_EQ(readBytes(h.valueFile("duelMMR")), "1500") << name;
    EXPECT_EQ(rowsOf(h), "Duel,1500,Champion I Div 2,05/03/2021\r\n") << name;
  }
}

// Where deletes are not POSIX-style (FAT32 and exFAT, Windows before 10 1903, Wine), a file
// removed while another program holds it open keeps its name until that program lets go, and
// meanwhile the name cannot be taken again: a replacement put there would fail, or (Wine) go with
// the removed file. The store's removal frees the name at once.
TEST(WindowsLock, ARemovedFileAnIndexerHoldsFreesItsNameAtOnce) {
  TempDir scratch;
  const fs::path path = scratch.path() / "HighWater-waiting.7.csv";
  writeBytes(path, "rows that landed\r\n");
  Holder indexer(path, "all");
  EXPECT_TRUE(filestore::removeFile(path));
  EXPECT_TRUE(filestore::replaceFile(path, "rows that wait again\r\n"));
  indexer.release();
  EXPECT_EQ(readBytes(path), "rows that wait again\r\n");
  std::vector<fs::path> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{path}) << "the removed file is gone once let go";
}

}  // namespace
