// Every Windows file call of the plug-in failed in turn, with each error a player's machine gives,
// and the process ended at each in turn, through the module's patched import table: the Windows
// counterpart of the strace sweep. After each run, as there: nothing reaches the host, every
// failure is logged, every value file is whole with its old value or its new one, every row is
// whole on a line of its own (or waits, and lands later), and the next start-up leaves no
// temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "Expected.h"
#include "HostRuntime.h"
#include "ImportFaults.h"
#include "Process.h"
#include "Session.h"
#include "SweepChecks.h"
#include "TestFiles.h"
#include "TracedSession.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

const std::pair<DWORD, const char*> kErrors[] = {
    {ERROR_DISK_FULL, "ERROR_DISK_FULL"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
    {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION"},
    {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},
    {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL"},
};

// One worker of a sweep: a data folder and a copy of the module of its own (a module keeps its
// plug-in in a global, and its counts are the thread's), in which it runs one case after another.
// The copy stays loaded from the first case to the last: a module built with MinGW takes a
// thread-local slot of the process at each load and never gives it back, and a sweep loads it
// more often than a process has slots.
class Worker {
 public:
  Worker() {
    static std::atomic<int> workers = 0;
    module = scratch.path() / ("HighWater-worker" + std::to_string(++workers) + ".dll");
    fs::copy_file(pathFromText(HIGHWATER_MODULE), module);
    held_ = LoadLibraryW(module.c_str());
    EXPECT_GT(faults::patchImports(held_), 5) << "the module imports its file calls";
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { FreeLibrary(held_); }

  void arrange(const Scenario& scenario) { scenario.arrange(data); }

  // Replays `script` in this process with the module's calls counted, and the call `plan` names
  // failed; the log it wrote.
  std::vector<std::string> replay(const std::string& script, faults::Plan plan, const std::string& context) {
    faults::gPlan = plan;
    faults::gCalls = 0;
    faults::gFailed = "";
    HostRuntime host;
    host.game.dataPath = data;
    std::ostringstream out;
    try {
      Session session(host, module, out);
      session.run(parseScript(script));
      session.unload();
    } catch (...) {
      ADD_FAILURE() << context << ": an exception reached the host";
    }
    faults::gPlan = {};
    return {host.logLines().begin(), host.logLines().end()};
  }

  // The checks of a run of `scenario` in this worker's folder; a fresh start-up replays in this
  // process, the history let go.
  SweepChecks checks(const Scenario& scenario) {
    return SweepChecks(scenario, data, [this](const std::string& script, const std::string& context) {
      faults::gHistoryHeld = false;
      return replay(script, {}, context);
    });
  }

  // The session once without a fault: its log; `calls` the module's file calls in it.
  std::vector<std::string> enumerate(const Scenario& scenario, int& calls) {
    arrange(scenario);
    faults::gHistoryHeld = scenario.historyHeld;
    std::vector<std::string> log = replay(scenario.script(), {}, scenario.name);
    calls = faults::gCalls;
    return log;
  }

  // The session in this process with `call` failed with `error`, and everything it must leave.
  void failAt(const Scenario& scenario, int call, DWORD error, const char* errorName,
              const std::vector<std::string>& uninterrupted) {
    const std::string context = std::string(scenario.name) + ", call " + std::to_string(call) + " " + errorName;
    arrange(scenario);
    faults::gHistoryHeld = scenario.historyHeld;
    const std::vector<std::string> log = replay(scenario.script(), {call, error, false}, context);
    const std::string failed = faults::gFailed;
    const SweepChecks check = checks(scenario);
    // A value or a row that a failure kept out waits and lands at unload; what did not land
    // is logged.
    check.checkFailedCall(uninterrupted, log, context + " (" + failed + ")");
    // A flush that fails is a write that failed: what it should have made durable is not.
    // (With the history held, a waiting file whose flush fails is written again at unload, unlogged.)
    if (failed == "_commit" && !scenario.historyHeld) {
      EXPECT_NE(log, uninterrupted) << context << ": a failed flush went unseen";
    }
    check.checkWhole(context);
    check.checkRecovery(context);
  }

  // The session's folder made afresh, and the command that replays it ended at `call`, in a
  // process of its own.
  std::vector<std::string> prepareEnd(const Scenario& scenario, int call) {
    arrange(scenario);
    writeBytes(scratch.path() / "session.txt", scenario.script());
    std::vector<std::string> faultHost = {FAULT_HOST, HIGHWATER_MODULE, pathText(data),
                                          pathText(scratch.path() / "session.txt"), std::to_string(call)};
    if (scenario.historyHeld) faultHost.push_back("held");
    return faultHost;
  }

  // Everything a session ended at `call` must leave.
  void checkEnded(const Scenario& scenario, int call, const ProcessResult& ended) {
    const std::string context = std::string(scenario.name) + ", ended at call " + std::to_string(call);
    EXPECT_EQ(ended.exitCode, 99) << context << ended.err;
    const SweepChecks check = checks(scenario);
    check.checkWhole(context);
    check.checkRecovery(context);
  }

  TempDir scratch;
  fs::path data = scratch.path() / "data";
  fs::path module;

 private:
  HMODULE held_ = nullptr;
};

// A sweep's cases run on several workers at once: each waits on the disk or on a Wine process,
// so that one worker alone would leave the machine mostly idle. The failed calls run in this
// process, on threads; then the processes ended at each call run side by side, and are looked at
// once all have ended: a process started while another thread has a file open inherits that
// file's handle, and holds it against the replacements the next case makes.
constexpr int kWorkers = 4;

class WindowsFault : public ::testing::Test {
 protected:
  void sweep(const Scenario& scenario) {
    int calls = 0;
    const std::vector<std::string> uninterrupted = Worker().enumerate(scenario, calls);
    ASSERT_GT(calls, 10) << "the module's file calls are counted";
    // Each call failed with each error.
    const int failures = calls * static_cast<int>(std::size(kErrors));
    std::vector<Worker> own(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
      threads.emplace_back([&, w] {
        for (int i = w; i < failures; i += kWorkers) {
          const auto& [error, errorName] = kErrors[static_cast<std::size_t>(i) % std::size(kErrors)];
          own[static_cast<std::size_t>(w)].failAt(scenario, i / static_cast<int>(std::size(kErrors)) + 1, error,
                                                  errorName, uninterrupted);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // The process ended at each call, kWorkers at a time.
    for (int first = 1; first <= calls; first += kWorkers) {
      const int last = std::min(calls, first + kWorkers - 1);
      std::vector<ProcessResult> ended(static_cast<std::size_t>(last - first + 1));
      threads.clear();
      std::vector<std::vector<std::string>> commands;
      for (int call = first; call <= last; ++call) {
        commands.push_back(own[static_cast<std::size_t>(call - first)].prepareEnd(scenario, call));
      }
      for (std::size_t w = 0; w < commands.size(); ++w) {
        threads.emplace_back([&, w] { ended[w] = runProcess(commands[w], own[w].scratch.path()); });
      }
      for (std::thread& thread : threads) thread.join();
      for (int call = first; call <= last; ++call) {
        const auto w = static_cast<std::size_t>(call - first);
        own[w].checkEnded(scenario, call, ended[w]);
      }
    }
    std::cout << scenario.name << ": " << calls << " file calls, " << failures + calls << " faulted runs\n";
  }

  // The two-host test's folder and files.
  Worker worker;
};

// Two hosts on one folder, the second a copy of the module (its own instance), while the first
// one's history appends fail: the second host's rows, appended just before the first takes its
// turn and while it holds it, are never cut away with the first one's failed lines. Each row lands
// once. This fails when the first reads the history's end before its turn is taken, or when the
// turn does not keep the two apart.
TEST_F(WindowsFault, AnotherHostsRowsSurviveAFailedAppend) {
  worker.arrange(kScenarios[0]);
  const fs::path module = pathFromText(HIGHWATER_MODULE);
  const fs::path copy = worker.scratch.path() / "HighWater-second.dll";
  fs::copy_file(module, copy);
  HMODULE held = LoadLibraryW(module.c_str());
  ASSERT_GT(faults::patchImports(held), 5);
  HostRuntime firstHost, secondHost;
  firstHost.game.dataPath = secondHost.game.dataPath = worker.data;
  std::ostringstream out;
  {
    Session first(firstHost, module, out);
    Session second(secondHost, copy, out);
    first.run(parseScript("load\nonline on\nplaylist 10\nrank 10 16 0 20\n"));
    second.run(parseScript("load\nonline on\nplaylist 11\nrank 11 16 0 20\n"));

    // The second host runs on a thread of its own, as another process would: the turn, a mutex,
    // is its owning thread's.
    const auto secondRuns = [&](const char* script) { std::thread([&] { second.run(parseScript(script)); }).join(); };
    // The second host appends while the first is about to take its turn; then the first one's
    // write fails.
    bool beforeTurn = true;
    faults::gOnCall = [&](std::string_view name) {
      if (name == "CreateMutexW" && beforeTurn) {
        beforeTurn = false;
        secondRuns("rating 11 1600\nevent matchend\n");
      } else if (name == "_write" && !beforeTurn) {
        faults::gPlan = {faults::gCalls + 1, ERROR_DISK_FULL, false};
      }
    };
    first.run(parseScript("rating 10 1500\nevent matchend\n"));

    // The second host tries its turn while the first holds its own; then the first one's write
    // fails.
    bool inTurn = false;
    faults::gOnCall = [&](std::string_view name) {
      if (name == "WaitForSingleObject") inTurn = true;
      if (name == "_write" && inTurn) {
        inTurn = false;
        secondRuns("rating 11 1700\nevent matchend\n");
        faults::gPlan = {faults::gCalls + 1, ERROR_DISK_FULL, false};
      }
    };
    first.run(parseScript("rating 10 1550\nevent matchend\n"));
    faults::gOnCall = nullptr;
    faults::gPlan = {};
    second.unload();
    first.unload();
  }
  FreeLibrary(held);
  std::vector<std::string> added;
  for (const std::string& row : worker.checks(kScenarios[0]).historyRows("two hosts")) {
    if (!row.starts_with("Duel,1202,")) added.push_back(row.substr(0, row.find(",Champion")));
  }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"Doubles,1600", "Doubles,1700", "Duel,1500", "Duel,1550"}));
}

TEST_F(WindowsFault, EveryFailedOrEndedCallOfALaterRun) { sweep(kScenarios[0]); }
TEST_F(WindowsFault, EveryFailedOrEndedCallOfTheFirstRun) { sweep(kScenarios[1]); }
TEST_F(WindowsFault, EveryFailedOrEndedCallWithFilesMissing) { sweep(kScenarios[2]); }
TEST_F(WindowsFault, EveryFailedOrEndedCallOfAStartThatLandsWaitingRows) { sweep(kScenarios[3]); }
TEST_F(WindowsFault, EveryFailedOrEndedCallWhileTheHistoryIsHeld) { sweep(kScenarios[4]); }
TEST_F(WindowsFault, EveryFailedOrEndedCallWhileAValueWaitsInAFileThatStays) { sweep(kScenarios[5]); }

// A value file with the read-only attribute: Windows refuses every rename onto it until someone
// clears the attribute, with the same access denied it gives for a brief hold. The new peak's
// replacement is tried once, not again and again through the brief wait on the game's thread, and
// its value waits for the file; at unload once more, and it lands once the attribute is gone.
TEST(WindowsRefusal, AReadOnlyValueFileIsTriedOnceAndItsValueWaits) {
  Worker worker;
  const fs::path folder = worker.data / "HighWater";
  fs::create_directories(folder);
  const fs::path value = folder / "duelMMR.txt";
  writeBytes(value, "1000");
  ASSERT_TRUE(SetFileAttributesW(value.c_str(), FILE_ATTRIBUTE_READONLY));
  faults::gReadOnlyRefusals = 0;
  worker.replay("load\nonline on\nplaylist 10\nrank 10 20 0 30\nrating 10 1500\nevent matchend\n", {}, "read-only");
  EXPECT_EQ(faults::gReadOnlyRefusals, 2) << "once for the peak, once at unload";
  EXPECT_EQ(readBytes(value), "1000");
  const fs::path waiting = folder / ("HighWater-waiting." + std::to_string(GetCurrentProcessId()) + ".csv");
  EXPECT_NE(readBytes(waiting).find("duelMMR.txt,1500,peak"), std::string::npos) << readBytes(waiting);

  ASSERT_TRUE(SetFileAttributesW(value.c_str(), FILE_ATTRIBUTE_NORMAL));
  worker.replay("load\nunload\n", {}, "writable again");
  EXPECT_EQ(readBytes(value), "1500");
  EXPECT_FALSE(fs::exists(waiting));
}

}  // namespace
