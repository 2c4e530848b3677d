// A module built against another C++ run time than its host's is named and refused before it is
// loaded; the built module imports the run time of its own toolchain.
#include <gtest/gtest.h>

#include "ModuleRuntime.h"
#include "Process.h"
#include "TestFiles.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

// The table is judged on names alone, without a file, so it runs on every platform. A single
// telling name is enough: the third row has neither msvcp140.dll nor vcruntime140.dll and is still
// microsoft. System libraries such as kernel32.dll settle nothing, and an empty list is unknown
// too.
TEST(ModuleRuntime, ImportsTellTheCxxRuntime) {
  struct Case {
    std::vector<std::string> imports;
    CxxRuntime runtime;
  };
  const Case cases[] = {
      {{"kernel32.dll", "msvcp140.dll", "vcruntime140.dll", "ucrtbase.dll"}, CxxRuntime::microsoft},
      {{"kernel32.dll", "vcruntime140_1.dll", "api-ms-win-crt-runtime-l1-1-0.dll"}, CxxRuntime::microsoft},
      {{"api-ms-win-crt-heap-l1-1-0.dll", "kernel32.dll"}, CxxRuntime::microsoft},
      // MinGW links libstdc++ in, or imports it, over msvcrt.dll.
      {{"kernel32.dll", "msvcrt.dll", "user32.dll"}, CxxRuntime::mingw},
      {{"libstdc++-6.dll", "libgcc_s_seh-1.dll", "kernel32.dll"}, CxxRuntime::mingw},
      {{"kernel32.dll", "user32.dll"}, CxxRuntime::unknown},
      {{}, CxxRuntime::unknown},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const std::string& name : c.imports) names += name + " ";
    EXPECT_EQ(runtimeOfImports(c.imports), c.runtime) << names;
  }
}

TEST(ModuleRuntime, AnythingButAWholePeImageHasNoImports) {
  const std::string image = readBytes(fs::path(HIGHWATER_MODULE));
  // An empty image would turn every prefix below into an empty string, and the loop would pass
  // without testing anything.
  ASSERT_FALSE(image.empty());
  // For the cut images only the absence of an exception is required; what names come back is not
  // checked. substr shortens a length beyond the end, so an image smaller than 0x100 bytes is no
  // error here.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{0x40}, std::size_t{0x100}, image.size() / 2}) {
    EXPECT_NO_THROW(importedDllNames(std::string_view(image).substr(0, length))) << length;
  }
  // These three must give an empty list: a signature with nothing behind it, a script, and 4096
  // bytes of 0xFF, where any 32-bit offset reads as 0xFFFFFFFF.
  EXPECT_TRUE(importedDllNames("MZ").empty());
  EXPECT_TRUE(importedDllNames("#!/bin/sh\nexit 0\n").empty());
  EXPECT_TRUE(importedDllNames(std::string(4096, '\xFF')).empty());
}

#if defined(_WIN32)
TEST(ModuleRuntime, TheModuleImportsItsOwnToolchainsRuntimeOnly) {
  const std::vector<std::string> imports = importedDllNames(readBytes(fs::path(HIGHWATER_MODULE)));
  std::string names;
  for (const std::string& name : imports) names += name + " ";
  EXPECT_EQ(runtimeOfImports(imports), hostRuntime()) << names;
#if defined(_MSC_VER)
  // The comparison above gives one verdict for the whole list; this loop looks at each name. The
  // prefixes also catch names with a version, such as libstdc++-6.dll.
  for (const std::string& name : imports) {
    EXPECT_FALSE(name == "msvcrt.dll" || name.starts_with("libstdc++") || name.starts_with("libgcc") ||
                 name.starts_with("libwinpthread"))
        << names;
  }
#endif
}

// The module of each Windows build in the host of the other, where both builds exist: one clear
// line naming both run times, exit 1, and nothing of the plug-in run.
TEST(ModuleRuntime, AHostRefusesAModuleOfTheOtherRuntime) {
  const fs::path mingw = pathFromText(MINGW_BUILD_BIN);
  const fs::path microsoft = pathFromText(MSVC_ABI_BUILD_BIN);
  // With an error_code, exists answers false for a path it cannot look up instead of throwing, so
  // a machine with one build skips the test.
  std::error_code error;
  if (!fs::exists(mingw / "corvanhost.exe", error) || !fs::exists(microsoft / "corvanhost.exe", error)) {
    GTEST_SKIP() << "needs both Windows builds: " << pathText(mingw) << " and " << pathText(microsoft);
  }
  const std::string kMicrosoft = "Microsoft's C++ run time (vcruntime140.dll, msvcp140.dll)";
  const std::string kMingw = "MinGW's C++ run time (libstdc++ over msvcrt.dll)";
  struct Pair {
    fs::path host, module;
    std::string moduleRuntime, hostRuntime;
  };
  // The first text belongs to the module and the second to the host: the MinGW host is given the
  // Microsoft module, so the refusal names Microsoft's run time first.
  const Pair pairs[] = {{mingw, microsoft, kMicrosoft, kMingw}, {microsoft, mingw, kMingw, kMicrosoft}};
  for (const Pair& pair : pairs) {
    TempDir scratch;
    const fs::path module = pair.module / "HighWater.dll";
    writeBytes(scratch.path() / "session.txt", "load\nunload\n");
    ProcessResult run = runProcess({pathText(pair.host / "corvanhost.exe"), "--module", pathText(module), "--data",
                                    pathText(scratch.path()), pathText(scratch.path() / "session.txt")},
                                   scratch.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The session would load the plug-in, so an empty standard output shows that it never got as
    // far as logging.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "corvanhost: module " + pathText(module) + " refused: built against " + pair.moduleRuntime +
                           ", but this corvanhost was built against " + pair.hostRuntime +
                           "; a module and its host must use the same C++ run time\n");
  }
}
#endif

}  // namespace
