// Wine's <eh.h> with the Universal C run time's linkage: terminate, unexpected and the handler
// setters are C functions there, exported undecorated.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
#include_next <eh.h>
_ACRTIMP terminate_handler __cdecl _get_terminate(void);
_ACRTIMP unexpected_handler __cdecl _get_unexpected(void);
#ifdef __cplusplus
}
#endif
