// The target's own platform body under another name, filestore::systemCalls, so that the fault
// platform can pass each call on to it. SystemPlatform.cpp compiles the body under that name.
#pragma once

#define platform systemCalls
#include "Platform.h"
#undef platform
