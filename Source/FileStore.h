// The one place that knows the platform's file calls. Every file HighWater writes is whole or
// absent and on the disk before the call reports success; nothing here waits on a file that is
// not a regular file, and no failure is thrown: each operation answers with what happened.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace filestore {

enum class ReadOutcome { read, missing, unreadable };

// Reads a regular file from its start, handing each piece in turn to `consume`, which returns
// false once it has seen enough. A path that does not exist is `missing`; one that exists but
// cannot be opened or read, or is no regular file (a folder, a FIFO, a device), is `unreadable`.
ReadOutcome readPieces(const std::filesystem::path& path, const std::function<bool(std::string_view)>& consume);

// A file's next content, written to a temporary file of this process beside it, flushed to the
// disk, and put in the file's place in one step, after which the folder entry is flushed too.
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
  bool commit(std::string_view bytes);

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  Placement placement_;
  int descriptor_ = -1;
  bool ownsTemporary_ = false;
};

// A Replacement opened and committed at once.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes);

// Appends all of `bytes` and flushes them, or nothing: when a write or the flush fails, the file
// is cut back to its earlier length, and a file that was empty before is removed.
bool appendWhole(const std::filesystem::path& path, std::string_view bytes);

enum class FolderState { created, existing, absent, unknown };

// Makes one folder level. When that fails, tells whether a folder is there: `absent` when there is
// none (or a file in its place), `unknown` when looking failed.
FolderState makeFolder(const std::filesystem::path& folder);

// Removes the temporary files that writers now gone (a crash, a power cut) left in `folder`
// beside a file whose name `isOurs` accepts. Those of a writer that is still running stay.
void removeStaleTemporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& isOurs);

}  // namespace filestore
