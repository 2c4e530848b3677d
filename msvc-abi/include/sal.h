// Wine's <sal.h> with the source annotations that Microsoft's C++ library uses and Wine does not
// define. They carry no meaning for this compiler and expand to nothing.
#pragma once

#include_next <sal.h>

#define _Analysis_assume_(expression)
#define _Analysis_assume_lock_held_(lock)
#define _Check_return_opt_
#define _Check_return_wat_
#define _Field_z_
#define _Guarded_by_(lock)
#define _In_NLS_string_(size)
#define _Inout_bytecount_(size)
#define _Out_range_(low, high)
#define _Pre_satisfies_(condition)
