// The file store's platform calls on POSIX systems (Linux): system calls retried when a signal
// interrupts them, locks through fcntl and flock, processes as /proc shows them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "FileStore.h"
#include "Platform.h"

namespace fs = std::filesystem;

namespace filestore {
namespace {

// Calls `call` again for as long as a signal interrupts it. Not for close(2): the descriptor is
// gone either way.
template <typename Call>
auto retryingOnSignal(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

int openRetrying(const fs::path& path, int flags) {
  return retryingOnSignal([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
}

int openFolder(const fs::path& folder) { return openRetrying(folder, O_RDONLY | O_DIRECTORY); }

// One byte at `offset`, for the locks of open file descriptions.
struct flock byteAt(short type, unsigned long offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  return lock;
}

int64_t nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// What the system tells of a process: whether it has ended (a zombie, not yet waited for) and when
// it started, on the scale of a file's time of writing; none when it cannot be told.
struct ProcessStat {
  bool ended = false;
  int64_t started = 0;
};

// /proc/<process>/stat gives the start as field 22, in clock ticks since the system started, after
// the program's name in parentheses (which may hold anything) and the state.
std::optional<ProcessStat> processStat(unsigned long process) {
  const int descriptor = openRetrying("/proc/" + std::to_string(process) + "/stat", O_RDONLY);
  if (descriptor < 0) return std::nullopt;
  char buffer[1024];
  const ssize_t got = retryingOnSignal([&] { return ::read(descriptor, buffer, sizeof buffer - 1); });
  ::close(descriptor);
  if (got <= 0) return std::nullopt;
  const std::string_view stat(buffer, static_cast<std::size_t>(got));
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(stat.substr(nameEnd + 1))};
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return ProcessStat{true, 0};
  std::string skipped;
  for (int field = 4; field < 22; ++field) fields >> skipped;
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  timespec now{}, sinceStart{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceStart) != 0)
    return std::nullopt;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) return std::nullopt;
  const auto perSecond = static_cast<unsigned long long>(ticksPerSecond);
  const int64_t systemStart = nanoseconds(now) - nanoseconds(sinceStart);
  return ProcessStat{false, systemStart + static_cast<int64_t>(ticks / perSecond) * 1'000'000'000 +
                                static_cast<int64_t>(ticks % perSecond * 1'000'000'000 / perSecond)};
}

}  // namespace

namespace platform {

std::string lastFailure() { return errno == 0 ? std::string() : std::generic_category().message(errno); }

bool failedForAMoment() { return errno == EAGAIN || errno == EACCES || errno == EINTR; }

void pauseAMoment() {
  const int saved = errno;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  errno = saved;
}

int openForReading(const fs::path& path, bool& missing) {
  const int descriptor = openRetrying(path, O_RDONLY | O_NONBLOCK);
  missing = descriptor < 0 && errno == ENOENT;
  return descriptor;
}

int openForAppending(const fs::path& path, std::chrono::milliseconds /*lockWait: POSIX opens wait for no one*/) {
  return openRetrying(path, O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK);
}

int openTemporary(const fs::path& path) { return openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW); }

bool closeFile(int descriptor) { return ::close(descriptor) == 0; }

int64_t regularFileSize(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return status.st_size;
}

int64_t readSome(int descriptor, char* buffer, std::size_t size) {
  return retryingOnSignal([&] { return ::read(descriptor, buffer, size); });
}

int64_t readAt(int descriptor, int64_t offset, char* buffer, std::size_t size) {
  return retryingOnSignal([&] { return ::pread(descriptor, buffer, size, static_cast<off_t>(offset)); });
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = retryingOnSignal([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool flushToDisk(int descriptor) {
  return retryingOnSignal([&] { return ::fsync(descriptor); }) == 0;
}

bool cutBack(int descriptor, const fs::path& /*path*/, int64_t length, std::chrono::milliseconds /*lockWait*/) {
  return retryingOnSignal([&] { return ::ftruncate(descriptor, static_cast<off_t>(length)); }) == 0 &&
         flushToDisk(descriptor);
}

bool removeFile(const fs::path& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool createFolder(const fs::path& folder) { return ::mkdir(folder.c_str(), 0777) == 0; }

PathKind kindAt(const fs::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode) ? PathKind::folder : PathKind::otherThanAFolder;
  return errno == ENOENT || errno == ENOTDIR ? PathKind::nothing : PathKind::unknown;
}

bool renameInto(const fs::path& from, const fs::path& to, bool replace, std::chrono::milliseconds /*lockWait*/) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link is made only where nothing is.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  removeFile(from);
  return true;
}

bool flushFolder(const fs::path& folder) {
  const int descriptor = openRetrying(folder, O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  const bool flushed = flushToDisk(descriptor);
  return closeFile(descriptor) && flushed;
}

bool mayReplace(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT; }

std::optional<std::vector<std::string>> listFolder(const fs::path& folder) {
  // Listed again from the start when a signal interrupts the listing.
  for (;;) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(entries);
    if (error == 0) return names;
    if (error != EINTR) return std::nullopt;
  }
}

std::optional<int64_t> regularFileWritten(const fs::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

int64_t clockNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool setWritten(int descriptor, int64_t when) {
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)}};
  return ::futimens(descriptor, times) == 0;
}

unsigned long currentProcess() { return static_cast<unsigned long>(::getpid()); }

bool localTime(std::time_t when, std::tm& local) { return ::localtime_r(&when, &local) != nullptr; }

Hold holdMark(const fs::path& folder, unsigned long mark) {
  const int descriptor = openFolder(folder);
  if (descriptor < 0) return kNoHold;
  struct flock lock = byteAt(F_RDLCK, mark);
  if (retryingOnSignal([&] { return ::fcntl(descriptor, F_OFD_SETLK, &lock); }) != 0) {
    ::close(descriptor);
    return kNoHold;
  }
  return descriptor;
}

// Let go of before the descriptor closes, so that a close that fails leaves no mark behind.
void dropMark(Hold mark) {
  struct flock lock = byteAt(F_UNLCK, 0);
  lock.l_len = 0;
  ::fcntl(static_cast<int>(mark), F_OFD_SETLK, &lock);
  ::close(static_cast<int>(mark));
}

bool markHeld(const fs::path& folder, unsigned long mark) {
  const int descriptor = openFolder(folder);
  if (descriptor < 0) return false;
  // Asks whether a write lock on the byte could be taken: any read lock in its way is held.
  struct flock lock = byteAt(F_WRLCK, mark);
  const bool told = retryingOnSignal([&] { return ::fcntl(descriptor, F_OFD_GETLK, &lock); }) == 0;
  ::close(descriptor);
  return told && lock.l_type != F_UNLCK;
}

bool processRanAt(unsigned long process, int64_t when) {
  // 0 and negative numbers would name process groups, not a process.
  if (process == 0 || process > static_cast<unsigned long>(INT32_MAX)) return false;
  if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) return false;
  const std::optional<ProcessStat> stat = processStat(process);
  return !stat || (!stat->ended && stat->started <= when);
}

Hold takeTurn(const fs::path& folder, std::chrono::milliseconds lockWait) {
  const int descriptor = openFolder(folder);
  if (descriptor < 0) {
    // A folder that cannot be opened is no other writer's turn.
    if (failedForAMoment()) errno = EIO;
    return kNoHold;
  }
  if (waitingOutLocks(lockWait, [&] { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; })) return descriptor;
  const int refused = errno;
  ::close(descriptor);
  errno = refused;
  return kNoHold;
}

// Given back before the descriptor closes, so that a close that fails leaves no turn behind.
void endTurn(Hold turn) {
  ::flock(static_cast<int>(turn), LOCK_UN);
  ::close(static_cast<int>(turn));
}

}  // namespace platform
}  // namespace filestore
