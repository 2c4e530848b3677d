// Wine's <math.h> completed as the Universal C run time's header is: the long double functions
// (long double is double in this ABI), the few double and float ones Wine does not declare, and in
// C++ the classification and comparison functions as overloaded functions instead of macros, so
// that <cmath> can bring them into namespace std.
#pragma once

#include_next <math.h>

#ifdef __cplusplus
extern "C" {
#endif

// Float and double expressions are evaluated in their own types on this target, with no extra
// precision between steps.
typedef float float_t;
typedef double double_t;

_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl fma(double, double, double);
_ACRTIMP float __cdecl fmaf(float, float, float);
_ACRTIMP double __cdecl nan(const char *);
_ACRTIMP float __cdecl nanf(const char *);
// The direction is a long double whatever the first type is. For nexttowardf it can therefore be
// finer than a float holds; for nexttoward it is no finer than a double.
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);

// The functions of C89 in their long double form are inline in the run time's header.
static inline long double __cdecl acosl(long double x) { return acos((double)x); }
// In these wrappers the cast picks the C function for double by its exact type and loses nothing,
// because both types have the same 53-bit significand and exponent range.
static inline long double __cdecl asinl(long double x) { return asin((double)x); }
static inline long double __cdecl atanl(long double x) { return atan((double)x); }
static inline long double __cdecl ceill(long double x) { return ceil((double)x); }
static inline long double __cdecl cosl(long double x) { return cos((double)x); }
static inline long double __cdecl coshl(long double x) { return cosh((double)x); }
static inline long double __cdecl expl(long double x) { return exp((double)x); }
static inline long double __cdecl fabsl(long double x) { return fabs((double)x); }
static inline long double __cdecl floorl(long double x) { return floor((double)x); }
static inline long double __cdecl logl(long double x) { return log((double)x); }
static inline long double __cdecl log10l(long double x) { return log10((double)x); }
static inline long double __cdecl sinl(long double x) { return sin((double)x); }
static inline long double __cdecl sinhl(long double x) { return sinh((double)x); }
static inline long double __cdecl sqrtl(long double x) { return sqrt((double)x); }
static inline long double __cdecl tanl(long double x) { return tan((double)x); }
static inline long double __cdecl tanhl(long double x) { return tanh((double)x); }
// The first argument is the numerator, the one usually written y: atan2l(1, 0) gives pi/2 and
// atan2l(0, 1) gives 0.
static inline long double __cdecl atan2l(long double x, long double y) { return atan2((double)x, (double)y); }
static inline long double __cdecl fmodl(long double x, long double y) { return fmod((double)x, (double)y); }
static inline long double __cdecl powl(long double x, long double y) { return pow((double)x, (double)y); }
static inline long double __cdecl hypotl(long double x, long double y) { return hypot((double)x, (double)y); }
// 8 splits into the fraction 0.5 and the exponent 4, and ldexpl(0.5, 4) puts it together again.
static inline long double __cdecl frexpl(long double x, int *exponent) { return frexp((double)x, exponent); }
static inline long double __cdecl ldexpl(long double x, int exponent) { return ldexp((double)x, exponent); }
// Pointers to long double and to double are different types even with one representation, so modf
// writes the whole part to a local double, which is then stored through the caller's pointer. Both
// parts keep the sign of x: for -3.25 whole receives -3 and the function returns -0.25.
static inline long double __cdecl modfl(long double x, long double *whole) {
  double part;
  double fraction = modf((double)x, &part);
  *whole = part;
  return fraction;
}

// The ones of C99 the run time exports.
_ACRTIMP long double __cdecl acoshl(long double);
_ACRTIMP long double __cdecl asinhl(long double);
_ACRTIMP long double __cdecl atanhl(long double);
_ACRTIMP long double __cdecl cbrtl(long double);
_ACRTIMP long double __cdecl copysignl(long double, long double);
_ACRTIMP long double __cdecl erfl(long double);
_ACRTIMP long double __cdecl erfcl(long double);
_ACRTIMP long double __cdecl exp2l(long double);
_ACRTIMP long double __cdecl expm1l(long double);
_ACRTIMP long double __cdecl fdiml(long double, long double);
_ACRTIMP long double __cdecl fmal(long double, long double, long double);
_ACRTIMP long double __cdecl fmaxl(long double, long double);
_ACRTIMP long double __cdecl fminl(long double, long double);
_ACRTIMP int __cdecl ilogbl(long double);
_ACRTIMP long double __cdecl lgammal(long double);
// The rint forms follow the current rounding mode, while the round forms take a half away from
// zero: in the default mode llrintl(2.5) is 2 and llroundl(2.5) is 3.
_ACRTIMP long long __cdecl llrintl(long double);
_ACRTIMP long long __cdecl llroundl(long double);
_ACRTIMP long double __cdecl log1pl(long double);
_ACRTIMP long double __cdecl log2l(long double);
_ACRTIMP long double __cdecl logbl(long double);
// A long has 32 bits on Windows, so results beyond about 2.1e9 need the ll forms above.
_ACRTIMP long __cdecl lrintl(long double);
_ACRTIMP long __cdecl lroundl(long double);
_ACRTIMP long double __cdecl nanl(const char *);
_ACRTIMP long double __cdecl nearbyintl(long double);
_ACRTIMP long double __cdecl nextafterl(long double, long double);
_ACRTIMP long double __cdecl nexttowardl(long double, long double);
// The quotient is rounded to nearest here, not cut off as in fmodl: 5/3 becomes 2, so
// remainderl(5, 3) is -1 where fmodl(5, 3) is 2.
_ACRTIMP long double __cdecl remainderl(long double, long double);
_ACRTIMP long double __cdecl remquol(long double, long double, int *);
_ACRTIMP long double __cdecl rintl(long double);
_ACRTIMP long double __cdecl roundl(long double);
_ACRTIMP long double __cdecl scalblnl(long double, long);
_ACRTIMP long double __cdecl scalbnl(long double, int);
_ACRTIMP long double __cdecl tgammal(long double);
_ACRTIMP long double __cdecl truncl(long double);

#ifdef __cplusplus
}

#undef fpclassify
#undef signbit
#undef isinf
#undef isnan
#undef isnormal
#undef isfinite
#undef isgreater
#undef isgreaterequal
#undef isless
#undef islessequal
#undef islessgreater
#undef isunordered

extern "C++" {
// The builtin returns one of its first five arguments, so their order (NaN, infinite, normal,
// subnormal, zero) must stay as it is. The macros of these names have to be undefined before this
// point, or they could be expanded inside the definitions. signbit reads the sign itself, so it is
// true for -0.0.
#define __HW_CLASSIFY(type)                                                                \
  inline int fpclassify(type x) noexcept {                                                 \
    return __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x); \
  }                                                                                        \
  inline bool signbit(type x) noexcept { return __builtin_signbit(x); }                    \
  inline bool isinf(type x) noexcept { return __builtin_isinf(x); }                        \
  inline bool isnan(type x) noexcept { return __builtin_isnan(x); }                        \
  inline bool isnormal(type x) noexcept { return __builtin_isnormal(x); }                  \
  inline bool isfinite(type x) noexcept { return __builtin_isfinite(x); }
// long double needs its own set although it is stored like double: with only the other two, a long
// double argument would convert equally well to either and the call would be ambiguous.
__HW_CLASSIFY(float)
__HW_CLASSIFY(double)
__HW_CLASSIFY(long double)
#undef __HW_CLASSIFY
#define __HW_COMPARE(name)                \
  template <class T1, class T2>           \
  inline bool name(T1 x, T2 y) noexcept { \
    return __builtin_##name(x, y);        \
  }
// clang-format off
__HW_COMPARE(isgreater)
__HW_COMPARE(isgreaterequal)
__HW_COMPARE(isless)
__HW_COMPARE(islessequal)
__HW_COMPARE(islessgreater)
__HW_COMPARE(isunordered)
// clang-format on
#undef __HW_COMPARE
}
#endif
