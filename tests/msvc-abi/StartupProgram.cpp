// A console program built with the msvc-abi start-up code. Its static object reads the program's
// words and environment before main; main prints what it read, then does what its first word asks:
//   words             nothing more
//   keep LIBRARY      loads LIBRARY and returns with it still loaded, so that its static objects
//                     go as the program exits
//   throw             throws from main, with a terminate handler that says it was called
// Every line goes to standard output as it comes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "StartupInterface.h"

extern "C" __declspec(dllexport) void recordStartupEvent(const char* event) {
  std::printf("%s\n", event);
  std::fflush(stdout);
}

namespace {

struct ReadBeforeMain {
  std::string words;
  std::string probe;
  ReadBeforeMain() {
    for (int i = 0; i < __argc; ++i) words += std::string(i == 0 ? "" : " ") + (i == 0 ? "program" : __argv[i]);
    const char* value = std::getenv("HIGHWATER_STARTUP_PROBE");
    probe = value ? value : "(none)";
  }
  ~ReadBeforeMain() { recordStartupEvent("program's static object gone"); }
};

ReadBeforeMain readBeforeMain;

}  // namespace

int main(int argc, char** argv) {
  recordStartupEvent(("words before main: " + readBeforeMain.words).c_str());
  recordStartupEvent(("environment before main: " + readBeforeMain.probe).c_str());
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "keep" && argc > 2) {
    if (!LoadLibraryA(argv[2])) return 2;
    recordStartupEvent("main returns");
    return 0;
  }
  if (command == "throw") {
    std::set_terminate([] {
      recordStartupEvent("terminate called");
      std::abort();
    });
    throw std::runtime_error("nobody catches this");
  }
  return 0;
}
