// Wine's <corecrt_stdio_config.h> with the printf options that Microsoft's start-up code gives
// every module before its first initializer: standard rounding (a tie such as "%.1f" of 0.25 goes
// to the even digit, as C asks, where the legacy rule rounds it away from zero), beside the legacy
// wide specifiers that both headers default to. Microsoft keeps them in a variable of each module
// that its start-up sets; here they are that value from the start.
#pragma once

#define _CRT_INTERNAL_LOCAL_PRINTF_OPTIONS \
  (_CRT_INTERNAL_PRINTF_LEGACY_WIDE_SPECIFIERS | _CRT_INTERNAL_PRINTF_STANDARD_ROUNDING)

#include_next <corecrt_stdio_config.h>
