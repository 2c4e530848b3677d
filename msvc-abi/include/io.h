// Wine's <io.h> without its open and sopen macros, which would rename every member function
// called open (std::ifstream::open among them).
#pragma once

#include_next <io.h>
#undef open
#undef sopen
