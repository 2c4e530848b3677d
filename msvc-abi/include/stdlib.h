// Wine's <stdlib.h> with what the Universal C run time's header adds and Wine's leaves out, and
// with atexit and _onexit as the static run time's: each module keeps its own table (see the
// start-up library), so they are not imported.
#pragma once

#define atexit __wine_atexit
#define _onexit __wine_onexit
#include_next <stdlib.h>
#undef atexit
#undef _onexit
#include <corecrt_startup.h>
#include <errno.h>
#include <process.h>

#ifdef __cplusplus
extern "C" {
#endif

int __cdecl atexit(void(__cdecl *function)(void));
_onexit_t __cdecl _onexit(_onexit_t function);
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int flags, unsigned int mask);
_ACRTIMP errno_t __cdecl _dupenv_s(char **, size_t *, const char *);

static inline int __cdecl at_quick_exit(void(__cdecl *function)(void)) { return _crt_at_quick_exit(function); }

#ifdef __cplusplus
}
#endif
