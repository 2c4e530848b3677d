// The platform's file calls, each with one contract: all that the file store asks of a system.
// One body per platform implements them, PlatformPosix.cpp and PlatformWindows.cpp, and CMake
// compiles the one for the target; nothing else in the store knows a system call.
//
// A descriptor is a C runtime descriptor on both platforms, opened in binary mode, so that file
// bytes are the same everywhere; -1 stands for none. No call throws, and none waits on a file that
// is not a regular file.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filestore {

// What is at a path: `unknown` when it cannot be looked at.
enum class PathKind { folder, otherThanAFolder, nothing, unknown };

namespace platform {

// Why the last call that failed on this thread failed, in the system's words; empty when the
// system did not say.
std::string lastFailure();
// Whether the last call failed only because another program holds the file for a moment (Windows:
// a sharing violation, access denied, a locked range; POSIX: a lock held by another HighWater
// writer, or a signal): worth trying again.
bool failedForAMoment();

// Lets a moment (2 ms) pass before a call is tried again. On Windows a system call: the C++
// library's sleep would, in a module built with MinGW, take a thread-local slot that the module
// never gives back, however often a host loads it.
void pauseAMoment();

// Tries `attempt` again while it fails for a moment, until `wait` has passed.
template <typename Attempt>
bool waitingOutLocks(std::chrono::milliseconds wait, Attempt attempt) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!attempt()) {
    if (!failedForAMoment() || std::chrono::steady_clock::now() >= deadline) return false;
    pauseAMoment();
  }
  return true;
}

// Opens a file to read it, without waiting: a FIFO with no writer opens at once (and is then
// refused as no regular file). Others may go on reading, writing and replacing it meanwhile.
// `missing` tells a path that does not exist from one that cannot be opened.
int openForReading(const std::filesystem::path& path, bool& missing);
// Opens a file to append to it, made when absent, readable too so that its end can be looked at.
// Every write lands at the end of the file in one step, and no program that reads the file or
// holds it open is refused because of it. A brief lock is waited out up to `lockWait`.
int openForAppending(const std::filesystem::path& path, std::chrono::milliseconds lockWait);
// Makes a temporary file of this process, empty, to write; on POSIX it never follows a link
// someone put in its place.
int openTemporary(const std::filesystem::path& path);
bool closeFile(int descriptor);

// The file's length when it is a regular file; -1 for anything else, or when it cannot be told.
int64_t regularFileSize(int descriptor);
// Reads on from the descriptor's position: the number of bytes read, 0 at the end, -1 on an error.
int64_t readSome(int descriptor, char* buffer, std::size_t size);
// Reads from `offset` on, leaving the position alone: as readSome.
int64_t readAt(int descriptor, int64_t offset, char* buffer, std::size_t size);
// Writes all of `bytes`, or fails.
bool writeAll(int descriptor, std::string_view bytes);
// Until this returns true, what was written may still be lost to a power cut.
bool flushToDisk(int descriptor);
// Cuts the file back to `length` and flushes the cut; the descriptor is an appending one.
bool cutBack(int descriptor, const std::filesystem::path& path, int64_t length, std::chrono::milliseconds lockWait);

// Removes a file; false when it is still there (true when it never was).
bool removeFile(const std::filesystem::path& path);

// Makes one folder level; false when none was made, one already there included.
bool createFolder(const std::filesystem::path& folder);
// What is at a path, links followed.
PathKind kindAt(const std::filesystem::path& path);

// Puts `from` in the place of `to` in one step; with `replace` false, only where `to` does not
// exist. A brief lock on `to` is waited out up to `lockWait`.
bool renameInto(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                std::chrono::milliseconds lockWait);
// Makes a folder's entries durable, the one just renamed or made in it included.
bool flushFolder(const std::filesystem::path& folder);
// Whether this process may write the file in place (true when it does not exist): a file it may
// not write keeps its content, as it would if opening it had failed.
bool mayReplace(const std::filesystem::path& path);

// The names in a folder, "." and ".." left out; none when it cannot be listed.
std::optional<std::vector<std::string>> listFolder(const std::filesystem::path& folder);
// When a regular file was last written, on a scale that orders files; none for a path that is
// no regular file (a link included) or cannot be looked at.
std::optional<int64_t> regularFileWritten(const std::filesystem::path& path);
// The system's clock now, as finely as it goes, on regularFileWritten's scale: when a waiting value
// was set, compared with when its value file was last written.
int64_t clockNow();
// Sets when the open file was last written to `when` (clockNow's scale): a file system stamps a
// write with a coarser clock, which could not tell it from a value set a moment before.
bool setWritten(int descriptor, int64_t when);
// This process's number, as names of files it writes carry it.
unsigned long currentProcess();
// The calendar fields of `when` in local time; false when it has none.
bool localTime(std::time_t when, std::tm& local);
// What this process holds of the system's for a data folder, which the system gives back when the
// process ends, however it ends: a descriptor of the folder on POSIX, a handle of a named object
// on Windows; kNoHold for none. Nothing in the folder is held open by it, so no program that
// reads, writes, replaces or holds a file there alone is refused because of it.
using Hold = std::intptr_t;
inline constexpr Hold kNoHold = -1;

// The marks a loaded plug-in holds on its data folder from its load to its unload, each under a
// number: 0, the in-use mark, which every loaded plug-in holds; a process's number, that
// process's own. POSIX: a read lock of the folder's open file description on the byte at that
// number (not dropped when the process closes another descriptor of the folder); Windows: a
// named object of the folder's identity (its volume and file index) and the number.
Hold holdMark(const std::filesystem::path& folder, unsigned long mark);
void dropMark(Hold mark);
// Whether any process holds the mark, this one included; false when that cannot be told.
bool markHeld(const std::filesystem::path& folder, unsigned long mark);
// Whether the process that has that number now was already running at `when` (on the scale of
// regularFileWritten): false when no process has it or it has ended; true when the system does
// not tell, or may not be asked.
bool processRanAt(unsigned long process, int64_t when);

// The writers' turn at a data folder, waited for up to `lockWait` (POSIX: an exclusive flock of
// the folder, which does not meet its marks' locks; Windows: a named mutex of the folder's
// identity, one that its owner's end left behind counting as free), held until endTurn or the
// process's end. No file in the folder is opened for it, so no file's mode, no program that holds
// a file and no file put in another's place takes it away or refuses it. kNoHold when it was not
// taken: failedForAMoment() then tells another writer's turn, held past the wait, from a folder
// that cannot be looked at.
Hold takeTurn(const std::filesystem::path& folder, std::chrono::milliseconds lockWait);
void endTurn(Hold turn);

}  // namespace platform
}  // namespace filestore
