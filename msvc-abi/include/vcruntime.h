// The compiler-support declarations Microsoft's C++ library expects from the Visual C++ run time,
// written from their documented behaviour, over Wine's C run-time headers.
#pragma once

#include <corecrt.h>
#include <sal.h>
#include <vadefs.h>

#define _VCRUNTIME_H
#define _VCRTIMP __declspec(dllimport)
#define _VCRT_ALLOCATOR __declspec(allocator)
#define _VCRT_RESTRICT __declspec(restrict)
#define _VCRT_NOALIAS __declspec(noalias)
#define _VCRT_ALIGN(x) __declspec(align(x))

#ifndef __CRTDECL
#define __CRTDECL __cdecl
#endif
#ifndef _CRT_PACKING
#define _CRT_PACKING 8
#endif
#ifndef _HAS_EXCEPTIONS
#define _HAS_EXCEPTIONS 1
#endif
#define _CRT_HAS_CXX17 1
#define _CRT_GUARDOVERFLOW
#define _CRT_HYBRIDPATCHABLE
#define _CRT_BEGIN_C_HEADER __pragma(pack(push, _CRT_PACKING)) extern "C" {
#define _CRT_END_C_HEADER \
  }                       \
  __pragma(pack(pop))

#ifndef _CRT_STRINGIZE
#define _CRT_STRINGIZE_(x) #x
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#endif
#ifndef _CRT_WIDE
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#endif
#define _CRT_APPEND_(a, b) a##b
#define _CRT_APPEND(a, b) _CRT_APPEND_(a, b)
#define _CRT_UNUSED(x) (void)x

#ifndef _CRT_DEPRECATE_TEXT
#define _CRT_DEPRECATE_TEXT(text) __declspec(deprecated(text))
#endif
#ifndef _CRT_INSECURE_DEPRECATE
#define _CRT_INSECURE_DEPRECATE(replacement)
#endif
#ifndef _CRT_SECURE_INVALID_PARAMETER
#define _CRT_SECURE_INVALID_PARAMETER(expr) ::_invalid_parameter_noinfo_noreturn()
#endif

#define _VCRUNTIME_DISABLED_WARNINGS 4339 4412 4514 4820 4577 5045

#define _NODISCARD [[nodiscard]]
#define __CLR_OR_THIS_CALL
#define _PGLOBAL
#define __CLRCALL_OR_CDECL __cdecl
#define __CLRCALL_PURE_OR_CDECL __cdecl
#define __CRTDECL __cdecl
#ifndef _CRTIMP2
#define _CRTIMP2
#endif
#ifndef _MRTIMP2
#define _MRTIMP2
#endif

#ifndef _HAS_CXX17
#if defined(_MSVC_LANG) && _MSVC_LANG > 201402L
#define _HAS_CXX17 1
#else
#define _HAS_CXX17 0
#endif
#endif
#ifndef _HAS_CXX20
#if defined(_MSVC_LANG) && _MSVC_LANG > 201703L
#define _HAS_CXX20 1
#else
#define _HAS_CXX20 0
#endif
#endif
#ifndef _HAS_CXX23
#if defined(_MSVC_LANG) && _MSVC_LANG > 202002L
#define _HAS_CXX23 1
#else
#define _HAS_CXX23 0
#endif
#endif
#ifndef _HAS_NODISCARD
#define _HAS_NODISCARD 1
#endif

// The C++ library's satellite DLLs (msvcp140_1, _2, _atomic_wait); their functions reach the
// module through import thunks. The codecvt ids are compiled into the static part instead,
// since Wine has no msvcp140_codecvt_ids.dll.
#define _CRT_SATELLITE_1
#define _CRT_SATELLITE_2
#define _CRT_SATELLITE_CODECVT_IDS
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT

#define _MSVC_CONSTEXPR
