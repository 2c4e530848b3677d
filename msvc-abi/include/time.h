// Wine's <time.h> with the Universal C run time's timespec and the inline forms of its _s
// functions, which the C++ library's clocks and waits and our local dates use.
#pragma once

#include_next <time.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _timespec64 {
  __time64_t tv_sec;
  long tv_nsec;
};

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

#ifndef TIME_UTC
#define TIME_UTC 1
#endif

_ACRTIMP int __cdecl _timespec64_get(struct _timespec64 *, int);

static inline int __cdecl timespec_get(struct timespec *time, int base) {
  return _timespec64_get((struct _timespec64 *)time, base);
}

static inline errno_t __cdecl localtime_s(struct tm *result, const time_t *time) {
  return _localtime64_s(result, time);
}

#ifdef __cplusplus
}
#endif
