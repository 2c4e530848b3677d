// The target's own platform body (CMake names it), compiled again with its calls named
// filestore::systemCalls, for the fault platform to pass calls on to.
#define platform systemCalls
#include HIGHWATER_PLATFORM_BODY
