// Per-module pieces the compiler relies on for threads:
//   - the TLS directory, which gives the module's thread_local data its slot;
//   - thread-safe initialization of function-local statics: the guard of a static holds 0 until
//     its first initialization starts, -1 while it runs, then the epoch at which it finished. A
//     thread whose own epoch is older asks here; once it has seen the static done, the compiler's
//     inline check lets it pass without a lock.
//   - the type_info destructor, whose definition emits the type_info virtual table, and the list
//     of names that type_info::name() allocated, freed at exit.

#include <limits.h>
#include <windows.h>

#include <typeinfo>

extern "C" {

// ===== TLS directory =====

ULONG _tls_index = 0;

#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;

#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;

extern const IMAGE_TLS_DIRECTORY64 _tls_used = {reinterpret_cast<ULONGLONG>(&_tls_start),
                                                reinterpret_cast<ULONGLONG>(&_tls_end),
                                                reinterpret_cast<ULONGLONG>(&_tls_index),
                                                reinterpret_cast<ULONGLONG>(&__xl_a + 1),
                                                0,
                                                0};

// ===== Thread-safe statics =====

int _Init_global_epoch = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;

static SRWLOCK initLock = SRWLOCK_INIT;
static CONDITION_VARIABLE initDone = CONDITION_VARIABLE_INIT;

void __cdecl _Init_thread_header(int *guard) {
  AcquireSRWLockExclusive(&initLock);
  while (*guard == -1) SleepConditionVariableSRW(&initDone, &initLock, INFINITE, 0);
  if (*guard == 0)
    *guard = -1;
  else
    _Init_thread_epoch = _Init_global_epoch;
  ReleaseSRWLockExclusive(&initLock);
}

void __cdecl _Init_thread_footer(int *guard) {
  AcquireSRWLockExclusive(&initLock);
  ++_Init_global_epoch;
  *guard = _Init_global_epoch;
  _Init_thread_epoch = _Init_global_epoch;
  ReleaseSRWLockExclusive(&initLock);
  WakeAllConditionVariable(&initDone);
}

void __cdecl _Init_thread_abort(int *guard) {
  AcquireSRWLockExclusive(&initLock);
  *guard = 0;
  ReleaseSRWLockExclusive(&initLock);
  WakeAllConditionVariable(&initDone);
}

// ===== type_info =====

__type_info_node __type_info_root_node;
_VCRTIMP void __cdecl __std_type_info_destroy_list(__type_info_node *root);

static void __cdecl destroyTypeNames() { __std_type_info_destroy_list(&__type_info_root_node); }

}  // extern "C"

type_info::~type_info() noexcept {}

// The Microsoft ABI emits a virtual table where a class is constructed, and type_info objects are
// only ever made by the compiler, as data. The table is written here: one slot, the deleting
// destructor, after the slot of the complete-object locator, which no code reads for type_info.
extern "C" void *__cdecl __highwater_type_info_deleting_destructor(type_info *self, unsigned flags) {
  self->~type_info();
  if (flags & 1) operator delete(self);
  return self;
}

asm(".section .rdata,\"dr\"\n"
    ".p2align 3\n"
    ".quad 0\n"
    ".globl \"??_7type_info@@6B@\"\n"
    "\"??_7type_info@@6B@\":\n"
    ".quad __highwater_type_info_deleting_destructor\n"
    ".text\n");

// Registered as the module starts, so the names go after every static object that used them.
#pragma section(".CRT$XCB", long, read)
static void __cdecl registerTypeNameCleanup() { atexit(destroyTypeNames); }
extern "C" __declspec(allocate(".CRT$XCB")) void(__cdecl *const __highwater_type_name_cleanup)() =
    registerTypeNameCleanup;
