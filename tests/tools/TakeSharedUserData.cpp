// Makes on purpose the failure Wine without its preloader meets now and then: preloaded into Wine's
// loader, it maps the address Wine's shared user data must take, so that Wine ends the process
// before any of its code runs. Only in the first TAKE_STARTS processes of Wine's loader (counted by
// their process ids in the file TAKE_COUNT; the loader may start itself again in the same process);
// any later one runs, and passes none of this on to the programs it starts.
// Built for Linux, as a library: c++ -shared -fPIC -o take.so TakeSharedUserData.cpp
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr std::uintptr_t kSharedUserData = 0x7ffe0000;

bool inWinesLoader() {
  char exe[4096] = {};
  return readlink("/proc/self/exe", exe, sizeof exe - 1) > 0 && std::strstr(exe, "wine") != nullptr &&
         std::strstr(exe, "wineserver") == nullptr;
}

// Whether this process is among the first `starts` of Wine's loader, counting it in `countFile`.
bool amongFirst(const char* countFile, long starts) {
  std::vector<long> seen;
  {
    std::ifstream file(countFile);
    for (long id = 0; file >> id;) seen.push_back(id);
  }
  const long self = static_cast<long>(getpid());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] == self) return static_cast<long>(i) < starts;
  }
  std::ofstream(countFile, std::ios::app) << self << '\n';
  return static_cast<long>(seen.size()) < starts;
}

__attribute__((constructor)) void takeSharedUserData() {
  const char* countFile = std::getenv("TAKE_COUNT");
  const char* starts = std::getenv("TAKE_STARTS");
  if (countFile == nullptr || starts == nullptr || !inWinesLoader()) return;
  if (!amongFirst(countFile, std::strtol(starts, nullptr, 10))) {
    // The programs this one starts (Wine's services, which outlive the test) start as any other.
    unsetenv("LD_PRELOAD");
    unsetenv("TAKE_COUNT");
    unsetenv("TAKE_STARTS");
    return;
  }
  mmap(reinterpret_cast<void*>(kSharedUserData), 0x10000, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
       -1, 0);
}

}  // namespace
