// What waits to be written: history rows the plug-in could not append yet and values it could not
// store in their value files (another program holds the file, the disk is full), kept on the disk
// in this process's waiting file, and the waiting files of earlier runs; each row landed in the
// history once, and each value in its value file, a match's peak never lowering it.
//
// The states, by what is on the disk beside the history (this process's waiting file, named by
// waitingFileName):
//
//   state              waits   this process's waiting file
//   none               no      absent, or holding only lines that are neither row nor value, or
//                              one that start-up could not read
//   landedFileLeft     no      there, but all it holds has landed (removing it failed)
//   unsaved            yes     absent, or one that start-up could not read: never written over,
//                              so what waits then waits in memory only
//   outdated           yes     there, holding other than what waits (older rows and values)
//   saved              yes     there, holding exactly what waits
//   recovered          yes     there, holding exactly what waits, read back from it at start-up:
//                              an earlier load may have landed some of its rows before it ended
//   recoveredOutdated  yes     there, holding the recovered rows; newer rows or values differ
//
// Something of this process's waits in the states from `unsaved` on, and only there; at most
// kMaxWaitingRows rows, and a value per mode, wait. The rows of runs now gone (`others`) land
// before this process's, oldest file first; their values land together with this process's, each
// mode's in the order they came (WaitingFile.h). Values land apart from rows: a held history holds
// back no value.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileStore.h"
#include "ModeTable.h"
#include "WaitingFile.h"

// Rows kept while the history cannot be appended to: hundreds of sessions' peaks, in a few hundred
// kilobytes.
inline constexpr std::size_t kMaxWaitingRows = 4000;

class WaitingWrites {
 public:
  enum class State { none, landedFileLeft, unsaved, outdated, saved, recovered, recoveredOutdated };
  // What a landing tries.
  enum class Writes { values, rows, all };
  // What a landing left: the values that still wait after a try failed (of any run), in table
  // order; whether every row has landed; whether a candidate became a peak, whose row now waits.
  struct Landing {
    WaitingValues notStored;
    bool rowsLanded = true;
    bool rowAdded = false;
    std::vector<std::string> dropped;  // the oldest rows, dropped to make room for a candidate's
  };
  // Called when a value file, once values landed on it, holds other than this process's value
  // (another host's peak, or a value that came later): the mode and what the file holds.
  using Shown = std::function<void(const TrackedMode& mode, int32_t held)>;
  // What start-up found that can never land: waiting files that cannot be read, and lines of the
  // others that are neither a row nor a value line, each left where it stands.
  struct Found {
    std::vector<std::filesystem::path> unreadable;
    std::vector<std::pair<std::filesystem::path, std::string>> unreadLines;
  };

  // Finds, in the data folder's `listing`, what earlier runs left waiting: this process's file
  // (an earlier load's, or an earlier process's that had its number) becomes what this process
  // keeps, `recovered`; those of processes now gone land beside it.
  Found find(const filestore::FolderListing& listing);
  // A new row, without its line end, waits behind the others; the oldest row, when more than
  // kMaxWaitingRows would wait, is dropped and returned.
  std::optional<std::string> add(std::string row);
  // A new value for the mode's value file: fresh until the next landing of values tries it, which
  // takes its time, and waiting only once that try failed; in place of one that waited
  // (laterWaitingValue), which it joins at once.
  void add(const TrackedMode& mode, WaitingValue value);
  // Whether anything waits, this process's or another run's.
  bool any() const { return thisProcessWaits() || !others_.empty() || anyValue(fresh_); }
  // Whether a value waits for the mode's value file, this process's or a gone run's.
  bool valueWaits(const TrackedMode& mode) const {
    return values_[tableIndex(mode)].has_value() || othersWait_[tableIndex(mode)];
  }
  // Lands what waits of `writes` below `hostDataPath`: the values of every run together, each
  // mode's in the order they came, in one writers' turn; rows in the history in order, other
  // runs' before this process's, this process's in one append. What does not land is kept in this
  // process's waiting file.
  Landing land(const std::filesystem::path& hostDataPath, Writes writes, std::chrono::milliseconds lockWait,
               const Shown& onShown);

  State state() const { return state_; }
  const std::deque<std::string>& rows() const { return rows_; }

 private:
  struct Paths;
  // Lands the values of every run, in the writers' turn.
  void landValues(const Paths& paths, std::chrono::milliseconds lockWait, const Shown& onShown, Landing& landing);
  // Lands the other runs' rows; true once none of them waits.
  bool landOthersRows(const Paths& paths, std::chrono::milliseconds lockWait);
  // Lands this process's rows; true when they landed.
  bool landThisProcessRows(const Paths& paths, std::chrono::milliseconds lockWait);
  // After some of this process's writes landed: the state that tells what its file now holds.
  void afterLanding();
  // Writes this process's waiting file anew with what waits, unless it holds exactly that already.
  void keep(const std::filesystem::path& waitingFile, std::chrono::milliseconds lockWait);
  bool thisProcessWaits() const;
  bool fileThere() const { return state_ != State::none && state_ != State::unsaved; }
  void checkInvariant() const;

  State state_ = State::none;
  // This process's rows, oldest first, each without its line end.
  std::deque<std::string> rows_;
  // This process's values that wait, one at most per mode.
  WaitingValues values_;
  // Values added since the last landing of values, not tried yet: no mode has one here and in
  // values_.
  WaitingValues fresh_;
  // Lines of this process's waiting file, as an earlier process left it, that are neither a row
  // nor a value line: kept in it, never landed.
  std::vector<std::string> unread_;
  // This process's waiting file could not be read at start-up (an earlier process with this number
  // left it too large, or another program held it): it is never written over, so what waits here
  // waits in memory only.
  bool ownFileUnreadable_ = false;
  // Waiting files of processes now gone, oldest first.
  std::vector<std::filesystem::path> others_;
  // The modes for which a gone run's value waited when their files were last read.
  std::array<bool, kModeCount> othersWait_{};
};
