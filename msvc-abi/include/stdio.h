// Wine's <stdio.h> with the scanf forms taking a va_list, which the Universal C run time's header
// defines inline over its common entry points and Wine's leaves out, and the stream-buffer query
// that the C++ library's file streams use.
#pragma once

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

_ACRTIMP errno_t __cdecl _get_stream_buffer_pointers(FILE *stream, char ***base, char ***pointer, int **count);

// The three scanf forms taking a va_list for one character type, over the run time's common entry
// points: from a stream, from standard input, from a string. <wchar.h> makes the wide ones.
#define HIGHWATER_VA_LIST_SCANF_FORMS(Char, fromStream, fromInput, fromString, commonStream, commonString)          \
  static inline int __cdecl fromStream(FILE *stream, const Char *format, va_list args) {                            \
    return commonStream(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stream, format, NULL, args);                             \
  }                                                                                                                 \
  static inline int __cdecl fromInput(const Char *format, va_list args) { return fromStream(stdin, format, args); } \
  static inline int __cdecl fromString(const Char *buffer, const Char *format, va_list args) {                      \
    return commonString(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format, NULL, args);                 \
  }

HIGHWATER_VA_LIST_SCANF_FORMS(char, vfscanf, vscanf, vsscanf, __stdio_common_vfscanf, __stdio_common_vsscanf)

#ifdef __cplusplus
}
#endif
