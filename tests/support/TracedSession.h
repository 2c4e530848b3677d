// A ranked match as script lines, the sessions the fault sweeps replay, and corvanhost replaying a
// session script on a data path, under strace when the test asks for it.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// The system's clock now as a waiting value's time: nanoseconds since 1970 on POSIX, the hundreds
// of nanoseconds since 1601 a Windows file time counts.
inline std::string waitingTimeNow() {
  const auto since1970 =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
#if defined(_WIN32)
  return std::to_string(since1970 / 100 + 116444736000000000LL);
#else
  return std::to_string(since1970);
#endif
}

// A file that cannot be removed or replaced while the object lives, as a scanner or an
// immutable file holds it: made immutable on Linux (where this process may), held open without
// sharing deletion on Windows.
class FileKept {
 public:
  explicit FileKept(std::filesystem::path path) : path_(std::move(path)) {
#if defined(_WIN32)
    open_.open(path_, std::ios::binary);
#else
    setImmutable(true);
#endif
  }
  FileKept(const FileKept&) = delete;
  FileKept& operator=(const FileKept&) = delete;
  ~FileKept() {
#if !defined(_WIN32)
    setImmutable(false);
#endif
  }

 private:
#if defined(_WIN32)
  std::ifstream open_;
#else
  void setImmutable(bool on) const {
    const int descriptor = open(path_.c_str(), O_RDONLY);
    if (descriptor < 0) return;
    int flags = 0;
    if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    close(descriptor);
  }
#endif
  std::filesystem::path path_;
};

// Keeps the gone run's waiting file `file` of the scenario at the host data path `data`, or with
// none lets go of the one kept there. By data path and under a lock, since the in-process sweeps'
// workers each arrange, run and let go of a data path of their own at once. (Not one for each
// thread: MinGW's run time may free a thread's storage before that thread's objects are destroyed.)
inline void keepWaitingFile(const std::filesystem::path& data, const std::optional<std::filesystem::path>& file) {
  static std::mutex lock;
  static std::map<std::filesystem::path, std::unique_ptr<FileKept>> kept;
  const std::lock_guard<std::mutex> guard(lock);
  if (file) {
    kept[data] = std::make_unique<FileKept>(*file);
  } else {
    kept.erase(data);
  }
}

// The script lines of a ranked match in `playlist`, twenty matches played, that ends at `rating`.
inline std::string matchScript(int playlist, int rating) {
  const std::string p = std::to_string(playlist);
  return "playlist " + p + "\nrank " + p + " 16 0 20\nrating " + p + " " + std::to_string(rating) +
         "\nevent matchend\n";
}

// Whether a waiting file's line is a value waiting for its value file ("duelMMR.txt,1500,peak"),
// not a row.
inline bool isWaitingValueLine(const std::string& line) {
  static const std::regex form("[a-z]+MMR\\.txt,-?[0-9]+,(peak|typed|candidate)(,([0-9]+|\\{time\\}))?");
  return std::regex_match(line, form);
}

// Of a waiting file's lines, the rows that wait for the history (`candidates` false), or the rows
// that candidates would add (true): a candidate's row stands on the line after it.
inline std::vector<std::string> rowsOf(const std::vector<std::string>& lines, bool candidates) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || isWaitingValueLine(lines[i])) continue;
    const bool candidateRow =
        i > 0 && isWaitingValueLine(lines[i - 1]) && lines[i - 1].find(",candidate,") != std::string::npos;
    if (candidateRow == candidates) rows.push_back(lines[i]);
  }
  return rows;
}

// A data folder as a session finds it, the session itself, and what it may leave behind.
struct Scenario {
  const char* name;
  std::map<std::string, std::string> valueFiles;  // by variable name; a mode not listed has no file
  std::string history;                            // empty: no history file
  bool folder = true;
  std::string waiting = "";  // rows and values a run now gone left waiting, "{time}" the time they came; empty: none
  bool historyHeld = false;  // another program holds the history through the session
  bool waitingKept = false;  // the gone run's waiting file cannot be removed or replaced through the session

  // What the gone run's waiting file holds, its values' times now.
  std::string waitingText() const { return std::regex_replace(waiting, std::regex("\\{time\\}"), waitingTimeNow()); }

  // The rows a run now gone left waiting: whatever happens, each lands in the history once.
  std::vector<std::string> goneRunsRows() const { return rowsOf(crLfLines(waiting), false); }

  // The rows a candidate a run now gone left would add: each lands at most once, and only where
  // the candidate is above the stored peak.
  std::vector<std::string> candidatesRows() const { return rowsOf(crLfLines(waiting), true); }

  // How many of `rows` are candidates' rows.
  std::size_t candidateRowsIn(const std::vector<std::string>& rows) const {
    std::size_t count = 0;
    for (const std::string& row : candidatesRows())
      count += static_cast<std::size_t>(std::count(rows.begin(), rows.end(), row));
    return count;
  }

  // The text of the value a run now gone left waiting for the mode's value file; empty: none.
  std::string goneRunsValue(const std::string& varName) const {
    for (const std::string& line : crLfLines(waiting)) {
      if (isWaitingValueLine(line) && line.starts_with(varName + ".txt,")) {
        const std::size_t start = line.find(',') + 1;
        return line.substr(start, line.find(',', start) - start);
      }
    }
    return "";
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

  // The values that waited before a start in `dataFolder`: those its waiting files hold, and the one a
  // run now gone left, which no run may lose.
  std::vector<std::string> valuesThatWaited(const std::filesystem::path& dataFolder) const;

  // Makes the host data path `data` afresh, as the session finds it.
  void arrange(const std::filesystem::path& data) const {
    keepWaitingFile(data, std::nullopt);
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    if (!folder) return;
    std::filesystem::create_directory(expected::dataFolder(data));
    for (const auto& [varName, text] : valueFiles) writeBytes(expected::valueFile(data, varName), text);
    if (!history.empty()) writeBytes(expected::historyFile(data), history);
    if (!waiting.empty()) writeBytes(goneRunsWaitingFile(data), waitingText());
    if (waitingKept) keepWaitingFile(data, goneRunsWaitingFile(data));
    // What no append can open, on either platform: a folder in the history's place.
    if (historyHeld) std::filesystem::create_directory(expected::historyFile(data));
  }

  // The program that held the history lets go of it.
  void letGo(const std::filesystem::path& data) const {
    keepWaitingFile(data, std::nullopt);
    if (historyHeld && std::filesystem::is_directory(expected::historyFile(data)))
      std::filesystem::remove(expected::historyFile(data));
  }
};

// The lines of each waiting file in `folder`, a file's lines together.
inline std::vector<std::vector<std::string>> waitingFilesIn(const std::filesystem::path& folder) {
  std::vector<std::vector<std::string>> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with("HighWater-waiting.") || !name.ends_with(".csv")) continue;
    files.push_back(crLfLines(readBytes(entry->path())));
  }
  return files;
}

// The rows waiting for the history in `folder`, from every waiting file there (a candidate's row
// is none until it is weighed).
inline std::vector<std::string> waitingRowsIn(const std::filesystem::path& folder) {
  std::vector<std::string> rows;
  for (const std::vector<std::string>& lines : waitingFilesIn(folder)) {
    for (std::string& row : rowsOf(lines, false)) rows.push_back(std::move(row));
  }
  return rows;
}

// The values waiting for their value files in `folder`, as their lines.
inline std::vector<std::string> waitingValuesIn(const std::filesystem::path& folder) {
  std::vector<std::string> values;
  for (const std::vector<std::string>& lines : waitingFilesIn(folder)) {
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(values), isWaitingValueLine);
  }
  return values;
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
    {"rows and a value waiting",
     {{"duelMMR", "1202"}, {"doublesMMR", "1300"}},
     expected::kHistoryHeader + "\r\nDuel,1100,Champion I Div 1,01/12/2026\r\n",
     true,
     "Duel,1202,Champion I Div 1,02/12/2026\r\nDoubles,1350,Champion I Div 2,02/12/2026\r\n"
     "doublesMMR.txt,1350,peak\r\n"},
    {"history held", {{"duelMMR", "1202"}}, "", true, "", true},
    // Its value lines written by an earlier version, without their times.
    {"a value waiting, its file kept",
     {{"duelMMR", "1202"}, {"doublesMMR", "1300"}},
     expected::kHistoryHeader + "\r\nDuel,1100,Champion I Div 1,01/12/2026\r\n",
     true,
     "Doubles,1350,Champion I Div 2,02/12/2026\r\nduelMMR.txt,1250,typed\r\n",
     false,
     true},
    {"a candidate waiting",
     {{"duelMMR", "1202"}, {"doublesMMR", "1300"}},
     expected::kHistoryHeader + "\r\nDuel,1100,Champion I Div 1,01/12/2026\r\n",
     true,
     "duelMMR.txt,1450,candidate,{time}\r\nDuel,1450,Champion I Div 1,02/12/2026\r\n"},
};

inline std::vector<std::string> Scenario::valuesThatWaited(const std::filesystem::path& dataFolder) const {
  std::vector<std::string> values = waitingValuesIn(dataFolder);
  for (const std::string& line : crLfLines(waiting)) {
    if (isWaitingValueLine(line)) values.push_back(line);
  }
  return values;
}

// What is wrong with the values that waited (`waited`, their lines) once a start has loaded the
// peaks and logged them in `log`: each loaded as it waited, or higher.
inline std::vector<std::string> waitedValuesNotLoaded(const std::vector<std::string>& waited, const std::string& log) {
  std::vector<std::string> problems;
  for (const std::string& line : waited) {
    const std::string name = line.substr(0, line.find(','));
    const long long value = std::stoll(line.substr(name.size() + 1));
    const std::string pulled = "Attempting to pull mmr from: " + name + "\nMMR value found: ";
    const std::size_t at = log.find(pulled);
    if (at == std::string::npos || std::stoll(log.substr(at + pulled.size())) < value)
      problems.push_back("the start did not load the waiting value " + line);
  }
  return problems;
}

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
    // --seccomp-bpf only the traced calls stop the process, which halves a sweep's time. The
    // sanitizer keeps no allocation stacks (a report still names where memory was misused, and
    // the case can be run again for the rest): storing them was a tenth of a traced run.
    arguments = {"strace", "-f", "--seccomp-bpf", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0:malloc_context_size=0"};
    arguments.insert(arguments.end(), strace.begin(), strace.end());
  }
  for (const std::string& argument :
       {std::string(CORVANHOST), std::string("--data"), data.string(), session.string()}) {
    arguments.push_back(argument);
  }
  return runProcess(arguments, scratch);
}
