// The run time's header for the terminate handler lives in <eh.h> in Wine.
#pragma once
#include <eh.h>
