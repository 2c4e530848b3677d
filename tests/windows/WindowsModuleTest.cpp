// The DLL as Windows sees it: its version resource and the history tool's, corvanhost.exe and
// highwater-history.exe on names beyond the ANSI code page, and two corvanhost.exe appending to one
// history.
#include <gtest/gtest.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "Expected.h"
#include "ModuleInHost.h"
#include "Process.h"
#include "TestFiles.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

// Looks `name` up in the string table for language 0409 and code page 04b0. The length
// VerQueryValueW reports for a string counts its terminating null, so one is taken off:
// "HighWater.dll" is reported as 14 and returned as 13 characters. A missing entry comes back as
// an empty string, which then fails the caller's comparison.
std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) return L"";
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

// The module and the history tool each carry the project's version, as Windows shows it in a
// file's properties.
TEST(WindowsModule, TheVersionResourcesNameTheFileAndItsVersion) {
  const struct {
    fs::path file;
    const wchar_t* originalName;
  } files[] = {{pathFromText(HIGHWATER_MODULE), L"HighWater.dll"},
               {pathFromText(HIGHWATER_HISTORY), L"highwater-history.exe"}};
  for (const auto& [file, originalName] : files) {
    SCOPED_TRACE(pathText(file));
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, (0u << 16) | 57u);
    EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, (0u << 16) | 57u);

    EXPECT_EQ(versionString(info, L"FileVersion"), L"" HIGHWATER_VERSION);
    EXPECT_EQ(versionString(info, L"ProductVersion"), L"" HIGHWATER_VERSION);
    EXPECT_EQ(versionString(info, L"OriginalFilename"), originalName);
  }
}

// A name the ANSI code page cannot hold anywhere: in the data path, and beside HighWater's files
// (a copy a Cyrillic system names, a sync client's conflict copy in CJK, an emoji). corvanhost.exe
// loads the module there, which restores the stored peak and lands a new one, and
// highwater-history.exe summarises the folder.
TEST(WindowsModule, CorvanhostAndTheHistoryToolTakeNamesBeyondTheCodePage) {
  TempDir scratch;
  const fs::path dataPath =
      scratch.path() / L"J\u00fcrgen \u0414\u0430\u043d\u043d\u044b\u0435" / L"\u6570\u636e \U0001F3C6";
  const fs::path folder = dataPath / "HighWater";
  fs::create_directories(folder);
  writeBytes(folder / "duelMMR.txt", "1500");
  writeBytes(folder / "HighWater.csv", expected::kHeaderLine + "Duel,1500,Champion I Div 2,05/03/2021\r\n");
  for (const wchar_t* name : {L"HighWater - \u041a\u043e\u043f\u0438\u044f.csv",
                              L"HighWater (\u885d\u7a81\u30b3\u30d4\u30fc).csv", L"\U0001F3C6 peaks.txt"}) {
    writeBytes(folder / name, "someone else's\r\n");
  }
  writeBytes(scratch.path() / "session.txt",
             "load\nshow duelMMR\nonline on\nplaylist 13\nrank 13 20 0 30\nrating 13 1701.2\nevent matchend\nunload\n");

  const ProcessResult run =
      runProcess({CORVANHOST, "--data", pathText(dataPath), pathText(scratch.path() / "session.txt")}, scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("duelMMR=1500\n"), std::string::npos) << run.out;
  EXPECT_EQ(readBytes(expected::valueFile(dataPath, "standardMMR")), "1701");
  EXPECT_NE(readBytes(expected::historyFile(dataPath)).find("\r\nStandard,1701,"), std::string::npos);

  const ProcessResult summary = runProcess({HIGHWATER_HISTORY, "summary", pathText(dataPath)}, scratch.path());
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_TRUE(std::regex_search(summary.out, std::regex("\nDuel +1500 +1500 "))) << summary.out;
  EXPECT_TRUE(std::regex_search(summary.out, std::regex("\nStandard +1701 +1701 "))) << summary.out;
}

// Each host's appends land at the end in one step, so rows from two hosts never mix.
TEST(WindowsModule, TwoHostsAppendToOneHistoryAndEveryRowIsWhole) {
  TempDir scratch;
  const fs::path data = scratch.path() / "data";
  fs::create_directory(data);
  // One session runs to its end first, so the two hosts start on a folder and a history that
  // already exist.
  writeBytes(scratch.path() / "first.txt", "load\nunload\n");
  ASSERT_EQ(runProcess({CORVANHOST, "--data", pathText(data), pathText(scratch.path() / "first.txt")}, scratch.path())
                .exitCode,
            0);

  constexpr int kPeaks = 1500;
  const std::pair<int, const char*> hosts[] = {{10, "Duel"}, {11, "Doubles"}};
  ProcessResult results[2];
  std::vector<std::thread> running;
  for (int which = 0; which < 2; ++which) {
    const std::string playlist = std::to_string(hosts[which].first);
    std::string script = "load\nonline on\nplaylist " + playlist + "\nrank " + playlist + " 16 0 20\n";
    // Ratings climb by one, so each match end is a new peak and owes the history one row.
    for (int rating = 1; rating <= kPeaks; ++rating) {
      script += "rating " + playlist + " " + std::to_string(rating) + "\nevent matchend\n";
    }
    const fs::path own = scratch.path() / ("host" + std::to_string(which));
    fs::create_directory(own);
    writeBytes(own / "session.txt", script + "unload\n");
    // `which` and `own` are copied because they change or end with the loop's turn; each thread
    // writes only its own slot of `results`, which is read after the joins.
    running.emplace_back([&, which, own] {
      results[which] = runProcess({CORVANHOST, "--data", pathText(data), pathText(own / "session.txt")}, own);
    });
  }
  for (std::thread& host : running) host.join();
  // On a busy machine one host's turn may outlast the other's brief wait: that append then logs
  // its failure and its row waits for the next one. What is promised is below: every row whole,
  // each host's rows in order, none lost.
  for (const ProcessResult& result : results) EXPECT_EQ(result.exitCode, 0) << result.err;

  const std::string history = readBytes(expected::historyFile(data));
  ASSERT_TRUE(history.starts_with("GameMode,PeakMMR,Rank,DateAchieved\r\n"));
  EXPECT_TRUE(history.ends_with("\r\n")) << "the history ends with a whole line";
  // A mode not seen yet reads as 0, so its first row must be 1. After Duel 7 only Duel 8 passes: a
  // lost row shows as 9, a repeated one as 7, and Doubles rows in between don't matter.
  std::map<std::string, int> last;
  int rows = 0;
  const std::regex row("(Duel|Doubles),([0-9]+),Champion I Div 1,[0-9]{2}/[0-9]{2}/[0-9]{4}");
  const std::vector<std::string> lines = crLfLines(history);
  for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
    std::smatch fields;
    if (!std::regex_match(*line, fields, row)) {
      ADD_FAILURE() << "not a whole row: \"" << *line << '"';
      continue;
    }
    EXPECT_EQ(std::stoi(fields[2]), last[fields[1]] + 1) << "the next row of " << fields[1];
    last[fields[1]] = std::stoi(fields[2]);
    ++rows;
  }
  // Catches rows missing from the end of a host's run, which leave no gap for the check above to
  // see.
  EXPECT_EQ(rows, 2 * kPeaks);
}

// With the DLL loaded and idle, the history is the player's: a program may save it by putting a
// file in its place (MoveFileExW over it, as .NET's File.Move and many editors save; ReplaceFileW)
// and open it alone, for the plug-in holds no handle of its folder's files between events; and
// highwater-history's restore still sees that a game has the plug-in loaded, and writes nothing.
TEST(WindowsModule, WhileTheDllIsLoadedAndIdleTheHistoryIsThePlayers) {
  ModuleInHost m;
  m.report(10, 1500.0f, {16, 1, 20});
  writeBytes(m.file("doublesMMR"), "1000");
  const std::string saved = expected::kHeaderLine + "Doubles,1600,Champion I Div 2,05/03/2021\r\n";
  const fs::path temporary = m.folder() / "saved.tmp";
  const std::pair<const char*, std::function<bool()>> saves[] = {
      {"MoveFileExW",
       [&] { return MoveFileExW(temporary.c_str(), m.history().c_str(), MOVEFILE_REPLACE_EXISTING) != 0; }},
      {"ReplaceFileW",
       [&] { return ReplaceFileW(m.history().c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr) != 0; }},
  };
  for (const auto& [how, save] : saves) {
    writeBytes(temporary, saved);
    EXPECT_TRUE(save()) << how << " refused: " << GetLastError();
    const HANDLE alone = CreateFileW(m.history().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << how << ": an exclusive open refused: " << GetLastError();
    if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);

    const ProcessResult restore = runProcess({HIGHWATER_HISTORY, "restore", pathText(m.data.path())}, m.data.path());
    EXPECT_EQ(restore.exitCode, 1) << how << restore.out << restore.err;
    EXPECT_NE(restore.err.find("close the game first"), std::string::npos) << how << restore.err;
    EXPECT_EQ(readBytes(m.file("doublesMMR")), "1000") << how << ": nothing written while the game runs";
  }
}

}  // namespace
