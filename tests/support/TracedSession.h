// A ranked match as script lines, the sessions the fault sweeps replay, and corvanhost replaying a
// session script on a data path, under strace when the test asks for it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"

// The script lines of a ranked match in `playlist`, twenty matches played, that ends at `rating`.
inline std::string matchScript(int playlist, int rating) {
  const std::string p = std::to_string(playlist);
  return "playlist " + p + "\nrank " + p + " 16 0 20\nrating " + p + " " + std::to_string(rating) +
         "\nevent matchend\n";
}

// A data folder as a session finds it, the session itself, and what it may leave behind.
struct Scenario {
  const char* name;
  std::map<std::string, std::string> valueFiles;  // by variable name; a mode not listed has no file
  std::string history;                            // empty: no history file
  bool folder = true;
  std::string waiting = "";  // rows a run now gone left waiting for the history; empty: none
  bool historyHeld = false;  // another program holds the history through the session

  // The rows a run now gone left waiting: whatever happens, each lands in the history once.
  std::vector<std::string> goneRunsRows() const {
    std::vector<std::string> rows = crLfLines(waiting);
    rows.erase(std::remove(rows.begin(), rows.end(), std::string()), rows.end());
    return rows;
  }

  // The waiting file of a run now gone: no process has that number.
  static std::filesystem::path goneRunsWaitingFile(const std::filesystem::path& data) {
    return expected::dataFolder(data) / "HighWater-waiting.2147483647.csv";
  }

  // For each mode with a stored peak, a lower rating, which must never count; then a duel peak.
  std::string script() const {
    std::string text = "load\nonline on\n";
    for (const expected::Mode& mode : expected::kModes) {
      auto stored = valueFiles.find(mode.varName);
      if (stored != valueFiles.end()) text += matchScript(mode.playlist, std::stoi(stored->second) - 50);
    }
    return text + matchScript(10, 1500) + "unload\n";
  }

  // Makes the host data path `data` afresh, as the session finds it.
  void arrange(const std::filesystem::path& data) const {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    if (!folder) return;
    std::filesystem::create_directory(expected::dataFolder(data));
    for (const auto& [varName, text] : valueFiles) writeBytes(expected::valueFile(data, varName), text);
    if (!history.empty()) writeBytes(expected::historyFile(data), history);
    if (!waiting.empty()) writeBytes(goneRunsWaitingFile(data), waiting);
    // What no append can open, on either platform: a folder in the history's place.
    if (historyHeld) std::filesystem::create_directory(expected::historyFile(data));
  }

  // The program that held the history lets go of it.
  void letGo(const std::filesystem::path& data) const {
    if (historyHeld && std::filesystem::is_directory(expected::historyFile(data)))
      std::filesystem::remove(expected::historyFile(data));
  }
};

// The rows waiting for the history in `folder`, from every waiting file there.
inline std::vector<std::string> waitingRowsIn(const std::filesystem::path& folder) {
  std::vector<std::string> rows;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with("HighWater-waiting.") || !name.ends_with(".csv")) continue;
    for (const std::string& line : crLfLines(readBytes(entry->path()))) {
      if (!line.empty()) rows.push_back(line);
    }
  }
  return rows;
}

inline const Scenario kScenarios[] = {
    {"files present",
     {{"duelMMR", "1202"},
      {"doublesMMR", "1300"},
      {"standardMMR", "1400"},
      {"rumbleMMR", "1000"},
      {"dropshotMMR", "900"},
      {"snowdayMMR", "800"},
      {"hoopsMMR", "700"}},
     expected::kHistoryHeader + "\r\nDuel,1202,Champion I Div 1,01/12/2026\r\n"},
    {"first run", {}, "", false},
    {"files missing", {{"duelMMR", "1202"}, {"standardMMR", "1400"}, {"rumbleMMR", "1000"}, {"snowdayMMR", "800"}}, ""},
    {"rows waiting",
     {{"duelMMR", "1202"}, {"doublesMMR", "1300"}},
     expected::kHistoryHeader + "\r\nDuel,1100,Champion I Div 1,01/12/2026\r\n",
     true,
     "Duel,1202,Champion I Div 1,02/12/2026\r\nDoubles,1300,Champion I Div 2,02/12/2026\r\n"},
    {"history held", {{"duelMMR", "1202"}}, "", true, "", true},
};

// Whether `line` is a whole history row as the plug-in writes it.
inline bool isRow(const std::string& line) {
  static const std::regex row(
      "(Duel|Doubles|Standard|Rumble|Dropshot|SnowDay|Hoops),[0-9]+,[^,]* Div [0-9]+,"
      "[0-9]{2}/[0-9]{2}/[0-9]{4}");
  return std::regex_match(line, row);
}

// `strace` holds strace's own options (what to trace, inject, where its output goes); without
// any, corvanhost runs on its own. `scratch` holds the script and the captured output.
inline ProcessResult runSession(const std::filesystem::path& data, const std::string& script,
                                const std::filesystem::path& scratch, const std::vector<std::string>& strace = {}) {
  const std::filesystem::path session = scratch / "session.txt";
  writeBytes(session, script);
  std::vector<std::string> arguments;
  if (!strace.empty()) {
    // The leak checker traces the process itself, which a traced process cannot allow. With
    // --seccomp-bpf only the traced calls stop the process, which halves a sweep's time.
    arguments = {"strace", "-f", "--seccomp-bpf", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    arguments.insert(arguments.end(), strace.begin(), strace.end());
  }
  for (const std::string& argument :
       {std::string(CORVANHOST), std::string("--data"), data.string(), session.string()}) {
    arguments.push_back(argument);
  }
  return runProcess(arguments, scratch);
}
