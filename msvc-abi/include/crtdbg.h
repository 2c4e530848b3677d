// Wine's <crtdbg.h> with the report destinations of the debug run time; in a release build their
// setters do nothing, as in the Universal C run time.
#pragma once

#include_next <crtdbg.h>

#define _CRTDBG_MODE_FILE 0x1
#define _CRTDBG_MODE_DEBUG 0x2
#define _CRTDBG_MODE_WNDW 0x4
#define _CRTDBG_REPORT_MODE -1
#define _CRTDBG_INVALID_HFILE ((void *)(intptr_t)-1)
#define _CRTDBG_HFILE_ERROR ((void *)(intptr_t)-2)
#define _CRTDBG_FILE_STDOUT ((void *)(intptr_t)-4)
#define _CRTDBG_FILE_STDERR ((void *)(intptr_t)-5)
#define _CRTDBG_REPORT_FILE ((void *)(intptr_t)-6)
#ifndef _DEBUG
#define _CrtSetReportFile(type, file) ((void *)0)
#endif
