// The run time spells this header with a capital; Wine spells it in lower case.
#pragma once
#include <windows.h>
