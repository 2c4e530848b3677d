// The extended-length form of a Windows path ("\\?\C:\..."), in which a file call takes up to
// 32,767 characters instead of 260: a module cannot opt in to long paths (only a program's manifest
// can, and only where the system allows it), so every path the store and highwater-history hand a
// Win32 file call, or the C++ library's file calls, is in this form. The form itself is pure, so
// that every build tests it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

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

// What a file call is given for `path`: on Windows its full path (GetFullPathNameW) in the
// extended-length form, so that no path is too long; where the system cannot make the full path,
// the path as it is, whose call then fails as it would have. Elsewhere the path as it is.
inline std::filesystem::path systemPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  const std::wstring& given = path.native();
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return extendedLengthPath(full);
#else
  return path;
#endif
}
