// Fails one of a loaded module's file calls on purpose, the Windows way: the module's import
// address table gets a function of ours in place of each file call of kernel32 and the C run
// time, which counts the calls and makes the chosen one fail with a chosen error (or ends the
// process right there, as a crash or a power cut would). The module itself is the shipped one,
// unchanged; only its table in this process's memory is patched.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "ImportTable.h"

namespace faults {

struct Plan {
  int failAt = 0;  // the call that fails, counting from 1; 0: none, the calls are only counted
  DWORD error = 0;
  bool end = false;  // ends the process at that call instead
};

// Each thread counts the calls it makes, so that several can sweep at once, each with a module of
// its own.
inline thread_local Plan gPlan;
inline thread_local int gCalls = 0;
inline thread_local const char* gFailed = "";  // the name of the call that failed
// Called as each call begins, before it is counted: a test may act there (another host's turn
// at the file, say) and choose to fail the call itself (gPlan.failAt = gCalls + 1).
inline std::function<void(std::string_view name)> gOnCall;

// The C run time's error for a Windows error, for the calls that report through errno.
inline int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// Counts a call; true when it is the one to fail, with the error set both ways.
inline bool strike(const char* name) {
  if (gOnCall) gOnCall(name);
  if (++gCalls != gPlan.failAt) return false;
  if (gPlan.end) TerminateProcess(GetCurrentProcess(), 99);
  gFailed = name;
  SetLastError(gPlan.error);
  errno = errnoOf(gPlan.error);
  return true;
}

// Another program holds the history through the session: every open of it to append is refused.
// Refused as write-protected, which no append waits out (a spreadsheet's sharing violation is
// waited out for up to a second at unload), so that a sweep over a held history stays quick.
inline thread_local bool gHistoryHeld = false;

inline HANDLE WINAPI createFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE model) {
  if (strike("CreateFileW")) return INVALID_HANDLE_VALUE;
  if (gHistoryHeld && (access & FILE_APPEND_DATA) != 0 && std::wstring_view(path).ends_with(L"HighWater.csv")) {
    SetLastError(ERROR_WRITE_PROTECT);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, security, disposition, flags, model);
}
inline BOOL WINAPI writeFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED at) {
  if (strike("WriteFile")) return FALSE;
  return WriteFile(file, bytes, size, written, at);
}
inline BOOL WINAPI readFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD got, LPOVERLAPPED at) {
  if (strike("ReadFile")) return FALSE;
  return ReadFile(file, bytes, size, got, at);
}
inline BOOL WINAPI flushFileBuffers(HANDLE file) {
  if (strike("FlushFileBuffers")) return FALSE;
  return FlushFileBuffers(file);
}
inline BOOL WINAPI deleteFileW(LPCWSTR path) {
  if (strike("DeleteFileW")) return FALSE;
  return DeleteFileW(path);
}
// Windows refuses to rename onto a file with the read-only attribute (access denied); Wine, run as
// root, lets the rename through. The hook refuses as Windows does, and counts what it refused.
inline thread_local int gReadOnlyRefusals = 0;
inline BOOL WINAPI moveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (strike("MoveFileExW")) return FALSE;
  const DWORD attributes = GetFileAttributesW(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ++gReadOnlyRefusals;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}
inline BOOL WINAPI setFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  if (strike("SetFilePointerEx")) return FALSE;
  return SetFilePointerEx(file, distance, position, method);
}
inline BOOL WINAPI setEndOfFile(HANDLE file) {
  if (strike("SetEndOfFile")) return FALSE;
  return SetEndOfFile(file);
}
// The named objects and processes the plug-in looks at, and only those: the module's run time
// calls some of the same functions for objects of its own, which are passed on uncounted.
inline bool isHighWaterObject(LPCWSTR name) {
  return name != nullptr && std::wstring_view(name).starts_with(L"Local\\HighWater-");
}
// The process the plug-in has open to look at and its writers' turn (one of each at a time);
// plain handles, so that no thread's start runs code.
inline thread_local HANDLE gProcessLookedAt = nullptr;
inline thread_local HANDLE gTurn = nullptr;
inline HANDLE WINAPI createMutexW(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCWSTR name) {
  if (!isHighWaterObject(name)) return CreateMutexW(security, owned, name);
  if (strike("CreateMutexW")) return nullptr;
  const HANDLE turn = CreateMutexW(security, owned, name);
  if (turn != nullptr) gTurn = turn;
  return turn;
}
inline BOOL WINAPI releaseMutex(HANDLE mutex) {
  if (mutex == gTurn && strike("ReleaseMutex")) return FALSE;
  return ReleaseMutex(mutex);
}
inline HANDLE WINAPI createEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial, LPCWSTR name) {
  if (isHighWaterObject(name) && strike("CreateEventW")) return nullptr;
  return CreateEventW(security, manual, initial, name);
}
inline HANDLE WINAPI openEventW(DWORD access, BOOL inherit, LPCWSTR name) {
  if (isHighWaterObject(name) && strike("OpenEventW")) return nullptr;
  return OpenEventW(access, inherit, name);
}
inline BOOL WINAPI getFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  if (strike("GetFileInformationByHandle")) return FALSE;
  return GetFileInformationByHandle(file, information);
}
inline HANDLE WINAPI openProcess(DWORD access, BOOL inherit, DWORD process) {
  if (strike("OpenProcess")) return nullptr;
  const HANDLE handle = OpenProcess(access, inherit, process);
  if (handle != nullptr) gProcessLookedAt = handle;
  return handle;
}
inline BOOL WINAPI getProcessTimes(HANDLE process, LPFILETIME created, LPFILETIME exited, LPFILETIME kernel,
                                   LPFILETIME user) {
  if (process == gProcessLookedAt && strike("GetProcessTimes")) return FALSE;
  return GetProcessTimes(process, created, exited, kernel, user);
}
inline DWORD WINAPI waitForSingleObject(HANDLE object, DWORD milliseconds) {
  if ((object == gProcessLookedAt || object == gTurn) && strike("WaitForSingleObject")) return WAIT_FAILED;
  return WaitForSingleObject(object, milliseconds);
}
// A close that fails still lets the handle go, as Windows does; only its answer is the failure.
inline BOOL WINAPI closeHandle(HANDLE handle) {
  const bool fails = strike("CloseHandle");
  if (handle == gProcessLookedAt) gProcessLookedAt = nullptr;
  if (handle == gTurn) gTurn = nullptr;
  const BOOL closed = CloseHandle(handle);
  if (fails) SetLastError(gPlan.error);
  return fails ? FALSE : closed;
}
inline int __cdecl wopen(const wchar_t* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int mode = va_arg(rest, int);
  va_end(rest);
  if (strike("_wopen")) return -1;
  return _wopen(path, flags, mode);
}
inline int __cdecl write(int descriptor, const void* bytes, unsigned size) {
  if (strike("_write")) return -1;
  return _write(descriptor, bytes, size);
}
inline int __cdecl read(int descriptor, void* bytes, unsigned size) {
  if (strike("_read")) return -1;
  return _read(descriptor, bytes, size);
}
inline int __cdecl commit(int descriptor) {
  if (strike("_commit")) return -1;
  return _commit(descriptor);
}
inline int __cdecl close(int descriptor) {
  const bool fails = strike("_close");
  const int closed = _close(descriptor);
  if (fails) errno = errnoOf(gPlan.error);
  return fails ? -1 : closed;
}

struct Hook {
  const char* name;
  void* function;
};

inline const Hook kHooks[] = {
    {"CreateFileW", reinterpret_cast<void*>(&createFileW)},
    {"WriteFile", reinterpret_cast<void*>(&writeFile)},
    {"ReadFile", reinterpret_cast<void*>(&readFile)},
    {"FlushFileBuffers", reinterpret_cast<void*>(&flushFileBuffers)},
    {"MoveFileExW", reinterpret_cast<void*>(&moveFileExW)},
    {"DeleteFileW", reinterpret_cast<void*>(&deleteFileW)},
    {"SetFilePointerEx", reinterpret_cast<void*>(&setFilePointerEx)},
    {"SetEndOfFile", reinterpret_cast<void*>(&setEndOfFile)},
    {"CloseHandle", reinterpret_cast<void*>(&closeHandle)},
    {"CreateEventW", reinterpret_cast<void*>(&createEventW)},
    {"OpenEventW", reinterpret_cast<void*>(&openEventW)},
    {"GetFileInformationByHandle", reinterpret_cast<void*>(&getFileInformationByHandle)},
    {"OpenProcess", reinterpret_cast<void*>(&openProcess)},
    {"GetProcessTimes", reinterpret_cast<void*>(&getProcessTimes)},
    {"WaitForSingleObject", reinterpret_cast<void*>(&waitForSingleObject)},
    {"CreateMutexW", reinterpret_cast<void*>(&createMutexW)},
    {"ReleaseMutex", reinterpret_cast<void*>(&releaseMutex)},
    {"_wopen", reinterpret_cast<void*>(&wopen)},
    {"_write", reinterpret_cast<void*>(&write)},
    {"_read", reinterpret_cast<void*>(&read)},
    {"_commit", reinterpret_cast<void*>(&commit)},
    {"_close", reinterpret_cast<void*>(&close)},
};

// Puts the hooks into `module`'s import address table; returns how many entries it replaced.
inline int patchImports(HMODULE module) {
  int patched = 0;
  for (const Hook& hook : kHooks) patched += patchImport(module, hook.name, hook.function);
  return patched;
}

}  // namespace faults
