// The file store: how HighWater reads, replaces and appends to its files, portably, over the
// platform's calls (Platform.h). Every file HighWater writes is whole or absent and on the disk
// before the call reports success; nothing here waits on a file that is not a regular file, and no
// failure is thrown: each operation answers with what happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileNames.h"

namespace filestore {

// How long a write waits out another program that holds its file for a moment (a scanner, an
// indexer, a reader, refused on Windows as a sharing violation or access denied; on both, another
// HighWater writer taking its turn at the folder) before it counts as failed. During play the
// game's thread is held only briefly; the last chance before unloading waits longer.
inline constexpr std::chrono::milliseconds kBriefWait{50};
inline constexpr std::chrono::milliseconds kLastChanceWait{1000};

enum class ReadOutcome { read, missing, unreadable };

// Why the last file call that failed on this thread failed, in the system's words ("Permission
// denied", "Read-only file system"); empty when the system did not say.
std::string lastFailure();

// Reads a regular file from its start, handing each piece in turn to `consume`, which returns
// false once it has seen enough. A path that does not exist is `missing`; one that exists but
// cannot be opened or read, or is no regular file (a folder, a FIFO, a device), is `unreadable`.
// On Windows the file stays open to others for reading, writing and replacing meanwhile. A brief
// lock on the open is waited out up to `lockWait`.
ReadOutcome readPieces(const std::filesystem::path& path, const std::function<bool(std::string_view)>& consume,
                       std::chrono::milliseconds lockWait = std::chrono::milliseconds(0));
// The same, each piece read straight onto the end of `text`, whose room is made once for the
// whole file; `enough` is told how many bytes the piece added. What was read stays in `text`.
ReadOutcome readOnto(const std::filesystem::path& path, std::string& text,
                     const std::function<bool(std::size_t added)>& enough);

// A file's next content, written to a temporary file of this process beside it, stamped with the
// time it was written (clockNow), flushed to the disk, and put in the file's place in one step,
// after which the folder entry is flushed too.
// Until `commit` succeeds the old content stays; the temporary file never outlives the object.
class Replacement {
 public:
  // `replace`: any earlier file makes way, unless this process may not write it.
  // `createOnly`: nothing is put in place when another writer made the file in the meantime.
  enum class Placement { replace, createOnly };

  // Opens the temporary file.
  Replacement(const std::filesystem::path& path, Placement placement);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  bool isOpen() const { return descriptor_ >= 0; }
  // Writes `bytes` and puts them in place; false when any step failed.
  bool commit(std::string_view bytes, std::chrono::milliseconds lockWait = kBriefWait);

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  Placement placement_;
  int descriptor_ = -1;
  bool ownsTemporary_ = false;
};

// A Replacement opened and committed at once.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 std::chrono::milliseconds lockWait = kBriefWait);

// Appends `lines`, text whose lines each end in CR LF, all of them flushed, or nothing: when a
// write or the flush fails, the file is cut back to its earlier length, and a file that was empty
// before is removed. They start a line of their own: when the file ends inside a line (a row torn
// by a power cut, a last line saved without its line end), its line end comes first, and
// nothing already in the file is cut away. They are written in the file's encoding: UTF-16 when
// it begins with a UTF-16 byte-order mark (a spreadsheet's "Unicode text"), else as given. Each
// append lands at the end in one step, so appends from several processes never mix. A file that
// is absent or empty starts with `start` (a header line), in the same step.
bool appendLines(const std::filesystem::path& path, std::string_view lines,
                 std::chrono::milliseconds lockWait = kBriefWait, std::string_view start = {});

// What to append to a file, decided from its whole content in the writer's turn: the file is cut
// back to its first `keep` bytes (no cut when it has no more), then `lines` are appended as
// appendLines appends them. Nothing is written when both leave the file as it is.
struct AppendPlan {
  std::size_t keep = 0;
  std::string lines;
};
using AppendPlanner = std::function<AppendPlan(std::string_view content)>;
bool appendPlanned(const std::filesystem::path& path, const AppendPlanner& plan,
                   std::chrono::milliseconds lockWait = kBriefWait, std::string_view start = {});

// The writers' turn at a data folder, held for as long as the object lives: the same turn appends
// to the folder's files take, so that a writer may read a file, decide, and replace it while no
// other HighWater writer does the same. It is the folder's, not a file's: a file put in another's
// place, a file no one may write and a program that holds one take nothing from it.
class Turn {
 public:
  enum class Outcome {
    taken,
    refused,   // another writer held it for longer than the wait
    unopened,  // the folder cannot be looked at (removed, a right refused): no turn can be taken there
  };

  Turn(const std::filesystem::path& folder, std::chrono::milliseconds lockWait);
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn();

  Outcome outcome() const { return outcome_; }

 private:
  std::intptr_t turn_;
  Outcome outcome_ = Outcome::unopened;
};

// Removes a file; false when it is still there.
bool removeFile(const std::filesystem::path& path);

// Marks a data folder as in use by this process for as long as the object lives: the in-use mark,
// which every loaded plug-in holds and `inUseByAnother` sees, and this process's own, by which
// others tell that it still runs (leftBehind). The system gives both back when the process ends,
// however it ends, so a crash leaves nothing behind; nothing in the folder is held open by them,
// so no program that reads, writes, replaces or holds a file there alone is refused because of
// them.
class InUseMark {
 public:
  explicit InUseMark(const std::filesystem::path& folder);
  InUseMark(const InUseMark&) = delete;
  InUseMark& operator=(const InUseMark&) = delete;
  ~InUseMark();

 private:
  std::intptr_t inUse_;
  std::intptr_t own_;
};

// Whether a process holds an InUseMark on the folder (this one included): tried without waiting.
bool inUseByAnother(const std::filesystem::path& folder);

enum class FolderState { created, existing, absent, unknown };

// Makes one folder level and, when it made it, flushes the folder that holds it, so that what is
// later flushed inside survives a power cut too. When that fails, tells whether a folder is
// there: `absent` when there is none (or a file in its place), `unknown` when looking failed.
FolderState makeFolder(const std::filesystem::path& folder);

// The names in a folder, listed once at start-up for the two uses below; none when it cannot be
// listed.
struct FolderListing {
  std::filesystem::path folder;
  std::vector<std::string> names;
};
FolderListing listFolder(const std::filesystem::path& folder);

// A file that a process wrote under its own number, as the name carries it, and when it was last
// written.
struct ProcessFile {
  std::filesystem::path path;
  unsigned long writer = 0;
  int64_t written = 0;
};
// Of a folder's files, the regular ones whose names `writerOf` reads a writer from, oldest first
// (by when they were last written, then by name): the one order in which every reader takes them.
std::vector<ProcessFile> processFiles(const FolderListing& listing,
                                      const std::function<std::optional<unsigned long>(std::string_view)>& writerOf);
// Whether no running process but this one can still be writing `file`, of the data folder
// `folder`: this process's own, and those of writers now gone (a crash, a kill, a power cut). A
// writer runs while it holds its mark (InUseMark); one that holds none (a run of an earlier
// version, a host that unloaded the plug-in), while the process that has its number now was
// already running when the file was last written.
// A number alone, which the system hands on to later processes, never keeps a file.
bool leftBehind(const std::filesystem::path& folder, const ProcessFile& file);

// This process's number, as names of files it writes carry it.
unsigned long currentProcess();

// The system's clock now, on the scale of lastWritten.
int64_t clockNow();
// When a regular file was last written: every Replacement stamps it with clockNow as it commits,
// so that it orders against the times of waiting values. None for no regular file, or when it
// cannot be looked at.
std::optional<int64_t> lastWritten(const std::filesystem::path& path);

// Removes, of a folder's files, the temporary files that writers now gone (a crash, a power cut)
// left beside a file whose name `isOurs` accepts. Those of a writer still running stay.
void removeStaleTemporaries(const FolderListing& listing, const std::function<bool(std::string_view)>& isOurs);

}  // namespace filestore
