// Wine's <windef.h> without its macro for the inline keyword, which Microsoft's C++ library
// refuses (a keyword must not be a macro) and this compiler does not need.
#pragma once

#include_next <windef.h>
#undef inline
