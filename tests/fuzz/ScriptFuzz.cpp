// Session scripts from anywhere: every input is either a list of commands or a ScriptError
// naming a line of the script.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  try {
    for (const Command& command : parseScript(text)) {
      if (command.line < 1 || command.line > lines) std::abort();
    }
  } catch (const ScriptError& error) {
    if (error.line < 1 || error.line > lines) std::abort();
  }
  return 0;
}
