// A power cut at every point of a session. One session of corvanhost is recorded under strace;
// from its file-system calls the test builds each state a disk may hold after the power fails
// there, then starts a recovery session on each state and checks what a player would find:
// every value file whole, holding its old or its new peak; every peak and row the plug-in had
// flushed still there, in the history or waiting for it; every row that waited in the history
// once, whole; every row the recovery session adds a whole line of its own; no temporary file
// left.
//
// Two models of what a disk keeps:
// - journalling, like ext4's ordered mode: the calls reach the disk in the order they were made,
//   so a power cut leaves a prefix of them, the last write perhaps torn;
// - strict per object, as POSIX promises: an fsync covers one file's data or one folder's
//   entries, and nothing else. Whatever no fsync covered may be there or not: all of it, none,
//   any prefix, any one of it dropped (a later call reached the disk before an earlier one), or
//   a write torn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "Expected.h"
#include "SessionHere.h"
#include "TestFiles.h"
#include "TracedSession.h"

namespace fs = std::filesystem;

namespace {

using expected::kModes;
using expected::Mode;

const char* const kFolder = "HighWater";
const char* const kHistoryName = "HighWater.csv";

// ---------------------------------------------------------------------------------------------
// What a disk holds: files by number, and each folder's entries. Folders are named by their
// path below the data path: "" is the data path itself, "HighWater" the plug-in's folder.

constexpr int kFolderEntry = -1;  // an entry that names the plug-in's folder

struct Disk {
  std::map<int, std::string> files;
  std::map<std::string, std::map<std::string, int>> folders = {{"", {}}, {kFolder, {}}};

  // The folders and files a person would see, as one comparable text.
  std::map<std::string, std::string> visible() const {
    std::map<std::string, std::string> seen;
    if (!folders.at("").contains(kFolder)) return seen;
    seen[kFolder] = "";
    for (const auto& [name, file] : folders.at(kFolder)) seen[std::string(kFolder) + "/" + name] = files.at(file);
    return seen;
  }
};

// One change to a disk, as one file-system call made it.
struct Effect {
  enum Kind { write, truncate, link, unlink, rename, syncFile, syncFolder } kind = write;
  int file = 0;             // write, truncate, link, rename, syncFile
  std::string folder = "";  // link, unlink, rename, syncFolder
  std::string name = "";    // link, unlink; rename: the new name
  std::string from = "";    // rename: the old name
  int64_t offset = 0;       // write: where; truncate: the new length
  std::string bytes = "";   // write

  bool isSync() const { return kind == syncFile || kind == syncFolder; }
  // Whether `sync` makes this effect durable.
  bool coveredBy(const Effect& sync) const {
    if (kind == write || kind == truncate) return sync.kind == syncFile && sync.file == file;
    return sync.kind == syncFolder && sync.folder == folder;
  }
};

void apply(Disk& disk, const Effect& effect, bool torn = false) {
  switch (effect.kind) {
    case Effect::write: {
      std::string& content = disk.files[effect.file];
      const std::string bytes = torn ? effect.bytes.substr(0, effect.bytes.size() / 2) : effect.bytes;
      const std::size_t end = static_cast<std::size_t>(effect.offset) + bytes.size();
      // Where an earlier write never reached the disk, a later one leaves a hole of zeros.
      if (content.size() < end) content.resize(end, '\0');
      content.replace(static_cast<std::size_t>(effect.offset), bytes.size(), bytes);
      break;
    }
    case Effect::truncate:
      disk.files[effect.file].resize(static_cast<std::size_t>(effect.offset), '\0');
      break;
    case Effect::link:
      disk.folders[effect.folder][effect.name] = effect.file;
      if (effect.file != kFolderEntry) disk.files.try_emplace(effect.file);
      break;
    case Effect::unlink:
      disk.folders[effect.folder].erase(effect.name);
      break;
    case Effect::rename: {
      // A rename whose source never reached the disk cannot have happened there either.
      auto& entries = disk.folders[effect.folder];
      auto source = entries.find(effect.from);
      if (source == entries.end() || source->second != effect.file) break;
      entries.erase(source);
      entries[effect.name] = effect.file;
      break;
    }
    case Effect::syncFile:
    case Effect::syncFolder:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading the recorded calls (strace -f -y -xx): each line "PID name(arguments) = result".

std::string unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The arguments between the call's parentheses, split at the commas outside strings and paths.
std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> arguments(1);
  bool inString = false;
  bool inPath = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString && c == '\\') {
      arguments.back() += text.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '"' && !inPath) inString = !inString;
    if (!inString && c == '<') inPath = true;
    if (!inString && c == '>') inPath = false;
    if (c == ',' && !inString && !inPath) {
      arguments.emplace_back();
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    arguments.back() += c;
  }
  return arguments;
}

std::string stringArgument(const std::string& argument) {
  EXPECT_FALSE(argument.ends_with("...")) << "a string strace cut short: " << argument;
  return unescape(std::string_view(argument).substr(1, argument.rfind('"') - 1));
}

int descriptorArgument(const std::string& argument) { return std::stoi(argument.substr(0, argument.find('<'))); }

class Recorder {
 public:
  explicit Recorder(std::string dataPath) : dataPath_(std::move(dataPath)) {}

  // The effects of the recorded calls on the data path, in order.
  std::vector<Effect> read(const std::string& trace) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.find("unfinished"), std::string::npos) << "calls from two threads at once: " << line;
      const std::size_t open = line.find('(');
      const std::size_t close = line.rfind(") = ");
      const std::size_t space = line.find(' ');
      if (open == std::string::npos || close == std::string::npos || space > open) continue;
      std::string name = line.substr(space, open - space);
      name.erase(0, name.find_first_not_of(' '));
      const std::string result = line.substr(close + 4);
      if (result.starts_with("-1")) continue;  // a failed call changes nothing
      take(name, splitArguments(std::string_view(line).substr(open + 1, close - open - 1)), result);
    }
    return std::move(effects_);
  }

 private:
  struct Open {
    int file = 0;        // a file
    std::string folder;  // or a folder, when `isFolder`
    bool isFolder = false;
    bool appending = false;
    int64_t offset = 0;
  };

  // The folder and name of `path` when it lies in the data path; the folder "HighWater" itself
  // is named ("", "HighWater"), the data path ("", "").
  std::optional<std::pair<std::string, std::string>> place(const std::string& path) const {
    if (path == dataPath_) return std::pair<std::string, std::string>{"", ""};
    if (!path.starts_with(dataPath_ + "/")) return std::nullopt;
    const std::string inside = path.substr(dataPath_.size() + 1);
    const std::size_t slash = inside.rfind('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>{"", inside};
    return std::pair<std::string, std::string>{inside.substr(0, slash), inside.substr(slash + 1)};
  }

  void add(Effect effect) {
    apply(now_, effect);
    effects_.push_back(std::move(effect));
  }

  void take(const std::string& name, const std::vector<std::string>& arguments, const std::string& result) {
    if (name == "openat") {
      std::string path = stringArgument(arguments[1]);
      if (!path.starts_with('/')) path = unescape(arguments[0].substr(arguments[0].find('<') + 1)) + "/" + path;
      const auto where = place(path);
      if (!where) return;
      const std::string& flags = arguments[2];
      Open opened;
      if (flags.find("O_DIRECTORY") != std::string::npos) {
        opened.isFolder = true;
        opened.folder = where->first.empty() ? where->second : where->first + "/" + where->second;
      } else {
        auto& entries = now_.folders[where->first];
        auto existing = entries.find(where->second);
        if (existing != entries.end()) {
          opened.file = existing->second;
        } else {
          opened.file = ++lastFile_;
          add({.kind = Effect::link, .file = opened.file, .folder = where->first, .name = where->second});
        }
        if (flags.find("O_TRUNC") != std::string::npos)
          add({.kind = Effect::truncate, .file = opened.file, .offset = 0});
        opened.appending = flags.find("O_APPEND") != std::string::npos;
      }
      open_[descriptorArgument(result)] = opened;
    } else if (name == "write" || name == "ftruncate" || name == "fsync" || name == "fdatasync" || name == "close") {
      auto opened = open_.find(descriptorArgument(arguments[0]));
      if (opened == open_.end()) return;
      Open& file = opened->second;
      if (name == "close") {
        open_.erase(opened);
      } else if (name == "write") {
        const std::string bytes = stringArgument(arguments[1]).substr(0, std::stoul(result));
        const int64_t at = file.appending ? static_cast<int64_t>(now_.files[file.file].size()) : file.offset;
        add({.kind = Effect::write, .file = file.file, .offset = at, .bytes = bytes});
        file.offset = at + static_cast<int64_t>(bytes.size());
      } else if (name == "ftruncate") {
        add({.kind = Effect::truncate, .file = file.file, .offset = std::stoll(arguments[1])});
      } else if (file.isFolder) {
        add({.kind = Effect::syncFolder, .folder = file.folder});
      } else {
        add({.kind = Effect::syncFile, .file = file.file});
      }
    } else if (name == "mkdir") {
      const auto where = place(stringArgument(arguments[0]));
      if (where) add({.kind = Effect::link, .file = kFolderEntry, .folder = where->first, .name = where->second});
    } else if (name == "unlink") {
      const auto where = place(stringArgument(arguments[0]));
      if (where) add({.kind = Effect::unlink, .folder = where->first, .name = where->second});
    } else if (name == "rename" || name == "renameat2" || name == "link") {
      const bool at = name == "renameat2";
      const auto from = place(stringArgument(arguments[at ? 1 : 0]));
      const auto to = place(stringArgument(arguments[at ? 3 : 1]));
      if (!from || !to) return;
      ASSERT_EQ(from->first, to->first) << "a rename between folders";
      const int file = now_.folders[from->first].at(from->second);
      if (name == "link") {
        add({.kind = Effect::link, .file = file, .folder = to->first, .name = to->second});
      } else {
        add({.kind = Effect::rename, .file = file, .folder = to->first, .name = to->second, .from = from->second});
      }
    }
  }

  std::string dataPath_;
  std::vector<Effect> effects_;
  Disk now_;
  int lastFile_ = 0;
  std::map<int, Open> open_;
};

// ---------------------------------------------------------------------------------------------
// The states a disk may hold after a power cut right after the first `point` effects.

struct CrashState {
  std::size_t point;
  std::string how;
  Disk disk;
};

Disk diskOf(const std::vector<Effect>& effects, const std::vector<std::size_t>& chosen,
            std::optional<std::size_t> torn = std::nullopt) {
  Disk disk;
  for (std::size_t index : chosen) apply(disk, effects[index], torn == index);
  return disk;
}

std::vector<CrashState> journallingStates(const std::vector<Effect>& effects) {
  std::vector<CrashState> states;
  std::vector<std::size_t> prefix;
  for (std::size_t point = 0; point <= effects.size(); ++point) {
    states.push_back({point, "the first " + std::to_string(point) + " calls", diskOf(effects, prefix)});
    if (point > 0 && effects[point - 1].kind == Effect::write) {
      states.push_back({point, "call " + std::to_string(point - 1) + " torn", diskOf(effects, prefix, point - 1)});
    }
    prefix.push_back(point);
  }
  return states;
}

std::vector<CrashState> strictStates(const std::vector<Effect>& effects) {
  std::vector<CrashState> states;
  for (std::size_t point = 0; point <= effects.size(); ++point) {
    std::vector<std::size_t> durable;
    std::vector<std::size_t> unsynced;
    for (std::size_t i = 0; i < point; ++i) {
      if (effects[i].isSync()) continue;
      bool covered = false;
      for (std::size_t j = i + 1; j < point && !covered; ++j)
        covered = effects[j].isSync() && effects[i].coveredBy(effects[j]);
      (covered ? durable : unsynced).push_back(i);
    }
    auto with = [&](const std::vector<std::size_t>& some) {
      std::vector<std::size_t> chosen = durable;
      chosen.insert(chosen.end(), some.begin(), some.end());
      std::sort(chosen.begin(), chosen.end());
      return chosen;
    };
    const std::string at = "at " + std::to_string(point) + ", ";
    for (std::size_t kept = 0; kept <= unsynced.size(); ++kept) {
      const std::vector<std::size_t> prefix(unsynced.begin(), unsynced.begin() + static_cast<std::ptrdiff_t>(kept));
      states.push_back({point, at + std::to_string(kept) + " unflushed calls kept", diskOf(effects, with(prefix))});
      if (kept < unsynced.size() && effects[unsynced[kept]].kind == Effect::write) {
        std::vector<std::size_t> tornPrefix = prefix;
        tornPrefix.push_back(unsynced[kept]);
        states.push_back({point, at + "call " + std::to_string(unsynced[kept]) + " torn",
                          diskOf(effects, with(tornPrefix), unsynced[kept])});
      }
    }
    for (std::size_t dropped : unsynced) {
      std::vector<std::size_t> rest;
      for (std::size_t i : unsynced) {
        if (i != dropped) rest.push_back(i);
      }
      states.push_back({point, at + "call " + std::to_string(dropped) + " lost", diskOf(effects, with(rest))});
    }
  }
  return states;
}

// ---------------------------------------------------------------------------------------------
// What the plug-in was promised by the first `point` effects: a replaced value file counts once
// its folder is flushed, a history row once the history is flushed.

struct Promises {
  std::map<std::string, std::string> valueFiles;         // by file name
  std::set<std::string> rows;                            // history lines, header included
  std::set<std::string> values;                          // waiting values, as their lines
  std::map<std::string, std::set<std::string>> written;  // every content each value file had
};

bool isValueFile(const std::string& name) { return name.ends_with(".txt"); }
bool isWaitingFile(const std::string& name) { return name.starts_with("HighWater-waiting.") && name.ends_with(".csv"); }

// The lines that wait in the waiting files of what a person sees: rows, or with `values`, values.
std::vector<std::string> waitingLines(const std::map<std::string, std::string>& seen, bool values) {
  std::vector<std::string> lines;
  for (const auto& [path, text] : seen) {
    if (!isWaitingFile(path.substr(path.find('/') + 1))) continue;
    for (const std::string& line : crLfLines(text)) {
      if (isWaitingValueLine(line) == values) lines.push_back(line);
    }
  }
  return lines;
}
std::vector<std::string> waitingRows(const std::map<std::string, std::string>& seen) {
  return waitingLines(seen, false);
}

// A waiting value's line taken apart: its value file's name and its number.
std::pair<std::string, long long> waitingValueOf(const std::string& line) {
  const std::size_t comma = line.find(',');
  return {line.substr(0, comma), std::stoll(line.substr(comma + 1))};
}

// The promises after each number of effects, built up one effect at a time: element `point` is
// what the first `point` effects promised.
std::vector<Promises> promisesByPoint(const std::vector<Effect>& effects) {
  std::vector<Promises> byPoint(1);
  Disk disk;
  for (const Effect& effect : effects) {
    Promises promises = byPoint.back();
    apply(disk, effect);
    const auto& entries = disk.folders[kFolder];
    for (const auto& [name, file] : entries) {
      if (isValueFile(name)) promises.written[name].insert(disk.files[file]);
    }
    if (effect.kind == Effect::syncFolder && effect.folder == kFolder) {
      for (const auto& [name, file] : entries) {
        if (isValueFile(name)) promises.valueFiles[name] = disk.files[file];
        // A waiting file is flushed before it takes its place, as a value file is.
        if (isWaitingFile(name)) {
          for (const std::string& line : crLfLines(disk.files[file]))
            (isWaitingValueLine(line) ? promises.values : promises.rows).insert(line);
        }
      }
    }
    auto history = entries.find(kHistoryName);
    if (effect.kind == Effect::syncFile && history != entries.end() && history->second == effect.file) {
      for (const std::string& row : crLfLines(disk.files[effect.file])) promises.rows.insert(row);
    }
    byPoint.push_back(std::move(promises));
  }
  return byPoint;
}

// What is wrong with `state`, the disk just after the power cut.
std::vector<std::string> problemsAfterTheCut(const CrashState& state, const Promises& promises) {
  std::vector<std::string> problems;
  const std::map<std::string, std::string> seen = state.disk.visible();
  const std::string folder = std::string(kFolder) + "/";
  static const std::regex wholeNumber("-?[0-9]+");
  for (const auto& [name, text] : promises.valueFiles) {
    auto found = seen.find(folder + name);
    if (found == seen.end()) {
      problems.push_back(name + " lost; it held " + text);
    } else if (!std::regex_match(found->second, wholeNumber) || std::stoll(found->second) < std::stoll(text)) {
      problems.push_back(name + " holds \"" + found->second + "\" below the flushed " + text);
    }
  }
  for (const auto& [path, text] : seen) {
    const std::string name = path.substr(path.find('/') + 1);
    if (path == kFolder || !isValueFile(name)) continue;
    if (!promises.written.contains(name) || !promises.written.at(name).contains(text)) {
      problems.push_back(name + " holds \"" + text + "\", neither its old nor its new value");
    }
  }
  if (!promises.rows.empty()) {
    // A flushed row is in the history, or still waits for it.
    auto history = seen.find(folder + kHistoryName);
    std::vector<std::string> lines = history == seen.end() ? std::vector<std::string>{} : crLfLines(history->second);
    const std::vector<std::string> waiting = waitingRows(seen);
    lines.insert(lines.end(), waiting.begin(), waiting.end());
    for (const std::string& row : promises.rows) {
      if (std::find(lines.begin(), lines.end(), row) == lines.end()) problems.push_back("flushed line lost: " + row);
    }
  }
  // A flushed waiting value is in its value file, or still waits, or a higher peak is in either.
  const std::vector<std::string> waiting = waitingLines(seen, true);
  for (const std::string& value : promises.values) {
    const auto [name, number] = waitingValueOf(value);
    auto file = seen.find(folder + name);
    const bool stored =
        file != seen.end() && std::regex_match(file->second, wholeNumber) && std::stoll(file->second) >= number;
    const bool waits = std::any_of(waiting.begin(), waiting.end(), [&](const std::string& line) {
      return waitingValueOf(line).first == name && waitingValueOf(line).second >= number;
    });
    if (!stored && !waits) problems.push_back("flushed waiting value lost: " + value);
  }
  return problems;
}

class PowerCut : public ::testing::Test {
 protected:
  // A first run and a later one, with new peaks in both; a run whose history another writer holds
  // to its end, so that its rows wait; and a run that lands them as it starts; the same again with
  // a run that cannot remove their file; and a candidate, waiting and weighed.
  std::vector<Effect> record() {
    const fs::path data = scratch.path() / "recorded";
    fs::create_directory(data);
    Recorder recorder(data.string());
    std::vector<Effect> effects;
    const auto traced = [&](const std::string& script) {
      const fs::path trace = scratch.path() / "trace.txt";
      const ProcessResult run = runSession(
          data, script, scratch.path(),
          {"-y", "-xx", "-s", "65536", "-o", trace.string(), "-e",
           "trace=openat,write,pwrite64,ftruncate,fsync,fdatasync,close,mkdir,unlink,rename,renameat2,link"});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      const std::vector<Effect> more = recorder.read(readBytes(trace));
      effects.insert(effects.end(), more.begin(), more.end());
    };
    traced("load\nonline on\n" + matchScript(10, 1500) + matchScript(11, 1600) + matchScript(10, 1700) +
           "unload\nload\nonline on\n" + matchScript(13, 1800) + matchScript(10, 1900) + "unload\n");
    {
      TurnHeld held(data / kFolder);
      EXPECT_TRUE(held.held());
      traced("load\nonline on\n" + matchScript(11, 1950) + matchScript(13, 1960) + matchScript(27, 1965) + "unload\n");
    }
    traced("load\nonline on\n" + matchScript(28, 1970) + "unload\n");
    // Rows and values that wait again, landed by a run that cannot remove their file: it stays.
    {
      TurnHeld held(data / kFolder);
      traced("load\nonline on\n" + matchScript(11, 1975) + "unload\n");
    }
    {
      std::vector<std::unique_ptr<FileKept>> kept;
      for (const fs::path& file : waitingFilesAt(data / kFolder)) kept.push_back(std::make_unique<FileKept>(file));
      traced("load\nonline on\n" + matchScript(13, 1980) + "unload\n");
    }
    // A rating while the duel value file cannot be read waits as a candidate (a FIFO stands in the
    // file's place, which no one reads), and the next start weighs it.
    const fs::path duel = data / kFolder / "duelMMR.txt";
    fs::rename(duel, scratch.path() / "duel-aside");
    EXPECT_EQ(mkfifo(duel.c_str(), 0600), 0);
    traced("load\nonline on\n" + matchScript(10, 1990) + "unload\n");
    fs::remove(duel);
    fs::rename(scratch.path() / "duel-aside", duel);
    traced("load\nunload\n");
    return effects;
  }

  static std::vector<fs::path> waitingFilesAt(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (isWaitingFile(entry.path().filename().string())) files.push_back(entry.path());
    }
    return files;
  }

  // Puts `disk` in a fresh data path, runs a session with a new peak in every mode (in this
  // process, as corvanhost replays it), and says what is wrong afterwards.
  std::vector<std::string> problemsOfRecovery(const Disk& disk) {
    const fs::path data = scratch.path() / "recovery";
    fs::remove_all(data);
    fs::create_directory(data);
    const std::map<std::string, std::string> before = disk.visible();
    // The model keeps no file's time: each file is taken as written before any value that waits
    // came, which lands every such value (a landed one again, as the same value).
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& [path, text] : before) {
      if (path == kFolder) {
        fs::create_directory(data / path);
      } else {
        writeBytes(data / path, text);
        fs::last_write_time(data / path, written);
      }
    }
    std::string script = "load\nonline on\n";
    for (const Mode& mode : kModes) script += matchScript(mode.playlist, 5000 + mode.playlist);
    const ProcessResult run = replayHere(data, script + "unload\n");

    std::vector<std::string> problems;
    if (run.exitCode != 0 || run.out.find("Failed") != std::string::npos)
      problems.push_back("recovery: " + run.out + run.err);
    const fs::path folder = data / kFolder;
    const std::vector<std::string> lines = crLfLines(readBytes(folder / kHistoryName));
    if (!readBytes(folder / kHistoryName).ends_with("\r\n")) problems.push_back("the history ends inside a line");
    for (const Mode& mode : kModes) {
      const std::string rating = std::to_string(5000 + mode.playlist);
      if (readBytes(folder / (std::string(mode.varName) + ".txt")) != rating) {
        problems.push_back(std::string(mode.varName) + " does not hold the recovery peak");
      }
      const std::regex row(std::string(mode.historyName) + "," + rating +
                           ",Champion I Div 1,[0-9]{2}/[0-9]{2}/[0-9]{4}");
      if (std::count_if(lines.begin(), lines.end(),
                        [&](const std::string& line) { return std::regex_match(line, row); }) != 1) {
        problems.push_back(std::string("the recovery row of ") + mode.historyName + " is not a line of its own");
      }
    }
    // Every row that waited is in the history once, and no longer waits.
    const std::vector<std::string> waited = waitingRows(before);
    for (const std::string& row : waited) {
      if (std::count(lines.begin(), lines.end(), row) != 1) problems.push_back("the waiting row " + row + " not once");
    }
    if (!waitingRowsIn(folder).empty()) problems.push_back("rows still wait");
    // Every value that waited lands as the start begins: the peak it loads is that one or higher.
    for (const std::string& problem : waitedValuesNotLoaded(waitingLines(before, true), run.out))
      problems.push_back(problem);
    if (!waitingValuesIn(folder).empty()) problems.push_back("values still wait");
    for (const std::string& line : lines) {
      for (const std::string& row : waited) {
        if (line != row && row.starts_with(line)) problems.push_back("a torn piece of a waiting row stays: " + line);
      }
    }
    // Every line the history held, a torn one included, is still a line of its own; but a torn
    // piece of a waiting row, which lands whole instead.
    auto history = before.find(std::string(kFolder) + "/" + kHistoryName);
    for (const std::string& line : history == before.end() ? std::vector<std::string>{} : crLfLines(history->second)) {
      const bool tornWaitingRow = std::any_of(waited.begin(), waited.end(), [&](const std::string& row) {
        return row.starts_with(line) || (row + "\r").starts_with(line);
      });
      if (std::find(lines.begin(), lines.end(), line) == lines.end() && !tornWaitingRow)
        problems.push_back("recovery lost the line " + line);
    }
    for (const fs::path& left : temporaryFiles(folder)) problems.push_back("left behind: " + left.filename().string());
    return problems;
  }

  // Checks every state of a model; the number of distinct states checked.
  std::size_t checkModel(const char* model, const std::vector<Effect>& effects, const std::vector<CrashState>& states) {
    std::set<std::map<std::string, std::string>> distinct;
    std::vector<std::string> problems;
    const std::vector<Promises> promises = promisesByPoint(effects);
    auto note = [&](const CrashState& state, const std::vector<std::string>& found) {
      for (const std::string& problem : found) problems.push_back(state.how + ": " + problem);
    };
    for (const CrashState& state : states) {
      note(state, problemsAfterTheCut(state, promises[state.point]));
      if (distinct.insert(state.disk.visible()).second) note(state, problemsOfRecovery(state.disk));
    }
    problems.resize(std::min<std::size_t>(problems.size(), 20));
    EXPECT_EQ(problems, std::vector<std::string>{}) << model << " (the first 20 problems)";
    return distinct.size();
  }

  TempDir scratch;
};

TEST_F(PowerCut, EveryStateADiskMayHoldRecovers) {
  const std::vector<Effect> effects = record();
  ASSERT_GT(effects.size(), 40u) << "the trace names the data path";
  const std::size_t journalling = checkModel("journalling", effects, journallingStates(effects));
  const std::size_t strict = checkModel("strict", effects, strictStates(effects));
  std::cout << effects.size() << " file-system changes; " << journalling << " journalling states and " << strict
            << " strict per-object states checked\n";
}

// The model sees a fault that a journalling file system hides: without the flush of a value
// file's temporary before it takes the file's place, a power cut can leave an empty value file.
TEST_F(PowerCut, TheStrictModelFindsAMissingFlushBeforeTheRename) {
  std::vector<Effect> effects = record();
  std::set<int> renamed;
  for (const Effect& effect : effects) {
    if (effect.kind == Effect::rename) renamed.insert(effect.file);
  }
  std::erase_if(effects,
                [&](const Effect& effect) { return effect.kind == Effect::syncFile && renamed.contains(effect.file); });
  const std::vector<Promises> promises = promisesByPoint(effects);
  std::size_t found = 0;
  for (const CrashState& state : strictStates(effects))
    found += problemsAfterTheCut(state, promises[state.point]).size();
  EXPECT_GT(found, 0u);
}

}  // namespace
