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

// The text a waiting file of another run holds once `content` is what is left of it.
std::string otherFileText(const WaitingContent& content) {
  return waitingFileText({content.rows.begin(), content.rows.end()}, content.values, content.unread);
}

// Writes what is left of another run's waiting file: nothing left, and it goes. Should that fail,
// what landed is in it still, and lands again as nothing: each value is weighed against its file
// by its time, and each row against the history's tail.
void leaveOtherFile(const fs::path& path, const WaitingContent& content, std::chrono::milliseconds lockWait) {
  if (content.empty()) {
    filestore::removeFile(path);
  } else {
    filestore::replaceFile(path, otherFileText(content), lockWait);
  }
}

}  // namespace

bool WaitingWrites::thisProcessWaits() const { return !rows_.empty() || anyValue(values_); }

void WaitingWrites::checkInvariant() const {
  assert(rows_.size() <= kMaxWaitingRows);
  assert(!thisProcessWaits() == (state_ == State::none || state_ == State::landedFileLeft));
}

WaitingWrites::Found WaitingWrites::find(const filestore::FolderListing& listing) {
  Found found;
  const unsigned long self = filestore::currentProcess();
  for (filestore::ProcessFile& file : filestore::processFiles(listing, waitingFileWriter)) {
    if (!filestore::leftBehind(listing.folder, file)) continue;
    WaitingContent content;
    if (readWaitingFile(file.path, content) != filestore::ReadOutcome::read) {
      // Never landed in part: what could be read of it may be a part.
      found.unreadable.push_back(file.path);
      ownFileUnreadable_ = ownFileUnreadable_ || file.writer == self;
      continue;
    }
    for (const std::string& line : content.unread) found.unreadLines.emplace_back(file.path, line);
    if (file.writer != self) {
      for (std::size_t i = 0; i < kModeCount; ++i) othersWait_[i] = othersWait_[i] || content.values[i].has_value();
      others_.push_back(std::move(file.path));
      continue;
    }
    rows_.assign(content.rows.begin(), content.rows.end());
    values_ = content.values;
    unread_ = std::move(content.unread);
    // A file that holds nothing to land is still there; it goes with the next landing.
    state_ = thisProcessWaits() ? State::recovered : State::landedFileLeft;
  }
  checkInvariant();
  return found;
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
  // It comes now: after all that waits.
  value.time = filestore::clockNow();
  const WaitingValue next = laterWaitingValue(*waiting, value);
  if (waiting == next) return;
  waiting = next;
  state_ = grown(state_);
  checkInvariant();
}

void WaitingWrites::landValues(const Paths& paths, std::chrono::milliseconds lockWait, const Shown& onShown,
                               Landing& landing) {
  if (!anyValue(values_) && !anyValue(fresh_) && others_.empty()) return;
  // One turn at the folder for all the values: no other HighWater writer reads or writes a value
  // file, or lands a waiting file, between this one's reads and writes. Where no turn can be taken
  // (the folder cannot be looked at), the values land all the same.
  const filestore::Turn turn(paths.history.parent_path(), lockWait);
  // Fresh values come now, in the turn: no value of another writer's can come after them unseen.
  // One that lands at once changes nothing the waiting file holds; one that does not waits from now.
  const int64_t now = filestore::clockNow();
  std::array<bool, kModeCount> wasFresh{};
  for (std::size_t i = 0; i < kModeCount; ++i) {
    if (!fresh_[i]) continue;
    fresh_[i]->time = now;
    values_[i] = fresh_[i];
    wasFresh[i] = true;
  }
  fresh_ = {};
  const auto freshWait = [&] {
    for (std::size_t i = 0; i < kModeCount; ++i) {
      if (wasFresh[i] && values_[i]) state_ = grown(state_);
    }
  };
  if (turn.outcome() == filestore::Turn::Outcome::refused) {
    freshWait();
    landing.notStored = values_;
    for (std::optional<WaitingValue>& value : landing.notStored) {
      if (value && value->source == ValueSource::candidate) value.reset();
    }
    return;
  }

  // The other runs' files, read in the turn, so that no other writer lands them in between.
  std::vector<WaitingContent> contents(others_.size());
  // Whether values left the file, and whether a candidate did, which must leave it before its row
  // could be added twice.
  std::vector<bool> changed(others_.size(), false);
  std::vector<bool> candidateLeft(others_.size(), false);
  for (std::size_t k = 0; k < others_.size();) {
    // Missing: another host landed it meanwhile. Unreadable: left for the next start-up, since a
    // file no one can read must not hold back everything else.
    if (readWaitingFile(others_[k], contents[k]) != filestore::ReadOutcome::read) {
      others_.erase(others_.begin() + static_cast<std::ptrdiff_t>(k));
      contents.erase(contents.begin() + static_cast<std::ptrdiff_t>(k));
      changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(k));
      candidateLeft.erase(candidateLeft.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    ++k;
  }

  bool ownChanged = false;
  const fs::path ownFile = waitingFilePath(paths.hostData, filestore::currentProcess());
  for (const TrackedMode& mode : modesInTableOrder()) {
    const std::size_t i = tableIndex(mode);
    const fs::path valueFile = valueFilePath(paths.hostData, mode.varName);
    // A candidate is weighed first, against what the file holds: above it, it becomes this
    // process's peak, at the candidate's time, and its row waits with this process's rows.
    // A peak of the candidate's time is the candidate, become a peak before (by a run that ended
    // before its file was written without the candidate): its row waits already.
    const auto becamePeak = [&](int64_t time) {
      const auto peakAt = [&](const std::optional<WaitingValue>& value) {
        return value && value->source != ValueSource::candidate && value->time == time;
      };
      return peakAt(values_[i]) || std::ranges::any_of(contents, [&](const auto& c) { return peakAt(c.values[i]); });
    };
    const auto weighCandidate = [&](std::optional<WaitingValue>& candidate, bool own) {
      if (!candidate || candidate->source != ValueSource::candidate) return;
      const Weighing weighed = becamePeak(candidate->time)
                                   ? Weighing{Weighing::Verdict::keep, 0}
                                   : weighValue(readStoredValue(valueFile, lockWait), *candidate);
      if (weighed.verdict == Weighing::Verdict::waits) return;
      if (weighed.verdict == Weighing::Verdict::write) {
        WaitingValue peak{candidate->value, ValueSource::matchPeak, candidate->time, {}};
        if (!own && values_[i])
          peak = values_[i]->time <= peak.time ? laterWaitingValue(*values_[i], peak)
                                               : laterWaitingValue(peak, *values_[i]);
        if (std::optional<std::string> dropped = add(std::move(candidate->row))) landing.dropped.push_back(*dropped);
        landing.rowAdded = true;
        values_[i] = peak;
        state_ = grown(state_);
        ownChanged = true;
        // Its row is on the disk before its peak lands: a power cut between leaves both to land.
        keep(ownFile, lockWait);
      } else if (own) {
        values_[i].reset();
        ownChanged = ownChanged || !wasFresh[i];
      }
      if (!own) candidate.reset();
    };
    weighCandidate(values_[i], true);
    for (std::size_t k = 0; k < others_.size(); ++k) {
      const bool had = contents[k].values[i].has_value();
      weighCandidate(contents[k].values[i], false);
      candidateLeft[k] = candidateLeft[k] || (had && !contents[k].values[i]);
    }

    // The other values, of every run, in the order they came, as one value; but those older than
    // what the file holds, which landed or gave way to what came after them (their waiting file
    // could not be written without them), which go unweighed.
    const auto waits = [](const std::optional<WaitingValue>& value) {
      return value && value->source != ValueSource::candidate;
    };
    if (!waits(values_[i]) && std::ranges::none_of(contents, [&](const auto& c) { return waits(c.values[i]); })) {
      continue;
    }
    const StoredValue stored = readStoredValue(valueFile, lockWait);
    const auto settled = [&](const WaitingValue& value) {
      return stored.outcome != filestore::ReadOutcome::missing && stored.written && *stored.written >= value.time;
    };
    std::vector<WaitingValue> came;
    const auto take = [&](const std::optional<WaitingValue>& value) {
      if (waits(value) && !settled(*value)) came.push_back(*value);
    };
    take(values_[i]);
    for (const WaitingContent& content : contents) take(content.values[i]);
    const std::optional<WaitingValue> together = valueInOrder(std::move(came));
    const Weighing weighed = together ? weighValue(stored, *together) : Weighing{Weighing::Verdict::keep, stored.value};
    const bool landed = weighed.verdict == Weighing::Verdict::keep ||
                        (weighed.verdict == Weighing::Verdict::write &&
                         filestore::replaceFile(valueFile, std::to_string(weighed.value), lockWait));
    if (!landed) {
      landing.notStored[i] = together;
      continue;
    }
    const bool shown = weighed.verdict == Weighing::Verdict::write || stored.outcome == filestore::ReadOutcome::read;
    const bool ownValue = values_[i] && values_[i]->source != ValueSource::candidate;
    if (shown && (!ownValue || values_[i]->value != weighed.value)) onShown(mode, weighed.value);
    if (ownValue) {
      values_[i].reset();
      ownChanged = ownChanged || !wasFresh[i];
    }
    for (std::size_t k = 0; k < others_.size(); ++k) {
      std::optional<WaitingValue>& value = contents[k].values[i];
      if (!value || value->source == ValueSource::candidate) continue;
      value.reset();
      changed[k] = true;
    }
  }

  freshWait();
  // A candidate's row is on the disk, in this process's file, before it leaves the other's.
  if (ownChanged) afterLanding();
  keep(ownFile, lockWait);
  othersWait_ = {};
  for (std::size_t k = 0; k < others_.size(); ++k) {
    // A file whose rows still wait is written anew once they land; the values that landed meanwhile
    // land again as nothing.
    if (candidateLeft[k] || (changed[k] && contents[k].rows.empty())) leaveOtherFile(others_[k], contents[k], lockWait);
    for (std::size_t i = 0; i < kModeCount; ++i) othersWait_[i] = othersWait_[i] || contents[k].values[i].has_value();
  }
  // A file left with nothing to land is no longer another run's to land.
  std::vector<fs::path> left;
  for (std::size_t k = 0; k < others_.size(); ++k) {
    if (!contents[k].rows.empty() || anyValue(contents[k].values)) left.push_back(std::move(others_[k]));
  }
  others_ = std::move(left);
}

bool WaitingWrites::landOthersRows(const Paths& paths, std::chrono::milliseconds lockWait) {
  // Rows land in order: once one file's cannot, no later file's may.
  for (auto other = others_.begin(); other != others_.end();) {
    WaitingContent content;
    if (readWaitingFile(*other, content) != filestore::ReadOutcome::read) {
      other = others_.erase(other);
      continue;
    }
    if (!content.rows.empty()) {
      if (!appendUnlanded(paths.history, content.rows, lockWait)) return false;
      content.rows.clear();
      // A value whose file was written after it came has landed, or given way: it goes too.
      for (const TrackedMode& mode : modesInTableOrder()) {
        std::optional<WaitingValue>& value = content.values[tableIndex(mode)];
        const std::optional<int64_t> written = filestore::lastWritten(valueFilePath(paths.hostData, mode.varName));
        if (value && written && *written >= value->time) value.reset();
      }
      leaveOtherFile(*other, content, lockWait);
    }
    if (!anyValue(content.values)) {
      other = others_.erase(other);
      continue;
    }
    ++other;
  }
  return true;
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
                                           std::chrono::milliseconds lockWait, const Shown& onShown) {
  const Paths paths{hostDataPath, historyFilePath(hostDataPath)};
  const fs::path waitingFile = waitingFilePath(hostDataPath, filestore::currentProcess());
  Landing landing;
  if (writes != Writes::rows) landValues(paths, lockWait, onShown, landing);
  if (writes != Writes::values) {
    const bool othersRowsLanded = landOthersRows(paths, lockWait);
    const bool ownRows = !rows_.empty();
    landing.rowsLanded = othersRowsLanded && (!ownRows || landThisProcessRows(paths, lockWait));
    if (ownRows && landing.rowsLanded) afterLanding();
  }
  if (state_ == State::landedFileLeft) {
    // Lines that are neither a row nor a value stay in the file, alone.
    const bool gone = unread_.empty() ? filestore::removeFile(waitingFile)
                                      : filestore::replaceFile(waitingFile, waitingFileText({}, {}, unread_), lockWait);
    if (gone) state_ = State::none;
  }
  keep(waitingFile, lockWait);
  checkInvariant();
  return landing;
}

void WaitingWrites::keep(const fs::path& waitingFile, std::chrono::milliseconds lockWait) {
  if (state_ != State::unsaved && state_ != State::outdated && state_ != State::recoveredOutdated) return;
  if (ownFileUnreadable_) return;
  if (!filestore::replaceFile(waitingFile, waitingFileText(rows_, values_, unread_), lockWait)) return;
  state_ = state_ == State::recoveredOutdated ? State::recovered : State::saved;
}
