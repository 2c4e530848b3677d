// The entry point of a DLL: its initializers run when it is loaded, its atexit functions and
// static objects go when it is unloaded (or the process ends).

#include <windows.h>

extern "C" {
BOOL __cdecl __highwater_attach_module();
void __cdecl __highwater_detach_module();

BOOL WINAPI _DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return __highwater_attach_module();
  if (reason == DLL_PROCESS_DETACH) __highwater_detach_module();
  return TRUE;
}
}
