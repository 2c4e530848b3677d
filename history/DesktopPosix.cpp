// The desktop on Linux and other POSIX systems: no console window to keep, xdg-open in a session of
// its own for the browser.
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "Desktop.h"

extern char** environ;

void keepWindowOpen() {}

bool canAsk() { return isatty(STDIN_FILENO) != 0; }

bool interactive() {
  const char* noOpen = std::getenv("HIGHWATER_NO_OPEN");
  if (noOpen != nullptr && std::string_view(noOpen) == "1") return false;
  return isatty(STDOUT_FILENO) != 0 && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr);
}

bool openInBrowser(const std::filesystem::path& file) {
  const std::string target = file.string();
  char* arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  posix_spawnattr_t detached;
  posix_spawnattr_init(&detached);
  posix_spawnattr_setflags(&detached, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, "xdg-open", nullptr, &detached, arguments, environ) == 0;
  posix_spawnattr_destroy(&detached);
  return started;
}
