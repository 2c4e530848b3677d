// A session replayed in this process as corvanhost replays it: the built module loaded by the
// host's own session code on a data path. The sweeps' fresh start-ups run here, so that each one
// does not pay for a process of its own (under the sanitizers, most of a faulted run's time).
#pragma once

#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include "HostRuntime.h"
#include "Process.h"
#include "Session.h"

// What corvanhost would have printed and returned: each log line on a line of its own, then what
// the session itself wrote; a session that could not run returns 1 and says why.
inline ProcessResult replayHere(const std::filesystem::path& data, const std::string& script) {
  HostRuntime host;
  host.game.dataPath = data;
  std::ostringstream out;
  host.setLogSink([&out](const std::string& line) { out << line << '\n'; });
  ProcessResult result;
  try {
    Session session(host, HIGHWATER_MODULE, out);
    session.run(parseScript(script));
    result.exitCode = 0;
  } catch (const std::exception& error) {
    result.exitCode = 1;
    result.err = error.what();
  }
  result.out = out.str();
  return result;
}
