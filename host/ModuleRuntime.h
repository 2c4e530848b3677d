// Which C++ run time a Windows module was built against, read from its PE import table before
// the module is loaded. The host interface hands std::string and std::shared_ptr across the
// module boundary, so a host and a module built against different C++ libraries cannot work
// together: the host names the mismatch instead of crashing in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class CxxRuntime {
  unknown,    // imports neither: nothing to tell
  microsoft,  // Microsoft's toolchain: vcruntime140, msvcp140, the universal C run time
  mingw,      // MinGW-w64: libstdc++ (linked in or as a DLL) over msvcrt.dll
};

// The names of the DLLs a PE image imports, lower case; empty when `image` is no PE image.
std::vector<std::string> importedDllNames(std::string_view image);
CxxRuntime runtimeOfImports(const std::vector<std::string>& dllNames);
// How a person reads the run time, with the DLLs that tell it.
std::string_view runtimeName(CxxRuntime runtime);
// The run time this host was built against.
CxxRuntime hostRuntime();

// What stops the module at `path` from working in this host, or empty: one line naming both run
// times when it was built against the other one. Only Windows images carry the answer.
std::string runtimeMismatch(const std::filesystem::path& path);
