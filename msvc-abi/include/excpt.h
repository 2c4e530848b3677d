// Wine's <excpt.h> with the names of the compiler's structured-exception intrinsics, which it
// gives only to Microsoft's own compiler.
#pragma once

#include_next <excpt.h>

#ifndef GetExceptionCode
#define GetExceptionCode _exception_code
#define GetExceptionInformation (struct _EXCEPTION_POINTERS *)_exception_info
#define AbnormalTermination _abnormal_termination
#endif
