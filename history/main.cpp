// highwater-history: the peak history at a glance. A summary table, an HTML chart, and the
// restore of value files from the history, which holds a second copy of every peak. What it reads
// and how it weighs it is the history library's (Dates.cpp, HistoryReader.cpp, Summary.cpp,
// Report.cpp), the console window and the browser are Desktop.h's; here is what a person sees and
// types. Sections, in order:
//   Reading the folder           the history first, then the value files, with what was not used
//   Commands                     summary, report, restore, and both of the first without a command
//   The command line             the commands and options, their parsing, and main
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Desktop.h"
#include "FileNames.h"
#include "ProgramStart.h"
#include "Report.h"
#include "Summary.h"
#include "Utf8.h"
#include "Version.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the folder

// How many unusable lines are named one by one before the rest are only counted.
constexpr int kWarningsShown = 20;

// A path as the terminal shows it: whatever its bytes, nothing in it acts on the terminal.
std::string shownPath(const fs::path& path) { return terminalText(pathText(path)); }

// Why the last file call failed, as ": <the system's words>", or nothing when it did not say.
std::string causeText() {
  const std::string cause = filestore::lastFailure();
  return cause.empty() ? cause : ": " + cause;
}

// Reads the folder's history, handing each row on; what cannot be used is named on stderr.
HistoryReading readRows(const fs::path& folder, const RowSink& onRow) {
  const fs::path path = folder / kHistoryFileName;
  int warnings = 0;
  HistoryReading reading = readHistoryFile(path, onRow, [&](int line, const std::string& why) {
    if (++warnings <= kWarningsShown) {
      std::cerr << "highwater-history: HighWater.csv line " << line << ": " << terminalText(why) << '\n';
    }
  });
  if (warnings > kWarningsShown) {
    std::cerr << "highwater-history: HighWater.csv: " << warnings - kWarningsShown << " more notes about lines\n";
  }
  if (reading.outcome == filestore::ReadOutcome::unreadable) {
    std::cerr << "highwater-history: cannot read " << shownPath(path) << causeText()
              << "; going on without the history\n";
  }
  // Rows the plug-in could not append yet are the history's too.
  readWaitingFiles(
      folder, onRow,
      [](const std::string& file, int line, const std::string& why) {
        std::cerr << "highwater-history: " << terminalText(file) << (line > 0 ? " line " + std::to_string(line) : "")
                  << ": " << terminalText(why) << '\n';
      },
      reading);
  return reading;
}

// The history read first, then the seven modes' value files: a peak the plug-in stores between
// the two reads then shows as a value file above the history, never as a lost peak.
std::vector<ModeSummary> summaryOf(const fs::path& folder, HistoryReading& reading) {
  std::vector<ModeSummary> modes = trackedModes();
  reading = readRows(folder, [&](const ReadRow& row) { addToSummary(modes, row); });
  readValueFiles(folder, reading.valuesWaiting, modes);
  return modes;
}

// ---------------------------------------------------------------------------------------------
// Commands

void printSummary(const std::vector<ModeSummary>& modes, const HistoryReading& reading) {
  std::cout << formatSummary(modes) << readingNote(reading) << '\n';
}

int summaryCommand(const fs::path& folder) {
  HistoryReading reading;
  const std::vector<ModeSummary> modes = summaryOf(folder, reading);
  printSummary(modes, reading);
  return 0;
}

// The folder's history with every row kept, and the summary of it.
struct FolderReading {
  History history;
  HistoryReading reading;
  std::vector<ModeSummary> modes;
};

// The history read first, then the value files, as for the summary.
FolderReading readFolder(const fs::path& folder) {
  FolderReading read;
  read.reading = readRows(folder, [&](const ReadRow& row) { read.history.keep(row); });
  read.modes = summarise(folder, read.history.rows, read.reading.valuesWaiting);
  return read;
}

// The name a report shows for the folder: its own name, never the whole path, which may hold
// the user's name.
std::string folderName(const fs::path& given) {
  std::error_code error;
  const fs::path full = fs::absolute(given, error);
  const fs::path absolute = (error ? given : full).lexically_normal();
  const fs::path name = absolute.has_filename() ? absolute.filename() : absolute.parent_path().filename();
  return pathText(name);
}

// Where the report goes: `output`, or HighWater-report.html in the folder given; empty, with
// why said, where a report must not go.
fs::path reportFile(const fs::path& given, const fs::path& folder, const fs::path& output) {
  const fs::path file = output.empty() ? given / kReportFileName : output;
  const std::string refusal = reportTargetRefusal(file, folder);
  if (refusal.empty()) return file;
  std::cerr << "highwater-history: will not write the report to " << shownPath(file) << ": " << refusal << '\n';
  return {};
}

// Writes the report of what was read to `file`; its path, or empty when it could not be
// written. A report for the folder's own place (no `output` given) that the folder cannot take,
// read-only say, goes to the temporary folder instead.
fs::path writeReport(fs::path file, const FolderReading& read, const fs::path& given, const fs::path& folder,
                     bool outputGiven) {
  const std::string page = renderReport(read.history.rows, read.modes, folderName(given), read.reading);
  if (!filestore::replaceFile(file, page)) {
    std::cerr << "highwater-history: cannot write " << shownPath(file) << causeText() << '\n';
    std::error_code error;
    const fs::path elsewhere = fs::temp_directory_path(error) / kReportFileName;
    if (outputGiven || error || !reportTargetRefusal(elsewhere, folder).empty() ||
        !filestore::replaceFile(elsewhere, page)) {
      return {};
    }
    std::cerr << "highwater-history: wrote it to the temporary folder instead\n";
    file = elsewhere;
  }
  std::cout << "Report written to " << shownPath(file) << '\n';
  return file;
}

int reportCommand(const fs::path& given, const fs::path& folder, const fs::path& output) {
  const fs::path file = reportFile(given, folder, output);
  if (file.empty()) return 1;
  return writeReport(file, readFolder(folder), given, folder, !output.empty()).empty() ? 1 : 0;
}

int restoreCommand(const fs::path& folder, bool dryRun) {
  // A loaded plug-in writes its value files at unload: what restore wrote would be undone.
  if (!dryRun && filestore::inUseByAnother(folder)) {
    std::cerr << "highwater-history: a game has HighWater loaded on " << shownPath(folder)
              << "; close the game first, then run restore again. Nothing was written.\n";
    return 1;
  }
  HistoryReading reading;
  int failures = 0;
  int changes = 0;
  for (const ModeSummary& mode : summaryOf(folder, reading)) {
    // The mode by the name the summary gives it, and its value file.
    const std::string file = valueFileName(mode.mode->varName);
    const std::string name = std::string(mode.mode->historyName) + " (" + file + ")";
    if (mode.stored == filestore::ReadOutcome::unreadable && mode.best) {
      std::cout << name << ": cannot be read; left as it is\n";
      continue;
    }
    if (!mode.lost()) continue;
    const fs::path path = folder / file;
    const std::string before = storedText(mode);
    const std::string best = std::to_string(mode.best->rating);
    ++changes;
    if (dryRun) {
      std::cout << name << ": " << before << " -> " << best << " (would restore; nothing written)\n";
      continue;
    }
    switch (restoreValueFile(path, mode.best->rating)) {
      case RestoreOutcome::restored:
        std::cout << name << ": " << before << " -> " << best << '\n';
        break;
      case RestoreOutcome::raisedMeanwhile:
        std::cout << name << ": raised meanwhile to at least " << best << "; left as it is\n";
        break;
      case RestoreOutcome::unreadable:
        std::cout << name << ": cannot be read any more; left as it is\n";
        break;
      case RestoreOutcome::notWritten:
        std::cerr << "highwater-history: cannot write " << shownPath(path) << causeText() << '\n';
        ++failures;
        break;
    }
  }
  if (changes == 0) {
    std::cout << (reading.linesSkipped == 0
                      ? "Every value file holds at least the history's best; nothing to restore.\n"
                      : "Every value file holds at least the best of the rows used.\n");
  }
  std::cout << readingNote(reading) << '\n';
  return failures == 0 ? 0 : 1;
}

// Given a folder alone, as a drop on the program gives it, a lost peak is offered back there and
// then, so that bringing it back needs no command prompt; asked only of a person at the keyboard.
// Whether they agreed.
bool restoreAgreed(const std::vector<ModeSummary>& modes) {
  std::string lost;
  int count = 0;
  for (const ModeSummary& mode : modes) {
    if (!mode.lost()) continue;
    lost += (count++ == 0 ? "" : ", ") + std::string(mode.mode->historyName) + " back to " +
            std::to_string(mode.best->rating);
  }
  if (count == 0 || !canAsk()) return false;
  std::cout << "\nRestore " << (count == 1 ? "the lost peak" : "the lost peaks") << " now (" << lost
            << ")? Close the game first, then type y and press Enter: " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) std::cout << '\n';
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  const bool agreed = answer == "y" || answer == "Y" || answer == "yes";
  if (!agreed) std::cout << "Nothing restored.\n";
  return agreed;
}

// Without a command: the summary, then the report of the same reading, opened in the browser, and
// a lost peak offered back.
int summaryAndReport(const fs::path& given, const fs::path& folder, bool noOpen) {
  const FolderReading read = readFolder(folder);
  printSummary(read.modes, read.reading);
  const fs::path target = reportFile(given, folder, {});
  const fs::path file = target.empty() ? target : writeReport(target, read, given, folder, false);
  std::error_code error;
  const fs::path full = fs::absolute(file, error);
  if (!file.empty() && !noOpen && interactive() && !openInBrowser(error ? file : full)) {
    std::cerr << "highwater-history: could not open the report in a browser; open " << shownPath(file) << " yourself\n";
  }
  const int status = file.empty() ? 1 : 0;
  if (!restoreAgreed(read.modes)) return status;
  return std::max(status, restoreCommand(folder, false));
}

// ---------------------------------------------------------------------------------------------
// The command line

// The usage line of the program itself in the order a command is typed.
class UsageFirst : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, std::move(name));
    return "Usage: highwater-history summary FOLDER\n"
           "       highwater-history report FOLDER [-o FILE]\n"
           "       highwater-history restore FOLDER [--dry-run]\n"
           "       highwater-history FOLDER [--no-open]\n"
           "       highwater-history --version | --help\n";
  }
};

// CLI11's message, with the arguments it did not expect in the order they were typed (it takes
// them last first).
std::string inCommandLineOrder(const CLI::Error& error) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return message;
  const std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return message;
  std::vector<std::string> words;
  std::istringstream listed(message.substr(colon + 2));
  for (std::string word; listed >> word;) words.insert(words.begin(), word);
  std::string ordered = message.substr(0, colon + 1);
  for (const std::string& word : words) ordered += " " + terminalText(word);
  return ordered;
}

// What the command line asks for.
struct Request {
  std::string folder;
  std::string output;
  bool noOpen = false;
  bool dryRun = false;
};

// The program's commands and options, each bound to `request`.
void describe(CLI::App& app, Request& request) {
  app.name("highwater-history");
  app.set_version_flag("--version", std::string("highwater-history ") + HIGHWATER_VERSION);
  app.formatter(std::make_shared<UsageFirst>());
  app.failure_message([](const CLI::App* parsed, const CLI::Error& error) {
    std::string message = "highwater-history: " + inCommandLineOrder(error) + "\n";
    // A folder that happens to be named like a command was taken for the command.
    for (const CLI::App* command : parsed->get_subcommands()) {
      std::error_code ignored;
      if (fs::is_directory(pathFromText(command->get_name()), ignored)) {
        message += "highwater-history: for the folder named " + command->get_name() + ", write ./" +
                   command->get_name() + "\n";
      }
    }
    return message + "Run highwater-history --help for how to use it.\n";
  });
  const auto addFolder = [&](CLI::App& to) {
    return to.add_option("FOLDER", request.folder, "the host data path or its HighWater folder");
  };
  addFolder(app);
  app.add_flag("--no-open", request.noOpen, "write the report, but do not open it");
  addFolder(*app.add_subcommand("summary", "print each mode's stored peak beside the history's best"))->required();
  CLI::App* report = app.add_subcommand("report", "write the history as an HTML page with a chart");
  addFolder(*report)->required();
  report->add_option("-o,--output", request.output,
                     "the page to write; by default " + std::string(kReportFileName) + " in FOLDER");
  CLI::App* restore = app.add_subcommand("restore", "raise each value file below the history's best to that best");
  addFolder(*restore)->required();
  restore->add_flag("--dry-run", request.dryRun, "say what would change, and change nothing");
  app.require_subcommand(0, 1);
}

// Reads the words after the program's name into the request; the exit status when the program
// ends there (help, version, or words it cannot take).
std::optional<int> parse(CLI::App& app, std::vector<std::string> words) {
  // A first word that is no command and no path, followed by more: a command mistyped.
  std::error_code ignored;
  if (words.size() >= 2 && !words[0].starts_with('-') &&
      app.get_subcommands([&](CLI::App* command) { return command->check_name(words[0]); }).empty() &&
      !fs::exists(pathFromText(words[0]), ignored)) {
    std::cerr << "highwater-history: no command " << terminalText(words[0])
              << "; the commands are summary, report and restore (see highwater-history --help)\n";
    return 2;
  }
  if (words.empty()) {
    // Double-clicked, with no folder dropped on it.
    std::cerr << app.help();
    return 2;
  }
  // CLI11 takes the words last first, and uses them up.
  std::reverse(words.begin(), words.end());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return error.get_exit_code() == 0 ? code : 2;
  }
  if (app.get_subcommands().empty() && app.get_option("FOLDER")->empty()) {
    std::cerr << app.help();
    return 2;
  }
  return std::nullopt;
}

// The folder named on the command line: one of HighWater's files given for it (the history is
// what a player most likely drops on the program) stands for the folder it is in.
fs::path givenFolder(const std::string& text) {
  const fs::path given = pathFromText(text);
  std::error_code error;
  if (!fs::is_regular_file(given, error) || !isHighWaterFileName(pathText(given.filename()))) return given;
  return given.has_parent_path() ? given.parent_path() : fs::path(".");
}

// Runs the command asked for; its exit status.
int runCommand(const CLI::App& app, const Request& request) {
  const fs::path given = givenFolder(request.folder);
  const FolderLookup found = findHighWaterFolder(given);
  if (!found.problem.empty()) {
    std::cerr << "highwater-history: " << found.problem << '\n';
    return 2;
  }
  if (app.got_subcommand("summary")) return summaryCommand(found.folder);
  if (app.got_subcommand("report")) return reportCommand(given, found.folder, pathFromText(request.output));
  if (app.got_subcommand("restore")) return restoreCommand(found.folder, request.dryRun);
  return summaryAndReport(given, found.folder, request.noOpen);
}

// Reads the command line and runs what it asks for; the exit status.
int run(int argc, char** argv) {
  CLI::App app{
      "The HighWater peak history at a glance.\n"
      "FOLDER is the host data path or its HighWater folder (or HighWater.csv in it). Given only a\n"
      "FOLDER, the report is written and opened in the browser (not when HIGHWATER_NO_OPEN=1), and a\n"
      "person at the keyboard is offered the restore of a lost peak."};
  Request request;
  describe(app, request);
  std::vector<std::string> words = commandLineWords(argc, argv);
  words.erase(words.begin());
  if (const std::optional<int> status = parse(app, std::move(words))) return *status;
  const int status = runCommand(app, request);
  // What could not reach its reader was not said: a full disk, a closed pipe.
  errno = 0;
  if (!std::cout.flush()) {
    std::cerr << "highwater-history: cannot write the output" << causeText() << '\n';
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  useBinaryStandardStreams();
  const int status = run(argc, argv);
  // A console window of its own would close now, taking whatever was said with it.
  keepWindowOpen();
  return status;
}
