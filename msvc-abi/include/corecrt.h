// Wine's <corecrt.h> with the Universal C run time's conversion state type, which the C++
// library's <cstdio> and stream positions use: eight bytes, as in a host built with Microsoft's
// compiler.
#pragma once

#include_next <corecrt.h>

#ifndef _HW_MBSTATET_DEFINED
#define _HW_MBSTATET_DEFINED
#ifdef __cplusplus
extern "C" {
#endif
typedef struct _Mbstatet {
  unsigned long _Wchar;
  unsigned short _Byte;
  unsigned short _State;
} _Mbstatet;

_ACRTIMP __declspec(noreturn) void __cdecl _invalid_parameter_noinfo_noreturn(void);
#ifdef __cplusplus
}
#endif
#endif
