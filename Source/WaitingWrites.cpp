// What waits to be written, kept on the disk and landed once; the states are in the header.
#include "WaitingWrites.h"

#include <algorithm>
#include <cassert>

#include "FileNames.h"
#include "HistoryRow.h"
#include "LandingPlan.h"

namespace fs = std::filesystem;

struct WaitingWrites::Paths {
  fs::path hostData;
  fs::path history;
};

namespace {

// Appends those of `rows` that an earlier run did not land in the history already.
bool appendUnlanded(const fs::path& history, const std::vector<std::string>& rows, std::chrono::milliseconds lockWait) {
  return filestore::appendPlanned(
      history, [&](std::string_view content) { return landingPlan(content, rows); }, lockWait, historyStart());
}

}  // namespace

bool WaitingWrites::storeValues(const Paths& paths, WaitingValues& values, std::chrono::milliseconds lockWait,
                                const HeldValue& onHeld, WaitingValues& notStored) {
  // The writers' turn at the history, taken once for all the values, when the first needs it, and
  // given back before any row is appended.
  std::optional<filestore::Turn> turn;
  bool anyLanded = false;
  for (const TrackedMode& mode : modesInTableOrder()) {
    std::optional<WaitingValue>& waiting = values[tableIndex(mode)];
    if (!waiting) continue;
    // Where no turn can be taken (the history is absent), the values land all the same.
    if (!turn) turn.emplace(paths.history, lockWait);
    int32_t held = 0;
    const StoreOutcome outcome =
        turn->outcome() == filestore::Turn::Outcome::refused
            ? StoreOutcome::failed
            : storeValue(valueFilePath(paths.hostData, mode.varName), waiting->value, waiting->source, lockWait, held);
    switch (outcome) {
      case StoreOutcome::failed: {
        std::optional<WaitingValue>& noted = notStored[tableIndex(mode)];
        noted = noted ? laterWaitingValue(*noted, *waiting) : *waiting;
        continue;
      }
      case StoreOutcome::higherHeld:
        onHeld(mode, held);
        break;
      case StoreOutcome::stored:
        break;
    }
    waiting.reset();
    anyLanded = true;
  }
  return anyLanded;
}

bool WaitingWrites::thisProcessWaits() const { return !rows_.empty() || anyValue(values_); }

void WaitingWrites::checkInvariant() const {
  assert(rows_.size() <= kMaxWaitingRows);
  assert(!thisProcessWaits() == (state_ == State::none || state_ == State::landedFileLeft));
}

void WaitingWrites::find(const filestore::FolderListing& listing) {
  const unsigned long self = filestore::currentProcess();
  for (filestore::ProcessFile& file : filestore::processFiles(listing, waitingFileWriter)) {
    if (!filestore::leftBehind(listing.folder, file)) continue;
    if (file.writer != self) {
      others_.push_back(OtherFile{std::move(file.path)});
      continue;
    }
    WaitingContent content;
    if (readWaitingFile(file.path, content) != filestore::ReadOutcome::read) continue;
    rows_.assign(content.rows.begin(), content.rows.end());
    values_ = content.values;
    // An empty file is still there; it goes with the next landing.
    state_ = content.empty() ? State::landedFileLeft : State::recovered;
  }
  checkInvariant();
}

namespace {

// The state once something more waits than the waiting file holds.
WaitingWrites::State grown(WaitingWrites::State state) {
  using State = WaitingWrites::State;
  switch (state) {
    case State::none:
      return State::unsaved;
    case State::landedFileLeft:
    case State::saved:
      return State::outdated;
    case State::recovered:
      return State::recoveredOutdated;
    case State::unsaved:
    case State::outdated:
    case State::recoveredOutdated:
      break;
  }
  return state;
}

}  // namespace

std::optional<std::string> WaitingWrites::add(std::string row) {
  rows_.push_back(std::move(row));
  std::optional<std::string> dropped;
  if (rows_.size() > kMaxWaitingRows) {
    dropped = std::move(rows_.front());
    rows_.pop_front();
  }
  state_ = grown(state_);
  checkInvariant();
  return dropped;
}

void WaitingWrites::add(const TrackedMode& mode, WaitingValue value) {
  std::optional<WaitingValue>& waiting = values_[tableIndex(mode)];
  if (!waiting) {
    std::optional<WaitingValue>& fresh = fresh_[tableIndex(mode)];
    fresh = fresh ? laterWaitingValue(*fresh, value) : value;
    return;
  }
  const WaitingValue next = laterWaitingValue(*waiting, value);
  if (waiting == next) return;
  waiting = next;
  state_ = grown(state_);
  checkInvariant();
}

bool WaitingWrites::landThisProcessValues(const Paths& paths, std::chrono::milliseconds lockWait,
                                          const HeldValue& onHeld, Landing& landing) {
  // A mode has a value in one of the two at most (add).
  WaitingValues tried = values_;
  for (std::size_t i = 0; i < kModeCount; ++i) {
    if (fresh_[i]) tried[i] = fresh_[i];
  }
  storeValues(paths, tried, lockWait, onHeld, landing.notStored);
  bool waitingLanded = false;
  for (std::size_t i = 0; i < kModeCount; ++i) {
    if (values_[i] && !tried[i]) {
      values_[i].reset();
      waitingLanded = true;
    } else if (fresh_[i] && tried[i]) {
      values_[i] = fresh_[i];
      state_ = grown(state_);
    }
  }
  fresh_ = {};
  return waitingLanded;
}

bool WaitingWrites::landOthers(const Paths& paths, Writes writes, std::chrono::milliseconds lockWait,
                               const HeldValue& onHeld, Landing& landing) {
  // Rows land in order: once one file's cannot, no later file's may.
  bool rowsBlocked = writes == Writes::values;
  bool rowsWait = false;
  for (auto other = others_.begin(); other != others_.end();) {
    WaitingContent content;
    // Missing: another host landed it meanwhile. Unreadable: left for the next start-up, since a
    // file no one can read must not hold back everything else.
    if (readWaitingFile(other->path, content) != filestore::ReadOutcome::read) {
      other = others_.erase(other);
      continue;
    }
    // Values that landed before, which the file still holds, are written out of it now.
    bool landed = other->valuesLanded;
    if (other->valuesLanded) content.values = {};
    if (writes != Writes::rows && storeValues(paths, content.values, lockWait, onHeld, landing.notStored))
      landed = true;
    if (!rowsBlocked && !content.rows.empty()) {
      rowsBlocked = !appendUnlanded(paths.history, content.rows, lockWait);
      if (!rowsBlocked) {
        content.rows.clear();
        landed = true;
      }
    }
    if (content.empty()) {
      // Should the file stay, the next start-up finds its rows in the history and its values stored.
      filestore::removeFile(other->path);
      other = others_.erase(other);
      continue;
    }
    if (landed && writes == Writes::values && !anyValue(content.values)) {
      other->valuesLanded = true;
    } else if (landed) {
      // What landed leaves the file, so that no value lands again over a newer one.
      other->valuesLanded = !filestore::replaceFile(
          other->path, waitingFileText({content.rows.begin(), content.rows.end()}, content.values), lockWait);
    }
    rowsWait = rowsWait || !content.rows.empty();
    ++other;
  }
  return !rowsWait;
}

bool WaitingWrites::landThisProcessRows(const Paths& paths, std::chrono::milliseconds lockWait) {
  const bool recovered = state_ == State::recovered || state_ == State::recoveredOutdated;
  const bool landed =
      recovered ? appendUnlanded(paths.history, std::vector<std::string>(rows_.begin(), rows_.end()), lockWait)
                : filestore::appendLines(paths.history, historyLines(rows_), lockWait, historyStart());
  if (landed) rows_.clear();
  return landed;
}

void WaitingWrites::afterLanding() {
  const bool recoveredRowsWait = (state_ == State::recovered || state_ == State::recoveredOutdated) && !rows_.empty();
  if (!thisProcessWaits()) {
    state_ = fileThere() ? State::landedFileLeft : State::none;
  } else if (recoveredRowsWait) {
    state_ = State::recoveredOutdated;
  } else {
    state_ = fileThere() ? State::outdated : State::unsaved;
  }
}

WaitingWrites::Landing WaitingWrites::land(const fs::path& hostDataPath, Writes writes,
                                           std::chrono::milliseconds lockWait, const HeldValue& onHeld) {
  const Paths paths{hostDataPath, historyFilePath(hostDataPath)};
  const fs::path waitingFile = waitingFilePath(hostDataPath, filestore::currentProcess());
  Landing landing;
  const bool othersRowsLanded = landOthers(paths, writes, lockWait, onHeld, landing);
  bool landed = writes != Writes::rows && landThisProcessValues(paths, lockWait, onHeld, landing);
  if (writes != Writes::values) {
    const bool ownRows = !rows_.empty();
    landing.rowsLanded = othersRowsLanded && (!ownRows || landThisProcessRows(paths, lockWait));
    landed = landed || (ownRows && landing.rowsLanded);
  }
  if (landed) afterLanding();
  if (state_ == State::landedFileLeft && filestore::removeFile(waitingFile)) state_ = State::none;
  keep(waitingFile, lockWait);
  checkInvariant();
  return landing;
}

void WaitingWrites::keep(const fs::path& waitingFile, std::chrono::milliseconds lockWait) {
  if (state_ != State::unsaved && state_ != State::outdated && state_ != State::recoveredOutdated) return;
  if (!filestore::replaceFile(waitingFile, waitingFileText(rows_, values_), lockWait)) return;
  state_ = state_ == State::recoveredOutdated ? State::recovered : State::saved;
}
