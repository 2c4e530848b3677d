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
#include "SweepChecks.h"
#include "TestFiles.h"
#include "TracedSession.h"

namespace fs = std::filesystem;

namespace {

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
    if (fault != platformFaults::Fault::ended) checks.checkFailedCall(uninterrupted, log, context);
    checks.checkWhole(context);
    checks.checkRecovery(context);
  }

 private:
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

  const Scenario& scenario_;
  TempDir scratch;
  fs::path data = scratch.path() / "data";
  SweepChecks checks{scenario_, data, [this](const std::string& script, const std::string& context) {
                       return live(script, {}, context);
                     }};
};

// The cases of a sweep run on many workers at once: under Windows a held history makes each run
// wait for it, up to a second at unload, and the waits, which cost no processor time, overlap.
constexpr int kWorkers = 32;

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
TEST_F(FaultPlatform, EveryFailedOrEndedCallWhileAValueWaitsInAFileThatStays) { sweep(kScenarios[5]); }
TEST_F(FaultPlatform, EveryFailedOrEndedCallOfAStartThatWeighsACandidate) { sweep(kScenarios[6]); }

}  // namespace
