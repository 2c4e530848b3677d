// The entry point of a console program whose code starts at wmain, with its words in UTF-16.

#include "ConsoleEntry.h"

extern "C" int __cdecl wmain(int, wchar_t**, wchar_t**);

extern "C" int wmainCRTStartup() { runConsoleProgram(wmain); }
