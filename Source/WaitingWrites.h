// Rows that wait for the history: history rows the plug-in could not append yet (another program
// holds the history, the disk is full), kept on the disk in this process's waiting file, and the
// waiting files of earlier runs, each row landed in the history once.
//
// The states, by what is on the disk beside the history (this process's waiting file, named by
// waitingFileName):
//
//   state              rows wait   this process's waiting file
//   none               no          absent
//   landedFileLeft     no          there, but every row in it is in the history (removing it failed)
//   unsaved            yes         absent
//   outdated           yes         there, holding other rows than those that wait (older ones)
//   saved              yes         there, holding exactly the rows that wait
//   recovered          yes         there, holding exactly the rows that wait, read back from it at
//                                  start-up: an earlier load may have landed some before it ended
//   recoveredOutdated  yes         there, holding the recovered rows; newer ones wait beside them
//
// Rows wait in the states from `unsaved` on, and only there; at most kMaxWaitingRows wait. The
// waiting files of runs now gone (`others`) are landed before this process's rows, oldest first.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileStore.h"

// Rows kept while the history cannot be appended to: hundreds of sessions' peaks, in a few hundred
// kilobytes.
inline constexpr std::size_t kMaxWaitingRows = 4000;

class WaitingWrites {
 public:
  enum class State { none, landedFileLeft, unsaved, outdated, saved, recovered, recoveredOutdated };

  // Finds, in the data folder's `listing`, the rows that earlier runs left waiting: this
  // process's own file (an earlier load's, or an earlier process's that had its number) becomes
  // its rows, `recovered`; those of processes now gone land before them.
  void find(const filestore::FolderListing& listing);
  // A new row, without its line end, waits behind the others; the oldest row, when more than
  // kMaxWaitingRows would wait, is dropped and returned.
  std::optional<std::string> add(std::string row);
  // Whether any row waits, this process's or another run's.
  bool any() const { return !rows_.empty() || !others_.empty(); }
  // Lands every row that waits in the history below `hostDataPath`, oldest first: other runs'
  // waiting files, then this process's rows in one append; true once none waits. On a failure
  // this process's rows are kept in its waiting file.
  bool land(const std::filesystem::path& hostDataPath, std::chrono::milliseconds lockWait);

  State state() const { return state_; }
  const std::deque<std::string>& rows() const { return rows_; }

 private:
  // Lands the other runs' waiting files; true once none is left to land.
  bool landOthers(const std::filesystem::path& history, std::chrono::milliseconds lockWait);
  // Lands this process's rows; true once they are in the history.
  bool landOwn(const std::filesystem::path& history, std::chrono::milliseconds lockWait);
  // Writes this process's waiting file anew with the rows that wait, unless it holds them already.
  void keep(const std::filesystem::path& waitingFile, std::chrono::milliseconds lockWait);
  bool fileThere() const { return state_ != State::none && state_ != State::unsaved; }
  void checkInvariant() const;

  State state_ = State::none;
  // This process's rows, oldest first, each without its line end.
  std::deque<std::string> rows_;
  // Waiting files of processes now gone, oldest first.
  std::vector<std::filesystem::path> others_;
};
