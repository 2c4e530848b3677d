// Wine's <stdio.h> with the scanf forms taking a va_list, which the Universal C run time's header
// defines inline over its common entry points and Wine's leaves out, and the stream-buffer query
// that the C++ library's file streams use.
#pragma once

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

_ACRTIMP errno_t __cdecl _get_stream_buffer_pointers(FILE *stream, char ***base, char ***pointer, int **count);

static inline int __cdecl vfscanf(FILE *stream, const char *format, va_list args) {
  return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stream, format, NULL, args);
}

static inline int __cdecl vscanf(const char *format, va_list args) { return vfscanf(stdin, format, args); }

static inline int __cdecl vsscanf(const char *buffer, const char *format, va_list args) {
  return __stdio_common_vsscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format, NULL, args);
}

#ifdef __cplusplus
}
#endif
