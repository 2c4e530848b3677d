// A loaded module's import address table, patched in this process's memory: the module then calls
// a function of ours where it called one it imports by name. The module's file is unchanged.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string_view>

// Puts `replacement` in `module`'s import address table wherever the module imports a function
// named `name`; returns how many entries it replaced.
inline int patchImport(HMODULE module, std::string_view name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       directory.VirtualAddress != 0 && entry->Name != 0; ++entry) {
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk));
    auto* table = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++table) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::string_view(reinterpret_cast<const char*>(byName->Name)) != name) continue;
      DWORD old = 0;
      VirtualProtect(&table->u1.Function, sizeof table->u1.Function, PAGE_READWRITE, &old);
      table->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&table->u1.Function, sizeof table->u1.Function, old, &old);
      ++patched;
    }
  }
  return patched;
}
