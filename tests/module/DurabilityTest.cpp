// The files under the built module in corvanhost, tested the way storage engines are: every file
// call the plug-in makes is failed in turn, with several errors, and the process is killed at
// each; whatever happened, every file is whole, no stored peak is lost or lowered, and the next
// run finds everything and keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Expected.h"
#include "SessionHere.h"
#include "TestFiles.h"
#include "TracedSession.h"

namespace fs = std::filesystem;

namespace {

using expected::kModes;
using expected::Mode;
const std::string& kHeader = expected::kHistoryHeader;

// The system calls through which the plug-in reaches its files.
const char* const kFileCalls =
    "trace=openat,read,pread64,write,close,fsync,fdatasync,rename,renameat2,link,unlink,ftruncate,mkdir,newfstatat,"
    "fstat,statx,access,faccessat,faccessat2,getdents64,fcntl,flock,lseek";

// The calls that a signal may interrupt with EINTR, and that are then made again: interrupted,
// each must end exactly as it would have uninterrupted.
const std::set<std::string> kRetriedAfterASignal = {"openat", "read", "pread64", "write", "fsync", "ftruncate"};

bool isWholeNumber(const std::string& text) { return std::regex_match(text, std::regex("-?[0-9]+")); }

// The history's lines, each checked whole: CR LF at every end, the header only first, rows after.
std::vector<std::string> historyRows(const fs::path& path, const std::string& context) {
  std::vector<std::string> rows;
  if (!fs::is_regular_file(path)) return rows;
  const std::string text = readBytes(path);
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << context << ": a torn last line";
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = text.substr(at, end - at);
    if (at == 0 && line == kHeader) continue;
    EXPECT_TRUE(isRow(line)) << context << ": \"" << line << '"';
    rows.push_back(line);
  }
  return rows;
}

// Every file in `folder` by name, with its content; dates masked, so that runs on either side
// of midnight compare equal, and the number of the process a waiting file is named after.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  static const std::regex date("[0-9]{2}/[0-9]{2}/[0-9]{4}");
  static const std::regex writer("^HighWater-waiting\\.[0-9]+\\.csv$");
  std::map<std::string, std::string> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = std::regex_replace(entry->path().filename().string(), writer, "HighWater-waiting.N.csv");
    files[name] = entry->is_directory() ? "(folder)" : std::regex_replace(readBytes(entry->path()), date, "dd/mm/yyyy");
  }
  return files;
}

std::size_t countOf(const std::vector<std::string>& rows, const std::string& row) {
  return static_cast<std::size_t>(std::count(rows.begin(), rows.end(), row));
}

struct Call {
  std::string name;
  int occurrence;  // 1-based, among all calls of that name in the process
};

// The calls of a traced run that name a path in `folder`, by strace's -y notation too.
std::vector<Call> callsOn(const std::string& trace, const std::string& folder) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    const std::size_t space = line.find(' ');
    if (open == std::string::npos || space == std::string::npos || space > open) continue;
    std::string name = line.substr(space, open - space);
    name.erase(0, name.find_first_not_of(' '));
    const int occurrence = ++seen[name];
    if (line.find(folder) != std::string::npos) calls.push_back({name, occurrence});
  }
  return calls;
}

class Durability : public ::testing::Test {
 protected:
  fs::path folder() const { return expected::dataFolder(data); }
  fs::path valueFile(const std::string& name) const { return folder() / (name + ".txt"); }

  void arrange(const Scenario& scenario) { scenario.arrange(data); }

  ProcessResult corvanhost(const std::string& script, const std::vector<std::string>& strace = {}) {
    return runSession(data, script, scratch.path(), strace);
  }

  // Runs `scenario` once without faults under strace and lists its file calls.
  std::vector<Call> enumerate(const Scenario& scenario) {
    arrange(scenario);
    const fs::path trace = scratch.path() / "trace.txt";
    const ProcessResult run = corvanhost(scenario.script(), {"-y", "-e", kFileCalls, "-o", trace.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return callsOn(readBytes(trace), folder().string());
  }

  // What any run may leave: each value file whole, holding its stored peak or the duel peak of
  // the session (or, where there was none, the default); a whole history.
  void checkWhole(const Scenario& scenario, const std::string& context) {
    for (const Mode& mode : kModes) {
      if (!fs::exists(valueFile(mode.varName))) continue;
      const std::string text = readBytes(valueFile(mode.varName));
      auto stored = scenario.valueFiles.find(mode.varName);
      const bool allowed = (stored != scenario.valueFiles.end() && text == stored->second) ||
                           (stored == scenario.valueFiles.end() && text == "0") ||
                           (std::string(mode.varName) == "duelMMR" && text == "1500") ||
                           text == scenario.goneRunsValue(mode.varName);
      EXPECT_TRUE(allowed) << context << ": " << mode.varName << " holds \"" << text << '"';
      if (stored != scenario.valueFiles.end()) {
        EXPECT_TRUE(fs::exists(valueFile(mode.varName))) << context << ": " << mode.varName << " lost";
      }
    }
    historyRows(folder() / "HighWater.csv", context);
  }

  // A fresh start-up, after whatever held the history let go, and a peak in every mode
  // afterwards: everything is found and kept, and every row that waited lands once. It replays in
  // this process, as corvanhost does: only the faulted run needs a process of its own.
  void checkRecovery(const Scenario& scenario, const std::string& context) {
    std::string script = "load\nonline on\n";
    int rating = 3000;
    for (const Mode& mode : kModes) script += matchScript(mode.playlist, rating += 100);
    scenario.letGo(data);
    const std::vector<std::string> before = historyRows(folder() / "HighWater.csv", context);
    const std::vector<std::string> waiting = waitingRowsIn(folder());
    std::size_t rowsBefore = before.size();
    for (const std::string& row : waiting)
      if (countOf(before, row) == 0) ++rowsBefore;
    const std::vector<std::string> valuesWaited = scenario.valuesThatWaited(folder());
    const ProcessResult run = replayHere(data, script + "unload\n");
    ASSERT_EQ(run.exitCode, 0) << context << run.err;
    EXPECT_EQ(run.out.find("Failed"), std::string::npos) << context << "\n" << run.out;
    EXPECT_EQ(waitedValuesNotLoaded(valuesWaited, run.out), std::vector<std::string>{}) << context;
    EXPECT_EQ(waitingValuesIn(folder()), std::vector<std::string>{}) << context;
    rating = 3000;
    for (const Mode& mode : kModes) {
      EXPECT_EQ(readBytes(valueFile(mode.varName)), std::to_string(rating += 100)) << context << ": " << mode.varName;
    }
    const std::vector<std::string> rows = historyRows(folder() / "HighWater.csv", context);
    // A candidate's row lands at most once, and only where the candidate was above the stored peak.
    EXPECT_LE(scenario.candidateRowsIn(rows), 1u) << context;
    // One that became a peak before waits as a row; one weighed now lands now.
    std::size_t weighedNow = 0;
    for (const std::string& row : scenario.candidatesRows()) {
      const auto in = [&](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), row) != lines.end();
      };
      if (in(rows) && !in(before) && !in(waiting)) ++weighedNow;
    }
    EXPECT_EQ(rows.size(), rowsBefore + 7 + weighedNow) << context;
    for (const std::string& row : waiting) EXPECT_EQ(countOf(rows, row), 1u) << context << ": " << row;
    for (const std::string& row : scenario.goneRunsRows()) {
      EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << context << ": " << row << " lost or doubled";
    }
    EXPECT_EQ(waitingRowsIn(folder()), std::vector<std::string>{}) << context;
    EXPECT_EQ(temporaryFiles(folder()), std::vector<fs::path>{}) << context;
  }

  void sweep(const Scenario& scenario) {
    const std::vector<Call> calls = enumerate(scenario);
    ASSERT_GT(calls.size(), 10u) << "the trace names the data folder";
    arrange(scenario);
    const ProcessResult uninterrupted = corvanhost(scenario.script());
    const std::map<std::string, std::string> uninterruptedFiles = snapshot(folder());
    int cases = 0;
    for (const Call& call : calls) {
      for (const char* fault : {"error=EIO", "error=ENOSPC", "error=EACCES", "error=EINTR", "signal=KILL"}) {
        const std::string injection = call.name + ":" + fault + ":when=" + std::to_string(call.occurrence);
        const std::string context = std::string(scenario.name) + ", " + injection;
        arrange(scenario);
        const ProcessResult run =
            corvanhost(scenario.script(), {"-o", "/dev/null", "-e", "trace=" + call.name, "-e", "inject=" + injection});
        const bool killed = std::string(fault) == "signal=KILL";
        if (std::string(fault) == "error=EINTR" && kRetriedAfterASignal.contains(call.name)) {
          EXPECT_EQ(run.out, uninterrupted.out) << context;
          EXPECT_EQ(snapshot(folder()), uninterruptedFiles) << context;
        }
        if (!killed) {
          EXPECT_EQ(run.exitCode, 0) << context << run.err;
          // A failed write is written again until it lands; only a folder that is not there stops it.
          if (fs::is_directory(folder())) {
            EXPECT_EQ(readBytes(valueFile("duelMMR")), "1500") << context << "\n" << run.out;
            EXPECT_EQ(temporaryFiles(folder()), std::vector<fs::path>{}) << context;
            // Its row is in the history or waits on the disk for it, once.
            std::vector<std::string> rows = historyRows(folder() / "HighWater.csv", context);
            const std::vector<std::string> waiting = waitingRowsIn(folder());
            rows.insert(rows.end(), waiting.begin(), waiting.end());
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                    [](const std::string& row) { return row.starts_with("Duel,1500,"); }),
                      1)
                << context << "\n"
                << run.out;
          }
        }
        checkWhole(scenario, context);
        checkRecovery(scenario, context);
        ++cases;
      }
    }
    std::cout << scenario.name << ": " << calls.size() << " file calls, " << cases << " faulted runs\n";
  }

  TempDir scratch;
  fs::path data = scratch.path() / "data";
};

TEST_F(Durability, EveryFailedOrKilledCallOfALaterRun) { sweep(kScenarios[0]); }
TEST_F(Durability, EveryFailedOrKilledCallOfTheFirstRun) { sweep(kScenarios[1]); }
TEST_F(Durability, EveryFailedOrKilledCallWithFilesMissing) { sweep(kScenarios[2]); }
TEST_F(Durability, EveryFailedOrKilledCallOfAStartThatLandsWaitingRows) { sweep(kScenarios[3]); }
TEST_F(Durability, EveryFailedOrKilledCallWhileTheHistoryIsHeld) { sweep(kScenarios[4]); }
TEST_F(Durability, EveryFailedOrKilledCallWhileAValueWaitsInAFileThatStays) { sweep(kScenarios[5]); }
TEST_F(Durability, EveryFailedOrKilledCallOfAStartThatWeighsACandidate) { sweep(kScenarios[6]); }

TEST_F(Durability, CallsInterruptedAgainAndAgainEndAsUninterruptedOnes) {
  std::string script = "load\nonline on\n";
  for (int rating : {2000, 2100}) {
    for (const Mode& mode : kModes) script += matchScript(mode.playlist, rating + mode.playlist);
  }
  script += "unload\nload\nunload\n";
  arrange(kScenarios[0]);
  const ProcessResult uninterrupted = corvanhost(script);
  ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err;
  const std::map<std::string, std::string> uninterruptedFiles = snapshot(folder());

  // Every second call on each of HighWater's files is interrupted, its retry included.
  arrange(kScenarios[0]);
  std::vector<std::string> strace = {"-o", "/dev/null",
                                     "-e", "trace=openat,read,pread64,write,fsync",
                                     "-e", "inject=openat,read,pread64,write,fsync:error=EINTR:when=2+2"};
  for (const auto& entry : fs::directory_iterator(folder())) {
    strace.push_back("-P");
    strace.push_back(entry.path().string());
  }
  const ProcessResult interrupted = corvanhost(script, strace);
  EXPECT_EQ(interrupted.exitCode, 0) << interrupted.err;
  EXPECT_EQ(interrupted.out, uninterrupted.out);
  EXPECT_EQ(snapshot(folder()), uninterruptedFiles);
}

TEST_F(Durability, ANewPeakReachesTheDiskBeforeItCounts) {
  arrange(kScenarios[0]);
  const fs::path trace = scratch.path() / "trace.txt";
  const ProcessResult run =
      corvanhost(kScenarios[0].script(), {"-y", "-e", "trace=openat,write,fsync,rename,close", "-o", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The calls on the data folder, each named by what it touches.
  std::vector<std::string> calls;
  std::istringstream lines(readBytes(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(folder().string()) == std::string::npos) continue;
    std::string call = line.substr(line.find(' '));
    call.erase(0, call.find_first_not_of(' '));
    calls.push_back(call.substr(0, call.find('(')) + (line.find(".tmp") != std::string::npos            ? " temporary"
                                                      : line.find("duelMMR.txt") != std::string::npos   ? " value file"
                                                      : line.find("HighWater.csv") != std::string::npos ? " history"
                                                                                                        : " folder"));
  }
  // The duel peak: from the turn at the folder, taken just before its value file is read, to the
  // end of its row's turn.
  const auto temporary = std::find(calls.begin(), calls.end(), "openat temporary");
  ASSERT_NE(temporary, calls.end());
  const auto start = std::find(std::make_reverse_iterator(temporary), calls.rend(), "openat folder").base() - 1;
  const auto rowWritten = std::find(temporary, calls.end(), "write history");
  ASSERT_NE(rowWritten, calls.end());
  const auto end = std::find(std::find(rowWritten, calls.end(), "close history"), calls.end(), "close folder") + 1;
  EXPECT_EQ(
      std::vector<std::string>(start, end),
      (std::vector<std::string>{"openat folder", "openat value file", "close value file", "openat temporary",
                                "write temporary", "fsync temporary", "close temporary", "rename temporary",
                                "openat folder", "fsync folder", "close folder", "close folder", "openat folder",
                                "openat history", "write history", "fsync history", "close history", "close folder"}));
}

TEST_F(Durability, TwoHostsOnOneFolderAndAReader) {
  arrange(kScenarios[0]);
  std::string script = "load\nonline on\n";
  for (int rating = 1500; rating < 1800; ++rating) script += matchScript(10, rating) + matchScript(11, rating);
  script += "unload\n";
  TempDir second;
  writeBytes(scratch.path() / "one.txt", script);
  std::atomic<int> running = 2;
  ProcessResult results[2];
  auto host = [&](int which, const fs::path& session, const fs::path& where) {
    results[which] = runProcess({CORVANHOST, "--data", data.string(), session.string()}, where);
    --running;
  };
  std::thread one(host, 0, scratch.path() / "one.txt", scratch.path());
  std::thread two(host, 1, scratch.path() / "one.txt", second.path());
  int reads = 0;
  while (running > 0) {
    for (const char* name : {"duelMMR", "doublesMMR"}) {
      const std::string text = readBytes(valueFile(name));
      EXPECT_TRUE(isWholeNumber(text)) << name << " read as \"" << text << '"';
      ++reads;
    }
  }
  one.join();
  two.join();
  // A turn that outlasts the other host's brief wait makes that write log its failure and try
  // again at the next peak or at unload; what is promised is that nothing is lost or torn.
  for (const ProcessResult& result : results) EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readBytes(valueFile("duelMMR")), "1799");
  EXPECT_EQ(readBytes(valueFile("doublesMMR")), "1799");
  // Every row whole, and each mode's last peak among them (how many rows each host adds depends
  // on what the other had stored when it loaded).
  std::set<std::string> lastPeaks;
  for (const std::string& row : historyRows(folder() / "HighWater.csv", "two hosts")) {
    if (row.find(",1799,") != std::string::npos) lastPeaks.insert(row.substr(0, row.find(',')));
  }
  EXPECT_EQ(lastPeaks, (std::set<std::string>{"Doubles", "Duel"}));
  EXPECT_EQ(temporaryFiles(folder()), std::vector<fs::path>{});
  EXPECT_GT(reads, 0);
}

}  // namespace
