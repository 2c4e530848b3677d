// What the static run time of Microsoft's toolchain gives every program and DLL before and after
// its own code, for modules that link only the DLL run times (vcruntime140, ucrtbase, msvcp140):
//   - what the entry points of a console program and of a DLL do around the module's code (the
//     entry points themselves are in files of their own, so that only one is linked);
//   - the C and C++ initializers the compiler places between .CRT$XIA/XIZ and .CRT$XCA/XCZ;
//   - a table of atexit functions per module, run when the program exits or the DLL is unloaded,
//     so that a DLL's static objects are destroyed before its code goes;
//   - the /GS security cookie and the marker the linker expects when floating point is used;
//   - std::terminate for a C++ exception that leaves a program's code.

#include <corecrt_startup.h>
#include <eh.h>
#include <intrin.h>
#include <stdlib.h>
#include <windows.h>

extern "C" {

_ACRTIMP void __cdecl _initterm(_PVFV *first, _PVFV *last);
_ACRTIMP int __cdecl _initterm_e(_PIFV *first, _PIFV *last);

// ===== Initializer sections =====

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) _PIFV __xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) _PIFV __xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) _PVFV __xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) _PVFV __xc_z[] = {nullptr};

int _fltused = 0x9875;

// ===== Security cookie =====

uintptr_t __security_cookie = 0x00002B992DDFA232;
uintptr_t __security_cookie_complement = ~uintptr_t{0x00002B992DDFA232};

void __cdecl __security_init_cookie() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uintptr_t cookie = (uintptr_t(now.dwHighDateTime) << 32) ^ now.dwLowDateTime;
  cookie ^= uintptr_t(GetCurrentThreadId()) ^ (uintptr_t(GetCurrentProcessId()) << 32);
  cookie ^= uintptr_t(counter.QuadPart) << 32 ^ uintptr_t(counter.QuadPart);
  cookie ^= uintptr_t(&cookie);
  cookie &= 0x0000FFFFFFFFFFFF;
  if (cookie == 0x00002B992DDFA232 || cookie == 0) cookie = 0x00002B992DDFA233;
  __security_cookie = cookie;
  __security_cookie_complement = ~cookie;
}

__declspec(noreturn) void __cdecl __report_gsfailure(uintptr_t) { __fastfail(2); }

void __cdecl __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) __report_gsfailure(cookie);
}

// ===== Functions at exit =====

static _onexit_table_t moduleExitTable;

_onexit_t __cdecl _onexit(_onexit_t function) {
  return _register_onexit_function(&moduleExitTable, function) == 0 ? function : nullptr;
}

int __cdecl atexit(_PVFV function) { return _onexit(reinterpret_cast<_onexit_t>(function)) ? 0 : -1; }

static int __cdecl runModuleExitTable() { return _execute_onexit_table(&moduleExitTable); }

// The C initializers, then the C++ ones (the constructors of static objects), each in the order of
// their sections. The C++ ones are called here rather than by the run time's _initterm, so that
// one that throws is seen as the caller of this function sees it.
static bool initializeModule() {
  __security_init_cookie();
  _initialize_onexit_table(&moduleExitTable);
  if (_initterm_e(__xi_a, __xi_z) != 0) return false;
  for (_PVFV *initializer = __xc_a; initializer < __xc_z; ++initializer) {
    if (*initializer) (*initializer)();
  }
  return true;
}

// ===== A C++ exception no one catches =====

// The code of every C++ exception, and the magic numbers that mark one of this ABI.
constexpr DWORD kCxxExceptionCode = 0xE06D7363;
constexpr ULONG_PTR kCxxExceptionMagic[] = {0x19930520, 0x19930521, 0x19930522, 0x01994000};

static LPTOP_LEVEL_EXCEPTION_FILTER previousFilter;

// As in a program of Microsoft's toolchain, a C++ exception that leaves the program's code ends
// in std::terminate (the terminate handler, then abort); any other goes where it went before.
static LONG WINAPI terminateOnCxxException(EXCEPTION_POINTERS *exception) {
  const EXCEPTION_RECORD *record = exception->ExceptionRecord;
  if (record->ExceptionCode == kCxxExceptionCode && record->NumberParameters == 4) {
    for (ULONG_PTR magic : kCxxExceptionMagic) {
      if (record->ExceptionInformation[0] == magic) terminate();
    }
  }
  return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// ===== Shared by the entry points =====

// Before the program's initializers: its words and environment are ready when they run (the entry
// point has made them), an exception nobody catches ends in terminate, and the program's own
// atexit functions and static objects go when the run time's exit runs.
void __cdecl __highwater_start_program() {
  _set_app_type(_crt_console_app);
  previousFilter = SetUnhandledExceptionFilter(terminateOnCxxException);
  _crt_atexit(reinterpret_cast<_PVFV>(runModuleExitTable));
  if (!initializeModule()) _exit(255);
}

// Whether the DLL's initializers all ran: only then do its static objects go at detach. Windows
// also sends the detach after an attach that failed, when the exit table holds only the objects
// made before the failure: like Microsoft's start-up, that detach runs nothing of the module's.
static bool moduleAttached = false;

// A static initializer that throws fails the attach, and with it LoadLibrary; the host goes on.
BOOL __cdecl __highwater_attach_module() {
  try {
    moduleAttached = initializeModule();
  } catch (...) {
    moduleAttached = false;
  }
  return moduleAttached ? TRUE : FALSE;
}

void __cdecl __highwater_detach_module() {
  if (!moduleAttached) return;
  moduleAttached = false;
  runModuleExitTable();
}

}  // extern "C"
