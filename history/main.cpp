// highwater-history: the peak history at a glance. A summary table, an HTML chart, and the
// restore of value files from the history, which holds a second copy of every peak.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "History.h"
#include "Report.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// How many unusable lines are named one by one before the rest are only counted.
constexpr int kWarningsShown = 20;

std::string pathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A problem with what the user named: the message, then exit 2.
struct UsageProblem {
  std::string message;
};

bool holdsHighWaterFiles(const fs::path& folder) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(folder / "HighWater.csv", error))) return true;
  for (const TrackedMode& mode : modesInRowOrder()) {
    if (fs::exists(fs::symlink_status(folder / (std::string(mode.varName) + ".txt"), error))) return true;
  }
  return false;
}

// The folder HighWater keeps its files in, from the host data path or that folder itself.
fs::path highWaterFolder(const fs::path& given) {
  std::error_code error;
  if (!fs::is_directory(given, error)) throw UsageProblem{"no folder " + pathText(given)};
  if (holdsHighWaterFiles(given)) return given;
  if (holdsHighWaterFiles(dataFolderOf(given))) return dataFolderOf(given);
  throw UsageProblem{pathText(given) + " holds none of HighWater's files (HighWater.csv, duelMMR.txt and the others)" +
                     ", nor does a HighWater folder in it"};
}

// Reads the folder's history, handing each row on; what cannot be used is named on stderr.
void readRows(const fs::path& folder, const RowSink& onRow) {
  const fs::path path = folder / "HighWater.csv";
  int warnings = 0;
  const filestore::ReadOutcome outcome = readHistoryFile(path, onRow, [&](int line, const std::string& why) {
    if (++warnings <= kWarningsShown)
      std::cerr << "highwater-history: HighWater.csv line " << line << ": " << why << '\n';
  });
  if (warnings > kWarningsShown) {
    std::cerr << "highwater-history: HighWater.csv: " << warnings - kWarningsShown
              << " more lines skipped or kept without a date\n";
  }
  if (outcome == filestore::ReadOutcome::unreadable) {
    std::cerr << "highwater-history: cannot read " << pathText(path) << "; going on without the history\n";
  }
}

// The seven modes' value files and the history's best of each, read row by row.
std::vector<ModeSummary> summaryOf(const fs::path& folder) {
  std::vector<ModeSummary> modes = valueFilesOf(folder);
  readRows(folder, [&](const HistoryRow& row) { count(modes, row); });
  return modes;
}

bool interactive() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0 && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr);
#endif
}

// Opens a file in the default browser: the shell's open verb on Windows, xdg-open elsewhere.
bool openInBrowser(const fs::path& file) {
#if defined(_WIN32)
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
#else
  const std::string target = file.string();
  char* arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, arguments, environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

int summaryCommand(const fs::path& folder) {
  std::cout << formatSummary(summaryOf(folder));
  return 0;
}

// Writes the report; its path, or empty when it could not be written.
fs::path writeReport(const fs::path& given, const fs::path& folder, const fs::path& output) {
  History history;
  readRows(folder, [&](const HistoryRow& row) { history.keep(row); });
  const fs::path file = output.empty() ? given / "HighWater-report.html" : output;
  if (!filestore::replaceFile(
          file, renderReport(history.rows, summarise(folder, history.rows), pathText(fs::absolute(folder))))) {
    std::cerr << "highwater-history: cannot write " << pathText(file) << '\n';
    return {};
  }
  std::cout << "Report written to " << pathText(file) << '\n';
  return file;
}

int restoreCommand(const fs::path& folder, bool dryRun) {
  int failures = 0;
  int changes = 0;
  for (const ModeSummary& mode : summaryOf(folder)) {
    const std::string name = std::string(mode.mode->varName) + ".txt";
    if (mode.stored == filestore::ReadOutcome::unreadable && mode.best) {
      std::cout << name << ": cannot be read; left as it is\n";
      continue;
    }
    if (!mode.lost()) continue;
    const fs::path path = folder / name;
    const std::string before = storedText(mode);
    const std::string best = std::to_string(mode.best->rating);
    ++changes;
    if (dryRun) {
      std::cout << name << ": " << before << " -> " << best << " (would restore; nothing written)\n";
      continue;
    }
    // Read once more right before the write, so that a peak stored meanwhile is never lowered.
    int32_t now = 0;
    const filestore::ReadOutcome current = readModeFile(path, now);
    if (current == filestore::ReadOutcome::unreadable ||
        (current == filestore::ReadOutcome::read && now >= mode.best->rating)) {
      std::cout << name << ": changed meanwhile; left as it is\n";
      continue;
    }
    filestore::Replacement file(path, current == filestore::ReadOutcome::missing
                                          ? filestore::Replacement::Placement::createOnly
                                          : filestore::Replacement::Placement::replace);
    if (file.isOpen() && file.commit(best)) {
      std::cout << name << ": " << before << " -> " << best << '\n';
    } else {
      std::cerr << "highwater-history: cannot write " << pathText(path) << '\n';
      ++failures;
    }
  }
  if (changes == 0) std::cout << "Every value file holds at least the history's best; nothing to restore.\n";
  return failures == 0 ? 0 : 1;
}

// The arguments as UTF-8, whatever the system's code page: a folder of any name can be given.
std::vector<std::string> utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) arguments.push_back(pathText(fs::path(wide[i])));
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  CLI::App app{
      "The HighWater peak history at a glance.\n"
      "FOLDER is the host data path or its HighWater folder. Given only a FOLDER, the report is\n"
      "written and opened in the browser."};
  app.name("highwater-history");
  std::string folderText;
  bool noOpen = false;
  app.add_option("FOLDER", folderText, "the host data path or its HighWater folder");
  app.add_flag("--no-open", noOpen, "write the report, but do not open it");

  CLI::App* summary = app.add_subcommand("summary", "print each mode's stored peak beside the history's best");
  std::string summaryFolder;
  summary->add_option("FOLDER", summaryFolder, "the host data path or its HighWater folder")->required();

  CLI::App* report = app.add_subcommand("report", "write the history as an HTML page with a chart");
  std::string reportFolder;
  std::string output;
  report->add_option("FOLDER", reportFolder, "the host data path or its HighWater folder")->required();
  report->add_option("-o,--output", output, "the page to write; by default HighWater-report.html in FOLDER");

  CLI::App* restore = app.add_subcommand("restore", "raise each value file below the history's best to that best");
  std::string restoreFolder;
  bool dryRun = false;
  restore->add_option("FOLDER", restoreFolder, "the host data path or its HighWater folder")->required();
  restore->add_flag("--dry-run", dryRun, "say what would change, and change nothing");
  app.require_subcommand(0, 1);

  std::vector<std::string> arguments = utf8Arguments(argc, argv);
  std::reverse(arguments.begin(), arguments.end());
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return error.get_exit_code() == 0 ? code : 2;
  }

  try {
    if (*summary) return summaryCommand(highWaterFolder(fs::u8path(summaryFolder)));
    if (*report) {
      const fs::path given = fs::u8path(reportFolder);
      return writeReport(given, highWaterFolder(given), fs::u8path(output)).empty() ? 1 : 0;
    }
    if (*restore) return restoreCommand(highWaterFolder(fs::u8path(restoreFolder)), dryRun);
    if (folderText.empty()) {
      std::cerr << app.help();
      return 2;
    }
    const fs::path given = fs::u8path(folderText);
    const fs::path folder = highWaterFolder(given);
    summaryCommand(folder);
    const fs::path file = writeReport(given, folder, {});
    if (file.empty()) return 1;
    if (!noOpen && interactive() && !openInBrowser(fs::absolute(file))) {
      std::cerr << "highwater-history: could not open the report in a browser; open " << pathText(file)
                << " yourself\n";
    }
    return 0;
  } catch (const UsageProblem& problem) {
    std::cerr << "highwater-history: " << problem.message << '\n';
    return 2;
  }
}
