// Holds a file open as another program would, with a given share mode, so that the tests can
// see what HighWater does meanwhile. Prints "held" once the file is open; releases it after the
// given milliseconds, or else when its standard input ends.
// Usage: hold-file PATH read|none|all [MILLISECONDS]
//   read: others may read, not write (a spreadsheet that has the file open)
//   none: others may do nothing (a scanner that looks at the file)
//   all: others may read, write, rename and delete it (an indexer that keeps the file open)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: hold-file PATH read|none|all [MILLISECONDS]\n", stderr);
    return 2;
  }
  const DWORD share = std::wcscmp(argv[2], L"read") == 0  ? FILE_SHARE_READ
                      : std::wcscmp(argv[2], L"all") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                                          : 0;
  HANDLE file =
      CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold-file: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  if (argc > 3) {
    Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  } else {
    char ignored[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &got, nullptr) && got > 0) {
    }
  }
  CloseHandle(file);
  return 0;
}
