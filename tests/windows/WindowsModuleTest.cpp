// The DLL as Windows sees it: its version resource, and corvanhost.exe on a data path beyond the
// ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "Process.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) return L"";
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST(WindowsModule, TheVersionResourceNamesTheDllAndItsVersion) {
  const fs::path module = fs::u8path(HIGHWATER_MODULE);
  DWORD size = GetFileVersionInfoSizeW(module.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(module.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, (0u << 16) | 57u);
  EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, (0u << 16) | 57u);

  EXPECT_EQ(versionString(info, L"FileVersion"), L"1.0.0.57");
  EXPECT_EQ(versionString(info, L"ProductVersion"), L"1.0.0.57");
  EXPECT_EQ(versionString(info, L"OriginalFilename"), L"HighWater.dll");
}

TEST(WindowsModule, CorvanhostTakesANonAsciiDataPath) {
  TempDir scratch;
  const fs::path dataPath = scratch.path() / L"J\u00fcrgen" / L"\u6570\u636e";
  fs::create_directories(dataPath);
  writeBytes(scratch.path() / "session.txt",
             "load\nonline on\nplaylist 13\nrank 13 20 0 30\nrating 13 1701.2\nevent matchend\nunload\nload\nshow "
             "standardMMR\n");
  std::u8string data = dataPath.u8string();
  std::u8string script = (scratch.path() / "session.txt").u8string();
  ProcessResult run = runProcess(
      {CORVANHOST, "--data", std::string(data.begin(), data.end()), std::string(script.begin(), script.end())},
      scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("standardMMR=1701\n")) << run.out;
  EXPECT_EQ(readBytes(dataPath / L"HighWater" / L"standardMMR.txt"), "1701");
}

}  // namespace
