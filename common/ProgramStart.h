// What corvanhost and highwater-history do first: take the command line as UTF-8 words, and make
// the standard streams carry the same bytes on every platform.
#pragma once

#include <string>
#include <vector>

#include "Utf8.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#endif

// The command line as UTF-8 words, the program's name first: on Windows read again from the
// wide command line, so that a folder of any name can be given whatever the code page.
inline std::vector<std::string> commandLineWords(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(pathText(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return words;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

// Puts standard input, output and error in binary mode on Windows, so that lines end with LF as
// written and a CR LF read stays as it is; elsewhere they already are.
inline void useBinaryStandardStreams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}
