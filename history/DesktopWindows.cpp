// The desktop on Windows: the console window the program may have to itself, and the shell's open
// verb for the browser.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "Desktop.h"

namespace {

// Whether this program has the console window to itself, as when a folder was dropped on it or
// it was double-clicked.
bool ownsConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

void keepWindowOpen() {
  if (!ownsConsole() || !canAsk()) return;
  std::cerr << "Press Enter to close this window.\n";
  std::string line;
  std::getline(std::cin, line);
}

// A console, not just any character device: _isatty is true of NUL too, which answers nothing.
bool canAsk() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool interactive() {
  const char* noOpen = std::getenv("HIGHWATER_NO_OPEN");
  if (noOpen != nullptr && std::string_view(noOpen) == "1") return false;
  return _isatty(_fileno(stdout)) != 0;
}

bool openInBrowser(const std::filesystem::path& file) {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}
