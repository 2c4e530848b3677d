// The entry point of a console program whose code starts at main.

#include "ConsoleEntry.h"

extern "C" int __cdecl main(int, char**, char**);

extern "C" int mainCRTStartup() { runConsoleProgram(main); }
