// The file store's every platform call failed in turn, with each failure it can give, and the
// process ended at each, in process through the fault platform: the sweeps of the real system
// calls, in seconds and on every build. After each run nothing reaches the host, a run that went
// differently says so in its log, every value file is whole with its old peak or the new one,
// the peak's row is in the history or waits for it, once, and a fresh process that starts from
// the files afterwards finds and keeps everything, lands every row that waited once, and leaves
// no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "Expected.h"
#include "FaultPlatform.h"
#include "HighWater.h"
#include "HostRuntime.h"
#include "TestFiles.h"
#include "TracedSession.h"

namespace fs = std::filesystem;
using expected::kModes;
using expected::Mode;

namespace {

// At start-up a file that could not be made is told by its missing "Created file: " line: whether
// `log` is `full` with only such lines left out.
bool onlyCreatedLinesLeftOut(const std::vector<std::string>& full, const std::vector<std::string>& log) {
  std::size_t next = 0;
  for (const std::string& line : full) {
    if (next < log.size() && log[next] == line) {
      ++next;
    } else if (!line.starts_with("Created file: ")) {
      return false;
    }
  }
  return next == log.size();
}

bool mentionsAFailure(const std::vector<std::string>& log) {
  return std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Failed") != std::string::npos || line.find("failed") != std::string::npos;
  });
}

// One worker of a sweep: a data folder of its own, in which it runs one case after another.
class Worker {
 public:
  explicit Worker(const Scenario& scenario) : scenario_(scenario) {}

  // The session once without a fault: its calls, and its log.
  std::vector<std::string> enumerate(std::vector<std::string>& log) {
    scenario_.arrange(data);
    log = live(scenario_.script(), {}, scenario_.name);
    return platformFaults::callsMade();
  }

  // The session with `call` failed or the process ended there, and everything it must leave.
  void runCase(int call, const std::string& callName, platformFaults::Fault fault,
               const std::vector<std::string>& uninterrupted) {
    const std::string context = std::string(scenario_.name) + ", call " + std::to_string(call) + " (" + callName +
                                ") " + platformFaults::nameOf(fault);
    scenario_.arrange(data);
    const std::vector<std::string> log = live(scenario_.script(), {call, fault}, context);
    if (fault != platformFaults::Fault::ended) checkFailedCall(uninterrupted, log, context);
    checkWhole(context);
    checkRecovery(context);
  }

 private:
  fs::path folder() const { return expected::dataFolder(data); }
  fs::path valueFile(const std::string& name) const { return folder() / (name + ".txt"); }

  // One life of the process under `plan`: the script's lines (those of a sweep's sessions) run
  // against a host of its own until they end or the process does; an ended process's plug-in is abandoned without its
  // unload. The log it wrote.
  std::vector<std::string> live(const std::string& script, platformFaults::Plan plan, const std::string& context) {
    platformFaults::startLife(plan);
    HostRuntime host;
    host.game.dataPath = data;
    std::shared_ptr<HighWater> plugin;
    try {
      std::istringstream lines(script);
      for (std::string line; std::getline(lines, line) && !platformFaults::ended();) {
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        const auto number = [&](std::size_t at) { return std::stoi(words.at(at)); };
        if (line == "load") {
          plugin = std::make_shared<HighWater>();
          plugin->console = host.makeConsole();
          plugin->game = host.makeGame(1);
          plugin->now = [] { return expected::kFixedNow; };
          plugin->onLoad();
        } else if (line == "unload") {
          plugin->onUnload();
          host.dropHooks(1);
          plugin.reset();
        } else if (line == "online on") {
          host.game.online = true;
        } else if (words.size() == 2 && words[0] == "playlist") {
          host.game.playlist = number(1);
        } else if (words.size() == 5 && words[0] == "rank") {
          host.game.ranks[number(1)] = SkillRank{number(2), number(3), number(4)};
        } else if (words.size() == 3 && words[0] == "rating") {
          host.game.ratings[number(1)] = std::stof(words[2]);
        } else if (line == "event matchend") {
          host.deliverEvent(expected::kMatchEndedEvent);
        } else {
          ADD_FAILURE() << "a line the sweep cannot replay: " << line;
        }
      }
    } catch (...) {
      ADD_FAILURE() << context << ": an exception reached the host";
    }
    host.dropHooks(1);
    plugin.reset();
    return {host.logLines().begin(), host.logLines().end()};
  }

  // The history's lines, each checked whole: CR LF at every end, the header only first.
  std::vector<std::string> historyRows(const std::string& context) {
    std::vector<std::string> rows;
    const fs::path path = folder() / "HighWater.csv";
    if (!fs::is_regular_file(path)) return rows;
    const std::string text = readBytes(path);
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << context << ": a torn last line";
    for (const std::string& line : crLfLines(text)) {
      if (line == expected::kHistoryHeader) continue;
      EXPECT_TRUE(isRow(line)) << context << ": \"" << line << '"';
      rows.push_back(line);
    }
    return rows;
  }

  // What any run may leave: each value file whole, with its stored peak, or the session's duel
  // peak, or (where there was none) the default; a whole history.
  void checkWhole(const std::string& context) {
    for (const Mode& mode : kModes) {
      auto stored = scenario_.valueFiles.find(mode.varName);
      if (!fs::exists(valueFile(mode.varName))) {
        EXPECT_TRUE(stored == scenario_.valueFiles.end()) << context << ": " << mode.varName << " lost";
        continue;
      }
      const std::string text = readBytes(valueFile(mode.varName));
      const bool allowed = (stored != scenario_.valueFiles.end() && text == stored->second) ||
                           (stored == scenario_.valueFiles.end() && text == "0") ||
                           (std::string(mode.varName) == "duelMMR" && text == "1500");
      EXPECT_TRUE(allowed) << context << ": " << mode.varName << " holds \"" << text << '"';
    }
    historyRows(context);
  }

  // A failed call that the plug-in tries again: the run ends as the uninterrupted one, or says
  // why not; the peak is stored, and its row is in the history or waits for it, once.
  void checkFailedCall(const std::vector<std::string>& uninterrupted, const std::vector<std::string>& log,
                       const std::string& context) {
    if (log != uninterrupted) {
      std::string lines;
      for (const std::string& line : log) lines += line + "\n";
      EXPECT_TRUE(mentionsAFailure(log) || onlyCreatedLinesLeftOut(uninterrupted, log))
          << context << " changed the run unlogged:\n"
          << lines;
    }
    if (!fs::is_directory(folder())) return;
    EXPECT_EQ(readBytes(valueFile("duelMMR")), "1500") << context;
    std::vector<std::string> rows = historyRows(context);
    const std::vector<std::string> waiting = waitingRowsIn(folder());
    rows.insert(rows.end(), waiting.begin(), waiting.end());
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.starts_with("Duel,1500,"); }),
        1)
        << context << ": the peak's row lands once";
    EXPECT_EQ(temporaryFiles(folder()), std::vector<fs::path>{}) << context;
  }

  // A fresh process, after whatever held the history let go, and a peak in every mode:
  // everything found and kept, every row that waited (a gone run's too) landed once, no temporary
  // left.
  void checkRecovery(const std::string& context) {
    std::string script = "load\nonline on\n";
    int rating = 3000;
    for (const Mode& mode : kModes) script += matchScript(mode.playlist, rating += 100);
    scenario_.letGo(data);
    const std::vector<std::string> before = historyRows(context);
    const std::vector<std::string> waiting = waitingRowsIn(folder());
    std::size_t rowsBefore = before.size();
    for (const std::string& row : waiting) {
      if (std::count(before.begin(), before.end(), row) == 0) ++rowsBefore;
    }
    const std::vector<std::string> log = live(script + "unload\n", {}, context + ", next start-up");
    for (const std::string& line : log) EXPECT_EQ(line.find("Failed"), std::string::npos) << context << ": " << line;
    rating = 3000;
    for (const Mode& mode : kModes) {
      EXPECT_EQ(readBytes(valueFile(mode.varName)), std::to_string(rating += 100)) << context << ": " << mode.varName;
    }
    const std::vector<std::string> rows = historyRows(context);
    EXPECT_EQ(rows.size(), rowsBefore + 7) << context;
    for (const std::string& row : waiting) EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << context << row;
    for (const std::string& row : scenario_.goneRunsRows()) {
      EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << context << ": " << row << " lost or doubled";
    }
    EXPECT_EQ(waitingRowsIn(folder()), std::vector<std::string>{}) << context;
    EXPECT_EQ(temporaryFiles(folder()), std::vector<fs::path>{}) << context;
  }

  const Scenario& scenario_;
  TempDir scratch;
  fs::path data = scratch.path() / "data";
};

// The cases of a sweep run on several workers at once: a held history makes each run wait for it.
constexpr int kWorkers = 8;

class FaultPlatform : public ::testing::Test {
 protected:
  void sweep(const Scenario& scenario) {
    std::vector<std::string> uninterrupted;
    const std::vector<std::string> calls = Worker(scenario).enumerate(uninterrupted);
    ASSERT_GT(calls.size(), 10u) << "the plug-in's file calls are counted";
    struct Case {
      int call;
      platformFaults::Fault fault;
    };
    std::vector<Case> cases;
    for (int call = 1; call <= static_cast<int>(calls.size()); ++call) {
      for (const platformFaults::Fault fault : platformFaults::faultsOf(calls[static_cast<std::size_t>(call - 1)])) {
        cases.push_back({call, fault});
      }
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        Worker worker(scenario);
        for (std::size_t i = static_cast<std::size_t>(w); i < cases.size(); i += kWorkers) {
          worker.runCase(cases[i].call, calls[static_cast<std::size_t>(cases[i].call - 1)], cases[i].fault,
                         uninterrupted);
        }
      });
    }
    for (std::thread& thread : workers) thread.join();
    std::cout << scenario.name << ": " << calls.size() << " platform calls, " << cases.size() << " faulted runs\n";
  }
};

TEST_F(FaultPlatform, EveryFailedOrEndedCallOfALaterRun) { sweep(kScenarios[0]); }
TEST_F(FaultPlatform, EveryFailedOrEndedCallOfTheFirstRun) { sweep(kScenarios[1]); }
TEST_F(FaultPlatform, EveryFailedOrEndedCallWithFilesMissing) { sweep(kScenarios[2]); }
TEST_F(FaultPlatform, EveryFailedOrEndedCallOfAStartThatLandsWaitingRows) { sweep(kScenarios[3]); }
TEST_F(FaultPlatform, EveryFailedOrEndedCallWhileTheHistoryIsHeld) { sweep(kScenarios[4]); }

}  // namespace
