// Rows that wait for the history, kept on the disk and landed once; the states are in the header.
#include "WaitingWrites.h"

#include <cassert>

#include "FileNames.h"
#include "HistoryRow.h"
#include "LandingPlan.h"
#include "WaitingFile.h"

namespace fs = std::filesystem;

namespace {

std::string joinedRows(const std::deque<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row;
    text += "\r\n";
  }
  return text;
}

// Appends those of `rows` that an earlier run did not land in the history already.
bool appendUnlanded(const fs::path& history, const std::vector<std::string>& rows, std::chrono::milliseconds lockWait) {
  return filestore::appendPlanned(
      history, [&](std::string_view content) { return landingPlan(content, rows); }, lockWait, historyStart());
}

}  // namespace

void WaitingWrites::checkInvariant() const {
  assert(rows_.size() <= kMaxWaitingRows);
  assert(rows_.empty() == (state_ == State::none || state_ == State::landedFileLeft));
}

void WaitingWrites::find(const filestore::FolderListing& listing) {
  const unsigned long self = filestore::currentProcess();
  for (filestore::ProcessFile& file : filestore::processFiles(listing, waitingFileWriter)) {
    if (!filestore::leftBehind(file.writer)) continue;
    if (file.writer != self) {
      others_.push_back(std::move(file.path));
      continue;
    }
    std::vector<std::string> rows;
    if (readWaitingFile(file.path, rows) != filestore::ReadOutcome::read) continue;
    rows_.assign(rows.begin(), rows.end());
    // An empty file is still there; it goes with the next landing.
    state_ = rows_.empty() ? State::landedFileLeft : State::recovered;
  }
  checkInvariant();
}

std::optional<std::string> WaitingWrites::add(std::string row) {
  rows_.push_back(std::move(row));
  std::optional<std::string> dropped;
  if (rows_.size() > kMaxWaitingRows) {
    dropped = std::move(rows_.front());
    rows_.pop_front();
  }
  switch (state_) {
    case State::none:
      state_ = State::unsaved;
      break;
    case State::landedFileLeft:
    case State::saved:
      state_ = State::outdated;
      break;
    case State::recovered:
      state_ = State::recoveredOutdated;
      break;
    case State::unsaved:
    case State::outdated:
    case State::recoveredOutdated:
      break;
  }
  checkInvariant();
  return dropped;
}

bool WaitingWrites::landOthers(const fs::path& history, std::chrono::milliseconds lockWait) {
  while (!others_.empty()) {
    std::vector<std::string> rows;
    switch (readWaitingFile(others_.front(), rows)) {
      case filestore::ReadOutcome::missing:
        // Another host landed them meanwhile.
        break;
      case filestore::ReadOutcome::unreadable:
        // Left for the next start-up: a file no one can read must not hold back every row.
        break;
      case filestore::ReadOutcome::read:
        if (!appendUnlanded(history, rows, lockWait)) return false;
        // Should the waiting file stay, the next start-up finds its rows in the history.
        filestore::removeFile(others_.front());
        break;
    }
    others_.erase(others_.begin());
  }
  return true;
}

bool WaitingWrites::landOwn(const fs::path& history, std::chrono::milliseconds lockWait) {
  if (rows_.empty()) return true;
  const bool recovered = state_ == State::recovered || state_ == State::recoveredOutdated;
  const bool landed = recovered
                          ? appendUnlanded(history, std::vector<std::string>(rows_.begin(), rows_.end()), lockWait)
                          : filestore::appendLines(history, joinedRows(rows_), lockWait, historyStart());
  if (landed) {
    rows_.clear();
    state_ = fileThere() ? State::landedFileLeft : State::none;
  }
  return landed;
}

bool WaitingWrites::land(const fs::path& hostDataPath, std::chrono::milliseconds lockWait) {
  const fs::path history = historyFilePath(hostDataPath);
  const fs::path waitingFile = waitingFilePath(hostDataPath, filestore::currentProcess());
  const bool landed = landOthers(history, lockWait) && landOwn(history, lockWait);
  if (landed && state_ == State::landedFileLeft && filestore::removeFile(waitingFile)) state_ = State::none;
  if (!landed) keep(waitingFile, lockWait);
  checkInvariant();
  return landed;
}

void WaitingWrites::keep(const fs::path& waitingFile, std::chrono::milliseconds lockWait) {
  if (state_ != State::unsaved && state_ != State::outdated && state_ != State::recoveredOutdated) return;
  if (!filestore::replaceFile(waitingFile, joinedRows(rows_), lockWait)) return;
  state_ = state_ == State::recoveredOutdated ? State::recovered : State::saved;
}
