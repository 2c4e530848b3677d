// Runs a program as a person would from a shell: arguments, standard input from a file, and its
// exit code, stdout and stderr collected.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "Utf8.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <psapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

// The exit code of a process the tests ended because it hung.
inline constexpr int kHungExitCode = 124;

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::size_t peakMemory = 0;  // the most memory it held at once, in bytes
};

#if defined(_WIN32)
// Quotes one argument by the rules the C runtime uses to split a command line.
inline std::wstring quoteArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}
#endif

// `arguments[0]` is the program. Arguments are UTF-8. `scratch` holds the captured output.
inline ProcessResult runProcess(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                                const std::filesystem::path& input = {}) {
  const std::filesystem::path out = scratch / "process-out.txt";
  const std::filesystem::path err = scratch / "process-err.txt";
  const std::filesystem::path in = input.empty() ? scratch / "process-in.txt" : input;
  if (input.empty()) writeBytes(in, "");
  ProcessResult result;
#if defined(_WIN32)
  std::wstring commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += quoteArgument(pathFromText(argument).wstring());
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto openFile = [&](const std::filesystem::path& path, bool write) {
    return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = openFile(in, false);
  startup.hStdOutput = openFile(out, true);
  startup.hStdError = openFile(err, true);
  PROCESS_INFORMATION process{};
  // Under Wine a process start now and then fails when many start at once; it is tried again.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process) != 0;
  }
  if (started) {
    // Its peak memory is read while it runs: Wine has none for a process that has ended. A process
    // that hangs (Wine has been seen to leave one so) is ended after two minutes, and fails.
    const ULONGLONG deadline = GetTickCount64() + 120'000;
    do {
      PROCESS_MEMORY_COUNTERS memory{};
      if (K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
        result.peakMemory = (std::max)(result.peakMemory, memory.PeakWorkingSetSize);
      }
      if (GetTickCount64() > deadline) TerminateProcess(process.hProcess, kHungExitCode);
    } while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakMemory = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  result.out = readBytes(out);
  result.err = readBytes(err);
  return result;
}
