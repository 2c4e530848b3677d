// The entry point of a console program whose code starts at main.

#include <corecrt_startup.h>
#include <stdlib.h>

extern "C" {
void __cdecl __highwater_start_program();
int __cdecl main(int, char **, char **);

int mainCRTStartup() {
  __highwater_start_program();
  _configure_narrow_argv(_crt_argv_unexpanded_arguments);
  _initialize_narrow_environment();
  exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
}
