// The platform's file calls and what HighWater builds from them. Sections, in order:
//   Platform calls   each call in its POSIX and its Windows form, signals and brief locks waited out
//   Operations       reading, whole-file replacement, appending, folders, leftover temporaries
//   The in-use mark  the lock that tells highwater-history a loaded plug-in writes this folder
#include "FileStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "TextEncoding.h"

namespace fs = std::filesystem;

namespace filestore {
namespace {

// ---------------------------------------------------------------------------------------------
// Platform calls, each in its POSIX and its Windows form. Descriptors are C runtime descriptors
// on both, opened in binary mode: file bytes are the same everywhere.

// Another program holding the file for a moment refuses us (Windows: a sharing violation, access
// denied, a locked range; POSIX: a lock held by another HighWater writer). `attempt` is tried
// again until `wait` has passed.
template <typename Attempt>
bool waitingOutLocks(std::chrono::milliseconds wait, Attempt attempt) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!attempt()) {
#if defined(_WIN32)
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) return false;
#else
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
#endif
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

#if defined(_WIN32)
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// Where a call on a handle starts, for the calls that take an offset.
OVERLAPPED at(int64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// Locks or unlocks one byte of the file, without waiting; `flags` as LockFileEx takes them.
bool lockByte(int descriptor, int64_t offset, DWORD flags) {
  OVERLAPPED where = at(offset);
  return LockFileEx(handleOf(descriptor), flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

// Windows drops a lock only some time after its handle is closed; whoever comes next should
// not have to wait for that.
void unlockByte(int descriptor, int64_t offset) {
  OVERLAPPED where = at(offset);
  UnlockFileEx(handleOf(descriptor), 0, 1, 0, &where);
}

// A handle as a C runtime descriptor, which then owns it.
int descriptorOf(HANDLE file, int flags) {
  if (file == INVALID_HANDLE_VALUE) return -1;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  return descriptor;
}
#else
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
#endif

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

// Opening never waits: a FIFO with no writer at the other end opens at once and is then refused
// as no regular file. `missing` tells a path that does not exist from one that cannot be opened.
int openForReading(const fs::path& path, bool& missing) {
#if defined(_WIN32)
  const int descriptor = descriptorOf(
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_RDONLY);
  missing = descriptor < 0 && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
#else
  const int descriptor = openRetrying(path, O_RDONLY | O_NONBLOCK);
  missing = descriptor < 0 && errno == ENOENT;
#endif
  return descriptor;
}

// Opened for reading too, to see how the file ends. On Windows the handle may only append
// (FILE_APPEND_DATA without FILE_WRITE_DATA), so that every write lands at the end of the file
// in one step, as O_APPEND does on POSIX; and it shares everything, so that no program that
// reads the history, or holds it open meanwhile, is refused because of us.
int openForAppending(const fs::path& path, [[maybe_unused]] std::chrono::milliseconds lockWait) {
#if defined(_WIN32)
  HANDLE file = INVALID_HANDLE_VALUE;
  waitingOutLocks(lockWait, [&] {
    file = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  return descriptorOf(file, 0);
#else
  return openRetrying(path, O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK);
#endif
}

// A temporary file is this process's own, so on POSIX it never follows a link someone put in
// its place.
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
  return retryingOnSignal([&] { return ::read(descriptor, buffer, size); });
#endif
}

// HighWater's writers take turns at a file they append to: each holds an exclusive lock on one
// byte far past any end the file will reach, so that no reader or writer of its content is ever
// refused, from reading how the file ends until its lines are flushed, or cut away again. On
// Windows this also keeps two appends apart where the file system does not (Wine makes an
// append-only write a look at the size followed by a write there). The lock goes with the
// descriptor.
constexpr int64_t kTurnByte = int64_t{1} << 62;

bool takeTurn(int descriptor, std::chrono::milliseconds lockWait) {
#if defined(_WIN32)
  return waitingOutLocks(lockWait, [&] { return lockByte(descriptor, kTurnByte, LOCKFILE_EXCLUSIVE_LOCK); });
#else
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kTurnByte);
  lock.l_len = 1;
  return waitingOutLocks(lockWait, [&] { return ::fcntl(descriptor, F_SETLK, &lock) == 0; });
#endif
}

// On POSIX closing the descriptor drops the lock at once.
void endTurn([[maybe_unused]] int descriptor) {
#if defined(_WIN32)
  unlockByte(descriptor, kTurnByte);
#endif
}

// Reads up to `size` bytes from `offset` on, leaving the descriptor's position alone: the number
// read, 0 at the end of the file, -1 on an error.
int64_t readAt(int descriptor, int64_t offset, char* buffer, std::size_t size) {
#if defined(_WIN32)
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  if (ReadFile(handleOf(descriptor), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30)), &got, &where))
    return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
#else
  return retryingOnSignal([&] { return ::pread(descriptor, buffer, size, static_cast<off_t>(offset)); });
#endif
}

bool readByteAt(int descriptor, int64_t offset, char& byte) { return readAt(descriptor, offset, &byte, 1) == 1; }

// The first `size` bytes of the file; none when they cannot all be read.
std::optional<std::string> readFirst(int descriptor, int64_t size) {
  std::string content(static_cast<std::size_t>(size), '\0');
  for (std::size_t done = 0; done < content.size();) {
    const int64_t got = readAt(descriptor, static_cast<int64_t>(done), content.data() + done, content.size() - done);
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return content;
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
#if defined(_WIN32)
    const int wrote =
        _write(descriptor, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
#else
    const ssize_t wrote = retryingOnSignal([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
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
  return retryingOnSignal([&] { return ::fsync(descriptor); }) == 0;
#endif
}

bool closeFile(int descriptor) {
#if defined(_WIN32)
  return _close(descriptor) == 0;
#else
  return ::close(descriptor) == 0;
#endif
}

// Cuts the file back to `length` and flushes the cut. On Windows an append-only handle may not
// shorten its file, so the file is opened again for writing.
bool cutBack([[maybe_unused]] int descriptor, [[maybe_unused]] const fs::path& path, int64_t length,
             [[maybe_unused]] std::chrono::milliseconds lockWait) {
#if defined(_WIN32)
  HANDLE file = INVALID_HANDLE_VALUE;
  waitingOutLocks(lockWait, [&] {
    file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = length;
  const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) && FlushFileBuffers(file);
  CloseHandle(file);
  return cut;
#else
  return retryingOnSignal([&] { return ::ftruncate(descriptor, static_cast<off_t>(length)); }) == 0 &&
         flushToDisk(descriptor);
#endif
}

// Puts `from` in the place of `to` in one step; with `replace` false, only where `to` does not
// exist. On Windows the write-through flag also makes the folder entry durable before it returns.
bool renameInto(const fs::path& from, const fs::path& to, bool replace,
                [[maybe_unused]] std::chrono::milliseconds lockWait) {
#if defined(_WIN32)
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return waitingOutLocks(lockWait, [&] { return MoveFileExW(from.c_str(), to.c_str(), flags) != 0; });
#else
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link is made only where nothing is.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  removeFile(from);
  return true;
#endif
}

// The folder that holds `path`; a bare file name lives in the working folder.
fs::path folderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Makes the folder's entries durable, the one just renamed or made in it included.
bool flushFolder([[maybe_unused]] const fs::path& folder) {
#if defined(_WIN32)
  // NTFS journals every change to a folder's entries in order. The write-through rename commits
  // the journal up to itself, so a folder made before is durable once a file has been placed
  // in it; nothing is left to flush here.
  return true;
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

// The encoding of a file of `size` bytes, as its first bytes announce it; none when they cannot
// be read.
std::optional<TextEncoding> encodingAt(int descriptor, int64_t size) {
  if (size < 2) return TextEncoding::utf8;
  char start[2];
  if (!readByteAt(descriptor, 0, start[0]) || !readByteAt(descriptor, 1, start[1])) return std::nullopt;
  return encodingOf(std::string_view(start, 2));
}

// What goes before appended lines so that they start a line of their own, in the file's
// encoding: nothing when the file holds no text or ends in a line end, the rest of a CR LF
// otherwise (after the missing byte of a code unit torn in two); none when the end cannot be read.
std::optional<std::string> lineStartAfter(int descriptor, int64_t size, TextEncoding encoding) {
  const auto textSize = size - static_cast<int64_t>(markSize(encoding));
  if (textSize <= 0) return std::string();
  const auto unit = static_cast<int64_t>(codeUnitSize(encoding));
  if (textSize % unit != 0)
    return std::string(static_cast<std::size_t>(unit - textSize % unit), '\0') + encodeText("\r\n", encoding);
  char last[2] = {};
  for (int64_t i = 0; i < unit; ++i) {
    if (!readByteAt(descriptor, size - unit + i, last[i])) return std::nullopt;
  }
  const uint32_t lastUnit =
      unit == 1 ? static_cast<unsigned char>(last[0]) : codeUnitAt(std::string_view(last, 2), 0, encoding);
  if (lastUnit == '\n') return std::string();
  return encodeText(lastUnit == '\r' ? "\n" : "\r\n", encoding);
}

}  // namespace

bool removeFile(const fs::path& path) {
#if defined(_WIN32)
  // The system's own call: the C++ library's remove opens and closes a handle of its own, and ends
  // the process should that close ever fail.
  return DeleteFileW(path.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
#else
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
#endif
}

unsigned long currentProcess() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

std::string lastFailure() {
#if defined(_WIN32)
  // The C runtime's calls set errno, the system's own calls the last error; the later of the two
  // is not known, so the system's, when there is one.
  if (const DWORD error = GetLastError(); error != 0) return std::system_category().message(static_cast<int>(error));
#endif
  return errno == 0 ? std::string() : std::generic_category().message(errno);
}

ReadOutcome readPieces(const fs::path& path, const std::function<bool(std::string_view)>& consume) {
  bool missing = false;
  const int descriptor = openForReading(path, missing);
  if (descriptor < 0) return missing ? ReadOutcome::missing : ReadOutcome::unreadable;
  const int64_t size = regularFileSize(descriptor);
  if (size < 0) {
    closeFile(descriptor);
    return ReadOutcome::unreadable;
  }
  char buffer[65536];
  int64_t got;
  int64_t total = 0;
  while ((got = readSome(descriptor, buffer, sizeof buffer)) > 0) {
    total += got;
    // Once the length the file had is read, the read that would find its end is spared.
    if (!consume(std::string_view(buffer, static_cast<std::size_t>(got))) || (size > 0 && total >= size)) break;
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
  if (ownsTemporary_) removeFile(temporary_);
}

bool Replacement::commit(std::string_view bytes, std::chrono::milliseconds lockWait) {
  bool whole = writeAll(descriptor_, bytes) && flushToDisk(descriptor_);
  whole = closeFile(descriptor_) && whole;
  descriptor_ = -1;
  if (!(whole && renameInto(temporary_, path_, placement_ == Placement::replace, lockWait))) return false;
  ownsTemporary_ = false;
  return flushFolder(folderOf(path_));
}

bool replaceFile(const fs::path& path, std::string_view bytes, std::chrono::milliseconds lockWait) {
  Replacement replacement(path, Replacement::Placement::replace);
  return replacement.isOpen() && replacement.commit(bytes, lockWait);
}

namespace {

// Appends `lines` to a file of `before` bytes, in the writer's turn: all of them flushed, or the
// file cut back to `before` (removed when it was empty).
bool appendInTurn(int descriptor, const fs::path& path, int64_t before, std::string_view lines,
                  std::chrono::milliseconds lockWait) {
  // A file a spreadsheet saved as UTF-16 gets its lines in UTF-16 too.
  const std::optional<TextEncoding> encoding = encodingAt(descriptor, before);
  const std::optional<std::string> lineStart =
      encoding ? lineStartAfter(descriptor, before, *encoding) : std::optional<std::string>();
  if (!lineStart) return false;
  // One write, so that the line start and the lines land together.
  std::string bytes = *lineStart + encodeText(lines, *encoding);
  // Once flushed, the lines are on the disk: a failing close cannot take them back.
  const bool appended = writeAll(descriptor, bytes) && flushToDisk(descriptor);
  if (!appended && before > 0) cutBack(descriptor, path, before, lockWait);
  // Start-up makes an absent history afresh, with its header; an empty one it would keep.
  if (!appended && before == 0) removeFile(path);
  return appended;
}

// Opens the file to append and takes this writer's turn at it; the file's length, read in the
// turn so that no other writer's lines come between the look at the end and the lines, nor are
// cut away with them; -1 when the turn was not taken.
int64_t lengthInTurn(int descriptor, std::chrono::milliseconds lockWait) {
  return takeTurn(descriptor, lockWait) ? regularFileSize(descriptor) : -1;
}

}  // namespace

bool appendLines(const fs::path& path, std::string_view lines, std::chrono::milliseconds lockWait) {
  const int descriptor = openForAppending(path, lockWait);
  if (descriptor < 0) return false;
  const int64_t before = lengthInTurn(descriptor, lockWait);
  const bool appended = before >= 0 && appendInTurn(descriptor, path, before, lines, lockWait);
  endTurn(descriptor);
  closeFile(descriptor);
  return appended;
}

bool appendPlanned(const fs::path& path, const AppendPlanner& plan, std::chrono::milliseconds lockWait) {
  const int descriptor = openForAppending(path, lockWait);
  if (descriptor < 0) return false;
  const int64_t size = lengthInTurn(descriptor, lockWait);
  const std::optional<std::string> content = size >= 0 ? readFirst(descriptor, size) : std::nullopt;
  bool appended = false;
  if (content) {
    const AppendPlan planned = plan(*content);
    const auto keep = static_cast<int64_t>(std::min<std::size_t>(planned.keep, content->size()));
    const bool cut = keep == size || cutBack(descriptor, path, keep, lockWait);
    appended = cut && (planned.lines.empty() || appendInTurn(descriptor, path, keep, planned.lines, lockWait));
  }
  endTurn(descriptor);
  closeFile(descriptor);
  return appended;
}

FolderState makeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::create_directory(folder, error)) {
    // Without this, a power cut could take the new folder, and every file flushed in it, away.
    flushFolder(folderOf(folder));
    return FolderState::created;
  }
  // A folder already there makes no error; anything else in its place does.
  if (!error) return FolderState::existing;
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

std::optional<TemporaryName> temporaryName(std::string_view fileName) {
  if (!fileName.ends_with(kTemporarySuffix)) return std::nullopt;
  const std::string_view stem = fileName.substr(0, fileName.size() - kTemporarySuffix.size());
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  TemporaryName name{stem.substr(0, dot)};
  const std::string_view digits = stem.substr(dot + 1);
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), name.writer);
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return name;
}

std::vector<fs::directory_entry> folderEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> listed;
  std::error_code error;
  do {
    listed.clear();
    error.clear();
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) listed.push_back(*entries);
  } while (error == std::errc::interrupted);
  if (error) listed.clear();
  return listed;
}

std::vector<fs::path> leftoverFiles(const std::vector<fs::directory_entry>& entries,
                                    const std::function<std::optional<unsigned long>(std::string_view)>& writerOf) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  const unsigned long self = currentProcess();
  for (const fs::directory_entry& entry : entries) {
    const std::optional<unsigned long> writer = writerOf(entry.path().filename().string());
    if (!writer || (*writer != self && processIsRunning(*writer))) continue;
    std::error_code ignored;
    if (entry.symlink_status(ignored).type() != fs::file_type::regular) continue;
    found.emplace_back(entry.last_write_time(ignored), entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> paths;
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

void removeStaleTemporaries(const std::vector<fs::directory_entry>& entries,
                            const std::function<bool(std::string_view)>& isOurs) {
  const unsigned long self = currentProcess();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    const std::optional<TemporaryName> temporary = temporaryName(name);
    if (!temporary || !isOurs(temporary->file)) continue;
    // This process writes nothing while it starts, so a file under its own number is a leftover
    // of an earlier process that had the same number.
    if (temporary->writer != self && processIsRunning(temporary->writer)) continue;
    std::error_code ignored;
    if (entry.symlink_status(ignored).type() != fs::file_type::regular) continue;
    removeFile(entry.path());
  }
}

// ---------------------------------------------------------------------------------------------
// The in-use mark

namespace {

#if defined(_WIN32)
constexpr int64_t kInUseByte = kTurnByte + 1;
#endif

// Takes the mark, shared or alone, without waiting.
bool markInUse(int descriptor, bool shared) {
#if defined(_WIN32)
  return lockByte(descriptor, kInUseByte, shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
#else
  // flock, not fcntl: a process's fcntl locks on a file go whenever it closes any descriptor of
  // it, as every append does.
  return retryingOnSignal([&] { return ::flock(descriptor, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB); }) == 0;
#endif
}

}  // namespace

InUseMark::InUseMark(const fs::path& path) {
  bool missing = false;
  descriptor_ = openForReading(path, missing);
  if (descriptor_ >= 0 && !markInUse(descriptor_, true)) {
    closeFile(descriptor_);
    descriptor_ = -1;
  }
}

InUseMark::~InUseMark() {
  if (descriptor_ >= 0) closeFile(descriptor_);
}

bool inUseByAnother(const fs::path& path) {
  bool missing = false;
  const int descriptor = openForReading(path, missing);
  if (descriptor < 0) return false;
  const bool alone = markInUse(descriptor, false);
#if defined(_WIN32)
  if (alone) unlockByte(descriptor, kInUseByte);
#endif
  closeFile(descriptor);
  return !alone;
}

}  // namespace filestore
