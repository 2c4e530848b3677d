// The file store's platform calls on Windows: handles that share reading, writing and deleting,
// named objects of a folder's identity for its marks and its writers' turn, and brief locks of
// other programs waited out.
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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "ExtendedLengthPath.h"
#include "FileStore.h"
#include "Platform.h"
#include "SystemMessage.h"
#include "Utf8.h"

// Windows 10 1803 on; older headers do not have it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace fs = std::filesystem;

namespace filestore {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// Where a call on a handle starts, for the calls that take an offset.
OVERLAPPED at(int64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// The last call failed with access denied, and the file is read-only: Windows refuses every write
// and every rename onto it until someone clears the attribute, so nothing is gained by waiting.
// Said as what it is, which no wait takes for a brief lock.
void tellReadOnly(const fs::path& file) {
  if (GetLastError() != ERROR_ACCESS_DENIED) return;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  SetLastError(readOnly ? ERROR_FILE_READ_ONLY : ERROR_ACCESS_DENIED);
}

// A handle as a C runtime descriptor, which then owns it.
int descriptorOf(HANDLE file, int flags) {
  if (file == INVALID_HANDLE_VALUE) return -1;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  return descriptor;
}

// A time as one number, as files' times are compared.
int64_t fileTime(const FILETIME& time) {
  return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

std::wstring hexText(uint64_t value) {
  std::wstring text;
  do {
    text.insert(text.begin(), L"0123456789abcdef"[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

// The name of a named object of the folder's `what`, made from the folder's identity, the same
// whatever path leads to it; none when the folder cannot be looked at. Opened for its attributes
// only, so no program's share mode refuses it, and closed again at once.
std::optional<std::wstring> objectName(const fs::path& folder, const std::wstring& what) {
  const HANDLE handle = CreateFileW(systemPath(folder).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  const uint64_t index = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
  return L"Local\\HighWater-" + hexText(information.dwVolumeSerialNumber) + L"-" + hexText(index) + L"-" + what;
}

}  // namespace

namespace platform {

std::string lastFailure() {
  // The C runtime's calls set errno, the system's own calls the last error; the later of the two
  // is not known, so the system's, when there is one.
  if (const DWORD error = GetLastError(); error != 0) return systemMessage(error);
  return errno == 0 ? std::string() : std::generic_category().message(errno);
}

bool failedForAMoment() {
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Sleep rounds a pause up to the system's timer tick, 15.6 ms unless a program asked for a finer
// one: the brief wait would get three or four tries, and a lock let go after 1 ms would hold the
// game's thread for a whole tick. A high-resolution waitable timer (Windows 10 1803 on) pauses the
// 2 ms asked for without changing the tick for every program, as timeBeginPeriod would; before
// that, Sleep and its tick.
void pauseAMoment() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  LARGE_INTEGER due;
  due.QuadPart = -20'000;  // 2 ms from now, in 100 ns
  const bool paused = timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
                      WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
  if (timer != nullptr) CloseHandle(timer);
  if (!paused) Sleep(2);
}

int openForReading(const fs::path& path, bool& missing) {
  const int descriptor = descriptorOf(CreateFileW(systemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                      _O_RDONLY);
  missing = descriptor < 0 && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
  return descriptor;
}

// The handle may only append (FILE_APPEND_DATA without FILE_WRITE_DATA), so that every write lands
// at the end of the file in one step, as O_APPEND does on POSIX.
int openForAppending(const fs::path& path, std::chrono::milliseconds lockWait) {
  const fs::path target = systemPath(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  waitingOutLocks(lockWait, [&] {
    file = CreateFileW(target.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) tellReadOnly(target);
    return file != INVALID_HANDLE_VALUE;
  });
  return descriptorOf(file, 0);
}

int openTemporary(const fs::path& path) {
  return _wopen(systemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

bool closeFile(int descriptor) { return _close(descriptor) == 0; }

int64_t regularFileSize(int descriptor) {
  struct _stat64 status;
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return status.st_size;
}

int64_t readSome(int descriptor, char* buffer, std::size_t size) {
  return _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}

int64_t readAt(int descriptor, int64_t offset, char* buffer, std::size_t size) {
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  if (ReadFile(handleOf(descriptor), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30)), &got, &where))
    return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const int wrote =
        _write(descriptor, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool flushToDisk(int descriptor) { return _commit(descriptor) == 0; }

// An append-only handle may not shorten its file, so the file is opened again for writing.
bool cutBack(int /*descriptor*/, const fs::path& path, int64_t length, std::chrono::milliseconds lockWait) {
  const fs::path target = systemPath(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  waitingOutLocks(lockWait, [&] {
    file =
        CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) tellReadOnly(target);
    return file != INVALID_HANDLE_VALUE;
  });
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = length;
  const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) && FlushFileBuffers(file);
  CloseHandle(file);
  return cut;
}

// A removed file's name stays taken until the last handle to the file closes wherever deletes are
// not POSIX-style (FAT32 and exFAT, Windows before 10 1903, a handle opened the old way), and
// meanwhile creating the file again or renaming onto it is refused. So the file is first renamed
// to a name of its own, which frees its name at once, and deleted under that one, as Microsoft
// advises for reusing a name. Where the rename fails, the file is deleted where it is.
// The system's own calls: the C++ library's remove opens and closes a handle of its own, and ends
// the process should that close ever fail.
bool removeFile(const fs::path& path) {
  static std::atomic<unsigned> removals = 0;
  const fs::path target = systemPath(path);
  const std::wstring aside = target.native() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(++removals) + L".removed";
  if (MoveFileExW(target.c_str(), aside.c_str(), 0)) {
    // Gone from its name, which is all the caller asks; the delete under the other name is done
    // once no one holds the file.
    DeleteFileW(aside.c_str());
    return true;
  }
  const DWORD moved = GetLastError();
  if (moved == ERROR_FILE_NOT_FOUND || moved == ERROR_PATH_NOT_FOUND) return true;
  return DeleteFileW(target.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool createFolder(const fs::path& folder) { return CreateDirectoryW(systemPath(folder).c_str(), nullptr) != 0; }

PathKind kindAt(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::folder : PathKind::otherThanAFolder;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::nothing : PathKind::unknown;
}

// The write-through flag makes a move across volumes (a copy and a delete) durable before the call
// returns; a rename within the volume, which this always is, it does not: flushFolder does that.
bool renameInto(const fs::path& from, const fs::path& to, bool replace, std::chrono::milliseconds lockWait) {
  const fs::path source = systemPath(from);
  const fs::path target = systemPath(to);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return waitingOutLocks(lockWait, [&] {
    if (MoveFileExW(source.c_str(), target.c_str(), flags)) return true;
    tellReadOnly(target);
    return false;
  });
}

// A rename is durable only once the file system's own records of the folder are on the disk: the
// folder opened as a directory handle that may write (FILE_FLAG_BACKUP_SEMANTICS, GENERIC_WRITE, as
// FlushFileBuffers needs) and flushed, which writes its data and metadata and flushes the disk's
// cache (NTFS, ReFS, FAT, exFAT). Others go on using the folder meanwhile. Where this user may not
// open the folder so, or its file system flushes no folder (a network drive may not), nothing more
// can be done for the entry, which the rename put in place: that is no failure.
bool flushFolder(const fs::path& folder) {
  HANDLE handle = CreateFileW(systemPath(folder).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool flushed = FlushFileBuffers(handle) != 0 || GetLastError() == ERROR_INVALID_FUNCTION ||
                       GetLastError() == ERROR_NOT_SUPPORTED;
  CloseHandle(handle);
  return flushed;
}

// The rename itself refuses a read-only file, and renameInto tells that refusal from a brief one.
bool mayReplace(const fs::path& /*path*/) { return true; }

std::optional<std::vector<std::string>> listFolder(const fs::path& folder) {
  std::wstring pattern = systemPath(folder).native();
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromUtf16(name));
  } while (FindNextFileW(search, &found));
  const bool whole = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  if (!whole) return std::nullopt;
  return names;
}

std::optional<int64_t> regularFileWritten(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    return std::nullopt;
  return fileTime(data.ftLastWriteTime);
}

int64_t clockNow() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return static_cast<int64_t>(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

bool setWritten(int descriptor, int64_t when) {
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(when));
  written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(when) >> 32);
  return SetFileTime(handleOf(descriptor), nullptr, nullptr, &written) != 0;
}

unsigned long currentProcess() { return GetCurrentProcessId(); }

bool localTime(std::time_t when, std::tm& local) { return localtime_s(&local, &when) == 0; }

Hold holdMark(const fs::path& folder, unsigned long mark) {
  const std::optional<std::wstring> name = objectName(folder, std::to_wstring(mark));
  if (!name) return kNoHold;
  const HANDLE object = CreateEventW(nullptr, TRUE, FALSE, name->c_str());
  return object == nullptr ? kNoHold : reinterpret_cast<Hold>(object);
}

void dropMark(Hold mark) { CloseHandle(reinterpret_cast<HANDLE>(mark)); }

// The object lives for as long as any process holds it.
bool markHeld(const fs::path& folder, unsigned long mark) {
  const std::optional<std::wstring> name = objectName(folder, std::to_wstring(mark));
  if (!name) return false;
  const HANDLE object = OpenEventW(SYNCHRONIZE, FALSE, name->c_str());
  if (object == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(object);
  return true;
}

bool processRanAt(unsigned long process, int64_t when) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  FILETIME created, exited, kernel, user;
  bool ran = true;
  // A process that has ended lives on while another holds a handle of it.
  if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) {
    ran = false;
  } else if (GetProcessTimes(handle, &created, &exited, &kernel, &user)) {
    ran = fileTime(created) <= when;
  }
  CloseHandle(handle);
  return ran;
}

// Also keeps two appends apart where the file system does not (Wine makes an append-only write a
// look at the size followed by a write there). A mutex is its owning thread's: each turn is given
// back within the call that took it, on its thread.
Hold takeTurn(const fs::path& folder, std::chrono::milliseconds lockWait) {
  const std::optional<std::wstring> name = objectName(folder, L"turn");
  if (!name) return kNoHold;
  const HANDLE turn = CreateMutexW(nullptr, FALSE, name->c_str());
  if (turn == nullptr) return kNoHold;
  const DWORD waited = WaitForSingleObject(turn, static_cast<DWORD>(lockWait.count()));
  // An owner that ended without giving the turn back is a writer gone: the turn is free.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return reinterpret_cast<Hold>(turn);
  const DWORD failure = waited == WAIT_TIMEOUT ? ERROR_LOCK_VIOLATION : GetLastError();
  CloseHandle(turn);
  SetLastError(failure);
  return kNoHold;
}

void endTurn(Hold turn) {
  ReleaseMutex(reinterpret_cast<HANDLE>(turn));
  CloseHandle(reinterpret_cast<HANDLE>(turn));
}

}  // namespace platform
}  // namespace filestore
