// The fault platform's calls (FaultPlatform.h): each counted and passed on to the system's own
// body, unless the plan fails it or ends the process there.
#include "FaultPlatform.h"

#include <list>
#include <mutex>
#include <optional>
#include <set>

#include "SystemPlatform.h"

namespace fs = std::filesystem;

namespace platformFaults {
namespace {

// Far above any process number a system hands out, and within 32 bits as Windows' are.
constexpr unsigned long kFirstLife = 4'000'000'000UL;

struct Life {
  Plan plan;
  unsigned long number = 0;
  std::vector<std::string> calls;
  bool ended = false;
  bool lastFailedByPlan = false;
  std::set<int> open;                            // the descriptors this life holds
  std::set<filestore::systemCalls::Hold> marks;  // the marks it holds
  std::set<filestore::systemCalls::Hold> turns;  // the turn it holds
  std::function<void(std::string_view)> onCall;
};

// The numbers of the lives that run now, on any thread, and the lives themselves: one per thread,
// so that a sweep's cases can run side by side, reused for each of its lives.
std::mutex runningMutex;
std::set<unsigned long> running;
unsigned long lastNumber = kFirstLife;
std::list<Life> lives;
// A pointer, so that no thread's start runs code: the build players get starts threads without it.
thread_local Life* thisThreadsLife = nullptr;

Life& currentLife() {
  if (thisThreadsLife == nullptr) {
    const std::lock_guard<std::mutex> lock(runningMutex);
    thisThreadsLife = &lives.emplace_back();
  }
  return *thisThreadsLife;
}

// The process ends: the system closes what it held, and its locks go with them.
void endLife() {
  Life& life = currentLife();
  for (const int descriptor : life.open) filestore::systemCalls::closeFile(descriptor);
  life.open.clear();
  for (const filestore::systemCalls::Hold mark : life.marks) filestore::systemCalls::dropMark(mark);
  life.marks.clear();
  for (const filestore::systemCalls::Hold turn : life.turns) filestore::systemCalls::endTurn(turn);
  life.turns.clear();
  life.ended = true;
  const std::lock_guard<std::mutex> lock(runningMutex);
  running.erase(life.number);
}

bool isRunning(unsigned long number) {
  const std::lock_guard<std::mutex> lock(runningMutex);
  return running.contains(number);
}

// Counts the call `name`; the fault the plan gives it, if any. After the end, every call meets it.
std::optional<Fault> faultAt(const char* name) {
  Life& life = currentLife();
  if (life.ended) return Fault::ended;
  if (life.onCall) life.onCall(name);
  life.calls.emplace_back(name);
  life.lastFailedByPlan = false;
  if (static_cast<int>(life.calls.size()) != life.plan.call) return std::nullopt;
  if (life.plan.fault == Fault::ended) {
    endLife();
    return Fault::ended;
  }
  life.lastFailedByPlan = true;
  return life.plan.fault;
}

int opened(int descriptor) {
  if (descriptor >= 0) currentLife().open.insert(descriptor);
  return descriptor;
}

}  // namespace

std::vector<Fault> faultsOf(std::string_view call) {
  if (call == "endTurn" || call == "dropMark") return {Fault::ended};
  if (call == "writeAll") return {Fault::failed, Fault::halfDone, Fault::ended};
  if (call == "openForReading") return {Fault::failed, Fault::missing, Fault::ended};
  return {Fault::failed, Fault::ended};
}

const char* nameOf(Fault fault) {
  switch (fault) {
    case Fault::failed:
      return "failed";
    case Fault::halfDone:
      return "half done";
    case Fault::missing:
      return "missing";
    case Fault::ended:
      return "ended";
  }
  return "?";
}

void startLife(Plan plan) {
  Life& life = currentLife();
  const std::lock_guard<std::mutex> lock(runningMutex);
  running.erase(life.number);
  life = Life{};
  life.plan = plan;
  life.number = ++lastNumber;
  running.insert(life.number);
}

void onEachCall(std::function<void(std::string_view call)> hook) { currentLife().onCall = std::move(hook); }

const std::vector<std::string>& callsMade() { return currentLife().calls; }

bool ended() { return currentLife().ended; }

}  // namespace platformFaults

// The calls of Platform.h, defined here in place of the target's body.
namespace filestore::platform {

using platformFaults::currentLife;
using platformFaults::Fault;
using platformFaults::faultAt;
namespace os = filestore::systemCalls;
using os::Hold;
using os::kNoHold;

std::string lastFailure() { return currentLife().lastFailedByPlan ? "a fault the test planned" : os::lastFailure(); }

void pauseAMoment() { os::pauseAMoment(); }

bool failedForAMoment() { return !currentLife().lastFailedByPlan && !currentLife().ended && os::failedForAMoment(); }

int openForReading(const fs::path& path, bool& missing) {
  if (const auto fault = faultAt("openForReading")) {
    missing = fault == Fault::missing;
    return -1;
  }
  return platformFaults::opened(os::openForReading(path, missing));
}

int openForAppending(const fs::path& path, std::chrono::milliseconds lockWait) {
  if (faultAt("openForAppending")) return -1;
  return platformFaults::opened(os::openForAppending(path, lockWait));
}

int openTemporary(const fs::path& path) {
  if (faultAt("openTemporary")) return -1;
  return platformFaults::opened(os::openTemporary(path));
}

// A close that fails still lets go of the descriptor, as the system's does.
bool closeFile(int descriptor) {
  if (const auto fault = faultAt("closeFile")) {
    if (fault == Fault::failed) {
      currentLife().open.erase(descriptor);
      os::closeFile(descriptor);
    }
    return false;
  }
  currentLife().open.erase(descriptor);
  return os::closeFile(descriptor);
}

int64_t regularFileSize(int descriptor) {
  if (faultAt("regularFileSize")) return -1;
  return os::regularFileSize(descriptor);
}

int64_t readSome(int descriptor, char* buffer, std::size_t size) {
  if (faultAt("readSome")) return -1;
  return os::readSome(descriptor, buffer, size);
}

int64_t readAt(int descriptor, int64_t offset, char* buffer, std::size_t size) {
  if (faultAt("readAt")) return -1;
  return os::readAt(descriptor, offset, buffer, size);
}

bool writeAll(int descriptor, std::string_view bytes) {
  if (const auto fault = faultAt("writeAll")) {
    if (fault == Fault::halfDone) os::writeAll(descriptor, bytes.substr(0, bytes.size() / 2));
    return false;
  }
  return os::writeAll(descriptor, bytes);
}

bool flushToDisk(int descriptor) { return !faultAt("flushToDisk") && os::flushToDisk(descriptor); }

bool cutBack(int descriptor, const fs::path& path, int64_t length, std::chrono::milliseconds lockWait) {
  return !faultAt("cutBack") && os::cutBack(descriptor, path, length, lockWait);
}

bool removeFile(const fs::path& path) { return !faultAt("removeFile") && os::removeFile(path); }

bool createFolder(const fs::path& folder) { return !faultAt("createFolder") && os::createFolder(folder); }

PathKind kindAt(const fs::path& path) { return faultAt("kindAt") ? PathKind::unknown : os::kindAt(path); }

bool renameInto(const fs::path& from, const fs::path& to, bool replace, std::chrono::milliseconds lockWait) {
  return !faultAt("renameInto") && os::renameInto(from, to, replace, lockWait);
}

bool flushFolder(const fs::path& folder) { return !faultAt("flushFolder") && os::flushFolder(folder); }

bool mayReplace(const fs::path& path) { return !faultAt("mayReplace") && os::mayReplace(path); }

std::optional<std::vector<std::string>> listFolder(const fs::path& folder) {
  if (faultAt("listFolder")) return std::nullopt;
  return os::listFolder(folder);
}

std::optional<int64_t> regularFileWritten(const fs::path& path) {
  if (faultAt("regularFileWritten")) return std::nullopt;
  return os::regularFileWritten(path);
}

int64_t clockNow() { return os::clockNow(); }

bool setWritten(int descriptor, int64_t when) { return !faultAt("setWritten") && os::setWritten(descriptor, when); }

unsigned long currentProcess() { return currentLife().number; }

bool localTime(std::time_t when, std::tm& local) { return os::localTime(when, local); }

Hold holdMark(const fs::path& folder, unsigned long mark) {
  if (faultAt("holdMark")) return kNoHold;
  const Hold held = os::holdMark(folder, mark);
  if (held != kNoHold) currentLife().marks.insert(held);
  return held;
}

void dropMark(Hold mark) {
  if (faultAt("dropMark")) return;
  currentLife().marks.erase(mark);
  os::dropMark(mark);
}

bool markHeld(const fs::path& folder, unsigned long mark) { return !faultAt("markHeld") && os::markHeld(folder, mark); }

// The lives that have not ended run, and ran at any time; the others are gone. A failure cannot
// tell, which counts as running.
bool processRanAt(unsigned long process, int64_t when) {
  if (faultAt("processRanAt")) return true;
  if (process >= platformFaults::kFirstLife) return platformFaults::isRunning(process);
  return os::processRanAt(process, when);
}

Hold takeTurn(const fs::path& folder, std::chrono::milliseconds lockWait) {
  if (faultAt("takeTurn")) return kNoHold;
  const Hold turn = os::takeTurn(folder, lockWait);
  if (turn != kNoHold) currentLife().turns.insert(turn);
  return turn;
}

void endTurn(Hold turn) {
  if (faultAt("endTurn")) return;
  currentLife().turns.erase(turn);
  os::endTurn(turn);
}

}  // namespace filestore::platform
