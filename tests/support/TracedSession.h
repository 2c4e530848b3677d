// A ranked match as script lines, and corvanhost replaying a session script on a data path, under
// strace when the test asks for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "TestFiles.h"

// The script lines of a ranked match in `playlist`, twenty matches played, that ends at `rating`.
inline std::string matchScript(int playlist, int rating) {
  const std::string p = std::to_string(playlist);
  return "playlist " + p + "\nrank " + p + " 16 0 20\nrating " + p + " " + std::to_string(rating) +
         "\nevent matchend\n";
}

// `strace` holds strace's own options (what to trace, inject, where its output goes); without
// any, corvanhost runs on its own. `scratch` holds the script and the captured output.
inline ProcessResult runSession(const std::filesystem::path& data, const std::string& script,
                                const std::filesystem::path& scratch, const std::vector<std::string>& strace = {}) {
  const std::filesystem::path session = scratch / "session.txt";
  writeBytes(session, script);
  std::vector<std::string> arguments;
  if (!strace.empty()) {
    // The leak checker traces the process itself, which a traced process cannot allow.
    arguments = {"strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    arguments.insert(arguments.end(), strace.begin(), strace.end());
  }
  for (const std::string& argument :
       {std::string(CORVANHOST), std::string("--data"), data.string(), session.string()}) {
    arguments.push_back(argument);
  }
  return runProcess(arguments, scratch);
}
