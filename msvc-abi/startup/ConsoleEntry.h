// What both entry points of a console program do: start the run time, make the program's words
// and environment in its character type, and end with what the program returns. Each entry point
// is an object of its own, so that a program links only the one its main or wmain asks for.
#pragma once

#include <corecrt_startup.h>
#include <stdlib.h>

extern "C" void __cdecl __highwater_start_program();

// The words and the environment are made before the program's initializers run, as Microsoft's
// start-up makes them, so that a static object may read them.
template <typename Char>
[[noreturn]] void runConsoleProgram(int(__cdecl* program)(int, Char**, Char**)) {
  if constexpr (sizeof(Char) == sizeof(char)) {
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    __highwater_start_program();
    exit(program(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
  } else {
    _configure_wide_argv(_crt_argv_unexpanded_arguments);
    _initialize_wide_environment();
    __highwater_start_program();
    exit(program(*__p___argc(), *__p___wargv(), _get_initial_wide_environment()));
  }
}
