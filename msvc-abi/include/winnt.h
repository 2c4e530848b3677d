// Wine's <winnt.h>, whose inline InterlockedCompareExchange128 would define the function that
// clang provides as a builtin for this target. Wine's definition is renamed, and the name goes
// to the builtin.
#pragma once

#define _InterlockedCompareExchange128 __wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
#undef InterlockedCompareExchange128
#define InterlockedCompareExchange128 _InterlockedCompareExchange128
