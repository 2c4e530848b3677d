// The extended-length form every Win32 file call of the store is given (store/ExtendedLengthPath.h).
#include <gtest/gtest.h>

#include "ExtendedLengthPath.h"

namespace {

TEST(ExtendedLengthPath, DrivePathsAndSharesTakeThePrefixAndDevicePathsStay) {
  const std::wstring longFolder(300, L'a');
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Users\\J\u00fcrgen\\HighWater\\duelMMR.txt", L"\\\\?\\C:\\Users\\J\u00fcrgen\\HighWater\\duelMMR.txt"},
      {L"z:\\tmp", L"\\\\?\\z:\\tmp"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"C:\\" + longFolder + L"\\HighWater.csv", L"\\\\?\\C:\\" + longFolder + L"\\HighWater.csv"},
      {L"\\\\server\\share\\HighWater\\HighWater.csv", L"\\\\?\\UNC\\server\\share\\HighWater\\HighWater.csv"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
      {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {L"\\??\\C:\\native", L"\\??\\C:\\native"},
      // Nothing GetFullPathNameW gives: left for the system to refuse.
      {L"relative\\name", L"relative\\name"},
      {L"1:\\x", L"1:\\x"},
  };
  for (const auto& [full, extended] : cases) EXPECT_EQ(extendedLengthPath(full), extended) << full.size();
}

}  // namespace
