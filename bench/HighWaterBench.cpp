// What HighWater costs the game, measured through the built module in the host runtime, each
// figure beside a baseline that does the least the same path must do. A figure and its baseline
// are measured in turns, one run of each per round and the order switched every round, so that
// whatever shifts meanwhile (a neighbour's load, the disk's cache, the clock) lands on both; the
// table at the end gives the median of the rounds' ratios and how far they spread.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "HostRuntime.h"
#include "ModeVariables.h"
#include "ModuleLoader.h"
#include "PanelDriver.h"
#include "Summary.h"

namespace fs = std::filesystem;

namespace {

const std::string kMatchEnded = kMatchEndedEvent;

// Every folder the figures made, removed when the bench ends: only those its filter chose exist.
std::vector<fs::path>& foldersMade() {
  static std::vector<fs::path> folders;
  return folders;
}

fs::path freshFolder(const char* name) {
  std::random_device seed;
  fs::path folder = fs::temp_directory_path() / (std::string("highwater-bench-") + name + "-" + std::to_string(seed()));
  fs::create_directories(folder);
  foldersMade().push_back(folder);
  return folder;
}

// The module loaded into a host whose data folder holds every file, and the game in a ranked
// 3v3 match with twenty matches played.
struct Loaded {
  Loaded() {
    host.game.dataPath = freshFolder("module");
    plugin = std::make_unique<LoadedPlugin>(host, HIGHWATER_MODULE, 1);
    host.game.online = true;
    host.game.playlist = 13;
    host.game.ranks[13] = SkillRank{15, 2, 20};
    host.findVariable("standardMMR")->assign(1500.0f);
  }
  ~Loaded() {
    plugin.reset();
    fs::remove_all(host.game.dataPath);
  }
  HostRuntime host;
  std::unique_ptr<LoadedPlugin> plugin;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// A second host whose one hook makes the host calls the plug-in's check makes, and no more.
struct Bare {
  explicit Bare(bool throughToVariable) {
    host.game.online = loaded().host.game.online;
    host.game.playlist = 13;
    host.game.ranks[13] = SkillRank{15, 2, 20};
    host.game.ratings[13] = 1000.0f;
    console = host.makeConsole();
    game = host.makeGame(2);
    registerModeVariables(*console);
    game->HookEvent(kMatchEnded, [this, throughToVariable](std::string) {
      if (!game->IsInOnlineGame()) return;
      if (!throughToVariable) return;
      MMRWrapper mmr = game->GetMMRWrapper();
      const int playlist = mmr.GetCurrentPlaylist();
      benchmark::DoNotOptimize(mmr.GetPlayerMMR(game->GetUniqueID(), playlist));
      benchmark::DoNotOptimize(mmr.GetPlayerRank(game->GetUniqueID(), playlist));
      benchmark::DoNotOptimize(console->getCvar("standardMMR").getFloatValue());
    });
  }
  HostRuntime host;
  std::shared_ptr<CVarManagerWrapper> console;
  std::shared_ptr<GameWrapper> game;
};

// --- The event outside an online game ---------------------------------------------------------

void EventOffline(benchmark::State& state) {
  Loaded& l = loaded();
  l.host.game.online = false;
  for (auto _ : state) l.host.deliverEvent(kMatchEnded);
  l.host.game.online = true;
}

void EventOffline_Baseline(benchmark::State& state) {
  Bare bare(false);
  bare.host.game.online = false;
  for (auto _ : state) bare.host.deliverEvent(kMatchEnded);
}

// --- The event in a tracked playlist, no new peak ----------------------------------------------

void EventNoPeak(benchmark::State& state) {
  Loaded& l = loaded();
  l.host.game.ratings[13] = 1000.0f;
  for (auto _ : state) l.host.deliverEvent(kMatchEnded);
}

void EventNoPeak_Baseline(benchmark::State& state) {
  Bare bare(true);
  for (auto _ : state) bare.host.deliverEvent(kMatchEnded);
}

// --- The event with a new peak -----------------------------------------------------------------

void EventNewPeak(benchmark::State& state) {
  Loaded& l = loaded();
  // The variable is bounded at 10000, so a rating above that is a new peak every time.
  l.host.game.ratings[13] = 12345.0f;
  for (auto _ : state) l.host.deliverEvent(kMatchEnded);
  l.host.clearLog();
}

// A file replaced with bare calls, as the plug-in replaces a value file: a temporary file beside
// it written, flushed, closed and renamed over it, then the folder flushed.
void replaceBare(const std::string& path, const std::string& bytes, const std::string& folderPath) {
  const std::string temporaryPath = path + ".baseline.tmp";
  int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
  fsync(fd);
  close(fd);
  rename(temporaryPath.c_str(), path.c_str());
  fd = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY);
  fsync(fd);
  close(fd);
}

// The least a durable new peak takes: the value file replaced bare, the row appended and
// flushed. In the plug-in's own folder and files, so that both see the same disk.
void EventNewPeak_Baseline(benchmark::State& state) {
  const fs::path data = loaded().host.game.dataPath;
  const std::string folderPath = dataFolderOf(data).string();
  const std::string valuePath = valueFilePath(data, "standardMMR").string();
  const std::string historyPath = historyFilePath(data).string();
  const std::string value = "12345";
  const std::string row = "Standard,12345,Diamond III Div 3,15/12/2026\r\n";
  for (auto _ : state) {
    replaceBare(valuePath, value, folderPath);
    const int fd = open(historyPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    benchmark::DoNotOptimize(write(fd, row.data(), row.size()));
    fsync(fd);
    close(fd);
  }
}

// --- The event with a new peak while another program holds the history ------------------------

// A data folder of its own whose history no append can open (a folder in its place), so that
// every new peak's row waits.
fs::path heldData() {
  const fs::path data = freshFolder("held");
  fs::create_directories(dataFolderOf(data));
  fs::create_directory(historyFilePath(data));
  return data;
}

// A copy of the module, loaded as a module of its own: the plug-in is one instance per module,
// which the other figures share.
const fs::path& moduleCopy() {
  static const fs::path copy = [] {
    const fs::path path = freshFolder("module-copy") / "HighWater-copy.so";
    fs::copy_file(HIGHWATER_MODULE, path);
    return path;
  }();
  return copy;
}

// Each new peak's row waits: the value file replaced, the append refused, the waiting file
// replaced with every row that waits. A fresh plug-in for each run, so that both sides write
// waiting files of the same lengths.
void EventNewPeakHeld(benchmark::State& state) {
  HostRuntime host;
  host.game.dataPath = heldData();
  {
    LoadedPlugin plugin(host, moduleCopy(), 1);
    host.game.online = true;
    host.game.playlist = 13;
    host.game.ranks[13] = SkillRank{15, 2, 20};
    host.game.ratings[13] = 12345.0f;
    for (auto _ : state) host.deliverEvent(kMatchEnded);
    host.clearLog();
  }
  fs::remove_all(host.game.dataPath);
}

// The same calls made bare: the value file replaced, the history's open refused, the waiting
// file written through a flushed temporary file and a flushed folder.
void EventNewPeakHeld_Baseline(benchmark::State& state) {
  const fs::path data = heldData();
  const std::string folderPath = dataFolderOf(data).string();
  const std::string valuePath = valueFilePath(data, "standardMMR").string();
  const std::string historyPath = historyFilePath(data).string();
  const std::string waitingPath = (dataFolderOf(data) / "HighWater-waiting.1.csv").string();
  const std::string value = "12345";
  const std::string row = "Standard,12345,Diamond III Div 3,15/12/2026\r\n";
  std::string rows;
  for (auto _ : state) {
    replaceBare(valuePath, value, folderPath);
    benchmark::DoNotOptimize(open(historyPath.c_str(), O_RDWR | O_CREAT | O_APPEND, 0644));
    rows += row;
    replaceBare(waitingPath, rows, folderPath);
  }
  fs::remove_all(data);
}

// --- One settings frame ------------------------------------------------------------------------

PanelDriver& panel() {
  static PanelDriver driver(*loaded().plugin->settings());
  return driver;
}

void SettingsFrame(benchmark::State& state) {
  PanelDriver& driver = panel();
  for (auto _ : state) driver.frame();
}

// The same host window holding seven bare fields and the same texts.
void SettingsFrame_Baseline(benchmark::State& state) {
  PanelDriver& driver = panel();
  ImGui::SetCurrentContext(driver.context());
  int values[7] = {1500, 0, 0, 0, 0, 0, 0};
  const char* labels[] = {"3v3", "2v2", "1v1", "Rumble", "Snow Day", "Dropshot", "Hoops"};
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(driver.title().c_str(), nullptr, kFixedWindow);
    ImGui::TextUnformatted("Standard Modes");
    for (int i = 0; i < 3; ++i) ImGui::InputInt(labels[i], &values[i], 0);
    ImGui::Separator();
    ImGui::TextUnformatted("Extra Modes");
    for (int i = 3; i < 7; ++i) ImGui::InputInt(labels[i], &values[i], 0);
    ImGui::Separator();
    ImGui::TextUnformatted("Developed by @quillmere");
    ImGui::End();
    ImGui::Render();
  }
}

// --- Start-up on the load path -----------------------------------------------------------------

// A host data path holding every value file, each with the text `value(i)` for the i-th mode,
// and `history` as the history.
fs::path dataFolderHolding(const char* name, const std::function<std::string(int)>& value, const std::string& history) {
  fs::path path = freshFolder(name);
  fs::create_directories(dataFolderOf(path));
  for (const TrackedMode& mode : modesInTableOrder()) {
    std::FILE* file = std::fopen(valueFilePath(path, mode.varName).c_str(), "wb");
    std::fputs(value(static_cast<int>(tableIndex(mode))).c_str(), file);
    std::fclose(file);
  }
  std::FILE* file = std::fopen(historyFilePath(path).c_str(), "wb");
  std::fwrite(history.data(), 1, history.size(), file);
  std::fclose(file);
  return path;
}

// The paths of the eight files start-up reads below a host data path.
std::vector<std::string> startUpFiles(const fs::path& data) {
  std::vector<std::string> paths;
  for (const TrackedMode& mode : modesInTableOrder()) paths.push_back(valueFilePath(data, mode.varName).string());
  paths.push_back(historyFilePath(data).string());
  return paths;
}

// The loaded plug-in's start-up, again and again, on the host data path `data`.
void startUpOn(benchmark::State& state, const fs::path& data) {
  Loaded& l = loaded();
  const fs::path matchData = l.host.game.dataPath;
  l.host.game.dataPath = data;
  CorvanMod::Plugin::CorvanModPlugin& plugin = l.plugin->plugin();
  for (auto _ : state) {
    plugin.onLoad();
    // A host loads a plug-in once; undo what the repeat would pile up.
    l.host.dropHooks(1);
    l.host.clearLog();
  }
  l.host.game.dataPath = matchData;
}

// A host data path as a season leaves it: every value file, and a history with a few rows.
const fs::path& seasonData() {
  static const fs::path data = [] {
    std::string history = "GameMode,PeakMMR,Rank,DateAchieved\r\n";
    for (int row = 0; row < 20; ++row) history += "Standard,1200,Diamond III Div 3,15/12/2026\r\n";
    return dataFolderHolding(
        "season", [](int i) { return std::to_string(975 + 75 * i); }, history);
  }();
  return data;
}

void StartUp(benchmark::State& state) { startUpOn(state, seasonData()); }

// A second host that the bare start-up below makes its host calls to, with the lines the
// plug-in's own start-up logs on `data`, taken from one run of it.
struct BareStartUp {
  explicit BareStartUp(const fs::path& data) {
    host.game.dataPath = data;
    console = host.makeConsole();
    game = host.makeGame(2);
    Loaded& l = loaded();
    const fs::path matchData = l.host.game.dataPath;
    l.host.game.dataPath = data;
    l.host.clearLog();
    l.plugin->plugin().onLoad();
    lines.assign(l.host.logLines().begin(), l.host.logLines().end());
    l.host.dropHooks(1);
    l.host.clearLog();
    l.host.game.dataPath = matchData;
  }
  HostRuntime host;
  std::shared_ptr<CVarManagerWrapper> console;
  std::shared_ptr<GameWrapper> game;
  std::vector<std::string> lines;
};

// The host calls start-up makes, bare: its log lines, its two hooks, its seven variables and the
// values restored into them. Then the folder's path from the host's data path, one try to make
// the folder, a look for leftovers of a crash, and each file, its path built as a plain string,
// checked to be a regular file before it is read.
void StartUp_Baseline(benchmark::State& state) {
  BareStartUp bare(seasonData());
  char buffer[512];
  struct stat status;
  for (auto _ : state) {
    for (const std::string& line : bare.lines) bare.console->log(line);
    bare.game->HookEvent(kCountdownEvent, [](std::string) {});
    bare.game->HookEvent(kMatchEndedEvent, [](std::string) {});
    registerModeVariables(*bare.console);
    const std::string folderPath = dataFolderOf(bare.game->GetCorvanModPath()).string();
    benchmark::DoNotOptimize(mkdir(folderPath.c_str(), 0777));
    DIR* entries = opendir(folderPath.c_str());
    while (readdir(entries) != nullptr) benchmark::ClobberMemory();
    closedir(entries);
    const auto readFile = [&](std::string_view name) {
      const int fd = open((folderPath + "/" + std::string(name)).c_str(), O_RDONLY | O_NONBLOCK);
      benchmark::DoNotOptimize(fstat(fd, &status));
      ssize_t size = 0;
      for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) size = got;
      close(fd);
      return std::string_view(buffer, static_cast<std::size_t>(size));
    };
    for (const TrackedMode& mode : modesInTableOrder()) {
      const std::string_view text = readFile(valueFileName(mode.varName));
      int value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      bare.console->getCvar(mode.varName).setValue(value);
    }
    benchmark::DoNotOptimize(readFile(kHistoryFileName));
    bare.host.dropHooks(2);
    bare.host.clearLog();
  }
}

// --- Start-up with a history whose first line never ends ---------------------------------------

const fs::path& longLineData() {
  static const fs::path data = dataFolderHolding(
      "long-line", [](int) { return std::string("1000"); }, std::string(16 << 20, 'x'));
  return data;
}

void StartUpLongLine(benchmark::State& state) { startUpOn(state, longLineData()); }

// Reading the value files whole, and the history straight into the log line that shows its one
// line, in a buffer sized for it once, as the plug-in reads it: a piece at a time, each looked at
// for the line's end, since a first line may end long before the file does.
void StartUpLongLine_Baseline(benchmark::State& state) {
  const std::vector<std::string> paths = startUpFiles(longLineData());
  const std::string_view prefix = "Recieved: ";
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  char small[512];
  struct stat status;
  for (auto _ : state) {
    std::string line;
    for (const std::string& path : paths) {
      int fd = open(path.c_str(), O_RDONLY);
      fstat(fd, &status);
      if (static_cast<std::size_t>(status.st_size) < sizeof small) {
        while (read(fd, small, sizeof small) > 0) benchmark::ClobberMemory();
      } else {
        const auto size = static_cast<std::size_t>(status.st_size);
        line.reserve(prefix.size() + size);
        line.assign(prefix);
        for (std::size_t done = 0; done < size;) {
          const std::size_t at = line.size();
          line.resize(at + std::min(kPiece, size - done));
          const ssize_t got = read(fd, line.data() + at, line.size() - at);
          if (got <= 0) break;
          line.resize(at + static_cast<std::size_t>(got));
          done += static_cast<std::size_t>(got);
          if (std::memchr(line.data() + at, '\n', line.size() - at) != nullptr) break;
        }
      }
      close(fd);
    }
    benchmark::DoNotOptimize(line);
  }
}

// --- highwater-history on a million rows --------------------------------------------------------

// A history of a million rows in a folder of its own, written as the plug-in writes them, the
// modes in turn, each at Diamond II Div 3, each row's date "dd/mm/yyyy" from `dateOf(row)`.
fs::path millionRowsWith(const char* name, const std::function<std::string(int row)>& dateOf) {
  fs::path path = dataFolderOf(freshFolder(name));
  fs::create_directories(path);
  std::vector<std::string> rows;
  rows.reserve(1000000);
  for (int row = 0; row < 1000000; ++row) {
    const TrackedMode& mode = modesInTableOrder()[static_cast<std::size_t>(row) % kModeCount];
    rows.push_back(formatHistoryRow(mode.historyName, static_cast<float>(600 + row / 1000), 14, 2, dateOf(row)));
  }
  const std::string text = historyStart() + historyLines(rows);
  std::FILE* file = std::fopen((path / kHistoryFileName).c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return path;
}

// Days 10 to 27 of months 1 to 9 in turn, out of time order: one row in six has a date that
// could be either order, and each waits for the next row that tells.
const fs::path& millionRows() {
  static const fs::path folder = millionRowsWith(
      "history", [](int row) { return std::to_string(10 + row % 18) + "/0" + std::to_string(1 + row % 9) + "/2026"; });
  return folder;
}

// As the plug-in appends them: in time order, 300 rows a day from 1 January 2017, so that more
// than a third of the days could be read either way.
const fs::path& millionRowsInTimeOrder() {
  static const fs::path folder = millionRowsWith("history-in-order", [](int row) {
    const Date day = Date::fromDaysSinceEpoch(Date{2017, 1, 1}.daysSinceEpoch() + row / 300);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.day, day.month, day.year);
    return std::string(text);
  });
  return folder;
}

void summariseHistoryIn(benchmark::State& state, const fs::path& folder) {
  for (auto _ : state) {
    std::vector<ModeSummary> modes = trackedModes();
    readHistoryFile(
        folder / kHistoryFileName, [&](const ReadRow& row) { addToSummary(modes, row); },
        [](int, const std::string&) {});
    readValueFiles(folder, {}, modes);
    benchmark::DoNotOptimize(modes);
  }
}

// The same file read line by line with std::getline, and nothing made of the lines.
void readLinesOf(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    benchmark::DoNotOptimize(lines);
  }
}

void HistorySummary(benchmark::State& state) { summariseHistoryIn(state, millionRows()); }
void HistorySummary_Baseline(benchmark::State& state) { readLinesOf(state, millionRows() / kHistoryFileName); }
void HistorySummaryInTimeOrder(benchmark::State& state) { summariseHistoryIn(state, millionRowsInTimeOrder()); }
void HistorySummaryInTimeOrder_Baseline(benchmark::State& state) {
  readLinesOf(state, millionRowsInTimeOrder() / kHistoryFileName);
}

// Keeps the wall time per iteration of each run, and says nothing.
class LastRun : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) nanoseconds = run.GetAdjustedRealTime();
    }
  }
  double nanoseconds = 0;
};

// The value at `fraction` of the way through `values`, sorted.
double quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const double at = fraction * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

struct Target {
  const char* name;
  const char* what;
  double limit;
};

const Target kTargets[] = {
    {"EventOffline", "event, not online", 1.5},
    {"EventNoPeak", "event, tracked playlist, no new peak", 1.5},
    {"EventNewPeak", "event with a new peak (value file and history row)", 1.5},
    {"EventNewPeakHeld", "event with a new peak, the history held (its row waits)", 1.5},
    {"SettingsFrame", "one settings frame with the panel", 1.2},
    {"StartUp", "start-up on the load path, all files present", 1.5},
    {"StartUpLongLine", "start-up, a 16 MB history without a line end", 1.2},
    {"HistorySummary", "highwater-history summary, a million rows", 1.5},
    {"HistorySummaryInTimeOrder", "highwater-history summary, a million rows in time order", 1.5},
};

// Measures a figure beside its baseline in turns, prints the line of the table, and says whether
// the median ratio met its target. A warm-up round first, not counted; then the rounds whose
// ratios count, the order switched every round.
bool measure(const Target& target) {
  constexpr int kRounds = 21;
  const std::string ours = std::string("^") + target.name + "$";
  const std::string base = std::string("^") + target.name + "_Baseline$";
  std::vector<double> ourTimes, baseTimes, ratios;
  for (int round = 0; round <= kRounds; ++round) {
    LastRun ourRun, baseRun;
    if (round % 2 == 0) {
      benchmark::RunSpecifiedBenchmarks(&ourRun, ours);
      benchmark::RunSpecifiedBenchmarks(&baseRun, base);
    } else {
      benchmark::RunSpecifiedBenchmarks(&baseRun, base);
      benchmark::RunSpecifiedBenchmarks(&ourRun, ours);
    }
    if (round == 0) continue;
    ourTimes.push_back(ourRun.nanoseconds);
    baseTimes.push_back(baseRun.nanoseconds);
    ratios.push_back(ourRun.nanoseconds / baseRun.nanoseconds);
  }
  const double ratio = quantile(ratios, 0.5);
  std::printf("%-52s %9.0f ns %9.0f ns %6.2f %6.2f-%-6.2f %6.1f%s\n", target.what, quantile(ourTimes, 0.5),
              quantile(baseTimes, 0.5), ratio, quantile(ratios, 0.25), quantile(ratios, 0.75), target.limit,
              ratio <= target.limit ? "" : "  missed");
  std::fflush(stdout);
  return ratio <= target.limit;
}

}  // namespace

BENCHMARK(EventOffline);
BENCHMARK(EventOffline_Baseline);
BENCHMARK(EventNoPeak);
BENCHMARK(EventNoPeak_Baseline);
BENCHMARK(EventNewPeak);
BENCHMARK(EventNewPeak_Baseline);
BENCHMARK(EventNewPeakHeld);
BENCHMARK(EventNewPeakHeld_Baseline);
BENCHMARK(SettingsFrame);
BENCHMARK(SettingsFrame_Baseline);
BENCHMARK(StartUp);
BENCHMARK(StartUp_Baseline);
BENCHMARK(StartUpLongLine);
BENCHMARK(StartUpLongLine_Baseline);
BENCHMARK(HistorySummary);
BENCHMARK(HistorySummary_Baseline);
BENCHMARK(HistorySummaryInTimeOrder);
BENCHMARK(HistorySummaryInTimeOrder_Baseline);

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  // Each run long enough to time, short enough that a round sees one state of the machine.
  std::string minimumTime = "--benchmark_min_time=0.1";
  arguments.insert(arguments.begin() + 1, minimumTime.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  // --benchmark_filter picks figures by name; each figure brings its baseline.
  const std::regex chosen(benchmark::GetBenchmarkFilter() == "" ? std::string(".") : benchmark::GetBenchmarkFilter());

  std::printf("%-52s %12s %12s %6s %13s %6s\n", "figure", "HighWater", "baseline", "ratio", "spread (IQR)", "target");
  bool allMet = true;
  for (const Target& target : kTargets) {
    if (std::regex_search(target.name, chosen)) allMet = measure(target) && allMet;
  }
  benchmark::Shutdown();
  for (const fs::path& folder : foldersMade()) fs::remove_all(folder);
  return allMet ? 0 : 1;
}
