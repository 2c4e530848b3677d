// fault-host MODULE DATA SCRIPT CALL [held]: replays SCRIPT on the data path DATA with MODULE
// loaded, its file calls counted through its patched import table, and the process ended at call
// number CALL, as a crash or a power cut would end it; with "held", another program holds the
// history through the session. Exits 0 when the session ends before that call.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "HostRuntime.h"
#include "ImportFaults.h"
#include "Session.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && !(argc == 6 && std::wstring(argv[5]) == L"held")) {
    std::cerr << "usage: fault-host MODULE DATA SCRIPT CALL [held]\n";
    return 2;
  }
  const std::filesystem::path module = argv[1];
  std::ifstream file(std::filesystem::path(argv[3]), std::ios::binary);
  std::stringstream script;
  script << file.rdbuf();
  faults::gPlan = {std::stoi(argv[4]), 0, true};
  faults::gHistoryHeld = argc == 6;

  HMODULE held = LoadLibraryW(module.c_str());
  if (held == nullptr || faults::patchImports(held) == 0) {
    std::cerr << "fault-host: cannot load and patch the module\n";
    return 2;
  }
  HostRuntime host;
  host.game.dataPath = argv[2];
  host.setLogSink([](const std::string& line) { std::cout << line << '\n'; });
  {
    Session session(host, module, std::cout);
    session.run(parseScript(script.str()));
    session.unload();
  }
  FreeLibrary(held);
  return 0;
}
