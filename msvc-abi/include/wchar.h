// Wine's <wchar.h> with the conversion state of the Universal C run time: the eight-byte
// _Mbstatet, which the C++ library embeds in stream positions, so that its size is the one a
// host built with Microsoft's compiler uses. Also the inline functions that run time's header
// defines and Wine's leaves out.
#pragma once

#define mbstate_t __wine_mbstate_t
#define mbrlen __wine_mbrlen
#define mbrtowc __wine_mbrtowc
#define mbsrtowcs __wine_mbsrtowcs
#define wcrtomb __wine_wcrtomb
#define wcsrtombs __wine_wcsrtombs
#include_next <wchar.h>
#undef mbstate_t
#undef mbrlen
#undef mbrtowc
#undef mbsrtowcs
#undef wcrtomb
#undef wcsrtombs

#include <corecrt.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef _Mbstatet mbstate_t;

_ACRTIMP size_t __cdecl mbrlen(const char *, size_t, mbstate_t *);
_ACRTIMP size_t __cdecl mbrtowc(wchar_t *, const char *, size_t, mbstate_t *);
_ACRTIMP size_t __cdecl mbsrtowcs(wchar_t *, const char **, size_t, mbstate_t *);
_ACRTIMP size_t __cdecl wcrtomb(char *, wchar_t, mbstate_t *);
_ACRTIMP size_t __cdecl wcsrtombs(char *, const wchar_t **, size_t, mbstate_t *);
_ACRTIMP long double __cdecl wcstold(const wchar_t *, wchar_t **);

static inline int __cdecl fwide(FILE *stream, int mode) {
  (void)stream;
  return mode;
}

static inline int __cdecl mbsinit(const mbstate_t *state) { return state == NULL || state->_Wchar == 0; }

HIGHWATER_VA_LIST_SCANF_FORMS(wchar_t, vfwscanf, vwscanf, vswscanf, __stdio_common_vfwscanf, __stdio_common_vswscanf)

#ifdef __cplusplus
}
#endif
