#include "FileStore.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace filestore {
namespace {

// ---------------------------------------------------------------------------------------------
// Platform calls, each in its POSIX and its Windows form. Descriptors are C runtime descriptors
// on both, opened in binary mode: file bytes are the same everywhere.

unsigned long currentProcess() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

bool processIsRunning(unsigned long process) {
#if defined(_WIN32)
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
  CloseHandle(handle);
  return running;
#else
  // 0 and negative numbers would name process groups, not a process.
  if (process == 0 || process > static_cast<unsigned long>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
#endif
}

#if !defined(_WIN32)
// open(2), tried again when a signal interrupts it.
int openRetrying(const fs::path& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
#endif

// Opening never waits: a FIFO with no writer at the other end opens at once and is then refused
// as no regular file.
int openForReading(const fs::path& path) {
#if defined(_WIN32)
  return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  return openRetrying(path, O_RDONLY | O_NONBLOCK);
#endif
}

int openForAppending(const fs::path& path) {
#if defined(_WIN32)
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  return openRetrying(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
#endif
}

// A temporary file is this process's own, so it never follows a link someone put in its place.
int openTemporary(const fs::path& path) {
#if defined(_WIN32)
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  return openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
#endif
}

// The file's length when it is a regular file; -1 for anything else, or when it cannot be told.
int64_t regularFileSize(int descriptor) {
#if defined(_WIN32)
  struct _stat64 status;
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
  return status.st_size;
}

// The number of bytes read, 0 at the end of the file, -1 on an error.
int64_t readSome(int descriptor, char* buffer, std::size_t size) {
#if defined(_WIN32)
  return _read(descriptor, buffer, static_cast<unsigned>(size));
#else
  ssize_t got;
  do {
    got = ::read(descriptor, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
#endif
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
#if defined(_WIN32)
    const int wrote =
        _write(descriptor, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
#else
    const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
#endif
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Until this returns true, what was written may still be lost to a power cut.
bool flushToDisk(int descriptor) {
#if defined(_WIN32)
  return _commit(descriptor) == 0;
#else
  int result;
  do {
    result = ::fsync(descriptor);
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

bool cutBack(int descriptor, int64_t length) {
#if defined(_WIN32)
  return _chsize_s(descriptor, length) == 0;
#else
  int result;
  do {
    result = ::ftruncate(descriptor, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

bool closeFile(int descriptor) {
#if defined(_WIN32)
  return _close(descriptor) == 0;
#else
  // Not retried on EINTR: the descriptor is gone either way.
  return ::close(descriptor) == 0;
#endif
}

// Puts `from` in the place of `to` in one step; with `replace` false, only where `to` does not
// exist. On Windows the write-through flag also makes the folder entry durable before it returns.
bool renameInto(const fs::path& from, const fs::path& to, bool replace) {
#if defined(_WIN32)
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
#else
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link is made only where nothing is.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
#endif
}

// Makes the folder's entries durable, the one just renamed in included.
bool flushFolder([[maybe_unused]] const fs::path& folder) {
#if defined(_WIN32)
  return true;  // done by the write-through rename
#else
  const int descriptor = openRetrying(folder, O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  const bool flushed = flushToDisk(descriptor);
  return closeFile(descriptor) && flushed;
#endif
}

// A file this process may not write keeps its content, as it would if opening it had failed.
// On Windows the rename itself refuses a read-only file.
bool mayReplace([[maybe_unused]] const fs::path& path) {
#if defined(_WIN32)
  return true;
#else
  return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
#endif
}

// ---------------------------------------------------------------------------------------------
// Operations

constexpr std::string_view kTemporarySuffix = ".tmp";

// "<name>.<process>.tmp" beside the file: writers in different processes never share one, and
// within a process the host makes its calls one at a time.
fs::path temporaryPathFor(const fs::path& path) {
  fs::path temporary = path;
  temporary += ".";
  temporary += std::to_string(currentProcess());
  temporary += kTemporarySuffix;
  return temporary;
}

}  // namespace

ReadOutcome readPieces(const fs::path& path, const std::function<bool(std::string_view)>& consume) {
  const int descriptor = openForReading(path);
  if (descriptor < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable;
  if (regularFileSize(descriptor) < 0) {
    closeFile(descriptor);
    return ReadOutcome::unreadable;
  }
  char buffer[16384];
  int64_t got;
  while ((got = readSome(descriptor, buffer, sizeof buffer)) > 0) {
    if (!consume(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  closeFile(descriptor);
  return got < 0 ? ReadOutcome::unreadable : ReadOutcome::read;
}

Replacement::Replacement(const fs::path& path, Placement placement)
    : path_(path), temporary_(temporaryPathFor(path)), placement_(placement) {
  if (placement == Placement::replace && !mayReplace(path)) return;
  descriptor_ = openTemporary(temporary_);
  ownsTemporary_ = descriptor_ >= 0;
}

Replacement::~Replacement() {
  if (descriptor_ >= 0) closeFile(descriptor_);
  if (ownsTemporary_) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

bool Replacement::commit(std::string_view bytes) {
  bool whole = writeAll(descriptor_, bytes) && flushToDisk(descriptor_);
  whole = closeFile(descriptor_) && whole;
  descriptor_ = -1;
  if (!(whole && renameInto(temporary_, path_, placement_ == Placement::replace))) return false;
  ownsTemporary_ = false;
  return flushFolder(path_.parent_path());
}

bool replaceFile(const fs::path& path, std::string_view bytes) {
  Replacement replacement(path, Replacement::Placement::replace);
  return replacement.isOpen() && replacement.commit(bytes);
}

bool appendWhole(const fs::path& path, std::string_view bytes) {
  const int descriptor = openForAppending(path);
  if (descriptor < 0) return false;
  const int64_t before = regularFileSize(descriptor);
  if (before >= 0 && writeAll(descriptor, bytes) && flushToDisk(descriptor)) {
    // The row is on the disk: a failing close cannot take it back.
    closeFile(descriptor);
    return true;
  }
  if (before > 0) cutBack(descriptor, before);
  closeFile(descriptor);
  if (before == 0) {
    // Start-up makes an absent history afresh, with its header; an empty one it would keep.
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return false;
}

FolderState makeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::create_directory(folder, error)) return FolderState::created;
  switch (fs::status(folder, error).type()) {
    case fs::file_type::directory:
      return FolderState::existing;
    case fs::file_type::none:
    case fs::file_type::unknown:
      return FolderState::unknown;
    default:
      return FolderState::absent;
  }
}

void removeStaleTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isOurs) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  const unsigned long self = currentProcess();
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!name.ends_with(kTemporarySuffix)) continue;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - kTemporarySuffix.size());
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos || !isOurs(stem.substr(0, dot))) continue;
    unsigned long writer = 0;
    const std::string_view digits = stem.substr(dot + 1);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), writer);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) continue;
    // This process writes nothing while it starts, so a file under its own number is a leftover
    // of an earlier process that had the same number.
    if (writer != self && processIsRunning(writer)) continue;
    std::error_code ignored;
    if (entries->symlink_status(ignored).type() != fs::file_type::regular) continue;
    fs::remove(entries->path(), ignored);
  }
}

}  // namespace filestore
