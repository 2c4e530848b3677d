// The entry point of a console program whose code starts at wmain, with its words in UTF-16.

#include <corecrt_startup.h>
#include <stdlib.h>

extern "C" {
void __cdecl __highwater_start_program();
int __cdecl wmain(int, wchar_t **, wchar_t **);

int wmainCRTStartup() {
  __highwater_start_program();
  _configure_wide_argv(_crt_argv_unexpanded_arguments);
  _initialize_wide_environment();
  exit(wmain(*__p___argc(), *__p___wargv(), _get_initial_wide_environment()));
}
}
