// Wine's <synchapi.h> relies on the Windows types being declared before it, as they are when
// <windows.h> includes it; the C++ library includes it on its own.
#pragma once

#include <windows.h>
