// The extended-length form of a Windows path ("\\?\C:\..."), in which a file call takes up to
// 32,767 characters instead of 260: a module cannot opt in to long paths (only a program's manifest
// can, and only where the system allows it), so every path the store hands a Win32 file call is
// in this form. Pure, so that every build tests it.
#pragma once

#include <string>
#include <string_view>

// `full` in the extended-length form. `full` is what GetFullPathNameW made of a path (absolute,
// backslashes only, "." and ".." gone), since the system takes an extended-length path as it is.
// A path already in a device form ("\\?\", "\\.\", "\??\") stays as it is, and so does anything
// that is neither a drive path nor a share.
inline std::wstring extendedLengthPath(std::wstring_view full) {
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\") || full.starts_with(L"\\??\\"))
    return std::wstring(full);
  // A share, \\server\share\...: \\?\UNC\server\share\...
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  const bool drive = full.size() >= 3 && full[1] == L':' && full[2] == L'\\' &&
                     ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z'));
  if (drive) return L"\\\\?\\" + std::wstring(full);
  return std::wstring(full);
}
