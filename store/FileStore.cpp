// What HighWater builds from the platform's file calls (Platform.h), the same on every platform:
// reading, whole-file replacement, appending in turns, folders, the files writers left behind,
// and the marks of a loaded plug-in.
#include "FileStore.h"

#include <algorithm>
#include <optional>
#include <string>

#include "FileNames.h"
#include "Platform.h"
#include "TextEncoding.h"

namespace fs = std::filesystem;

namespace filestore {

using namespace platform;

namespace {

// The folder that holds `path`; a bare file name lives in the working folder.
fs::path folderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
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

// Appends `lines` to a file of `before` bytes, in the writer's turn, behind `start` when it is
// empty: all of them flushed, or the file cut back to `before` (removed when it was empty).
bool appendInTurn(int descriptor, const fs::path& path, int64_t before, std::string_view lines,
                  std::chrono::milliseconds lockWait, std::string_view start) {
  // A file a spreadsheet saved as UTF-16 gets its lines in UTF-16 too.
  const std::optional<TextEncoding> encoding = encodingAt(descriptor, before);
  const std::optional<std::string> lineStart =
      encoding ? lineStartAfter(descriptor, before, *encoding) : std::optional<std::string>();
  if (!lineStart) return false;
  // One write, so that the line start (or the start of an empty file) and the lines land together.
  std::string bytes = (before == 0 ? std::string(start) : *lineStart) + encodeText(lines, *encoding);
  // Once flushed, the lines are on the disk: a failing close cannot take them back.
  const bool appended = writeAll(descriptor, bytes) && flushToDisk(descriptor);
  if (!appended && before > 0) cutBack(descriptor, path, before, lockWait);
  // Start-up makes an absent history afresh, with its header; an empty one it would keep.
  if (!appended && before == 0) platform::removeFile(path);
  return appended;
}

// This writer's turn at the folder that holds `path`, taken before the file is opened and its
// length read, so that no other writer's lines come between the look at the end and the lines,
// nor are cut away with them, whatever was put in the file's place meanwhile; kNoHold when it was
// not taken.
Hold turnAt(const fs::path& path, std::chrono::milliseconds lockWait) { return takeTurn(folderOf(path), lockWait); }

}  // namespace

namespace {

constexpr int64_t kMostRoomAtOnce = int64_t{64} << 20;

// Opens a regular file to read it, waiting out a brief lock up to `lockWait`; -1, with the
// outcome, when it cannot be; `size` its length.
int openRegular(const fs::path& path, int64_t& size, ReadOutcome& outcome,
                std::chrono::milliseconds lockWait = std::chrono::milliseconds(0)) {
  bool missing = false;
  int descriptor = -1;
  waitingOutLocks(lockWait, [&] {
    descriptor = openForReading(path, missing);
    return descriptor >= 0 || missing;
  });
  outcome = missing ? ReadOutcome::missing : ReadOutcome::unreadable;
  if (descriptor < 0) return -1;
  size = regularFileSize(descriptor);
  if (size < 0) {
    closeFile(descriptor);
    return -1;
  }
  outcome = ReadOutcome::read;
  return descriptor;
}

// Reads the open file piece by piece, each into the memory `room` gives for up to `most` bytes
// (no more than the rest of the length the file had), until `done` says so, or that length is
// read (the read that would find its end is spared then).
template <typename Room, typename Done>
ReadOutcome readEach(int descriptor, int64_t size, std::size_t most, Room room, Done done) {
  int64_t got;
  int64_t total = 0;
  for (;;) {
    const std::size_t piece = size > total ? std::min(most, static_cast<std::size_t>(size - total)) : most;
    if ((got = readSome(descriptor, room(piece), piece)) <= 0) break;
    total += got;
    if (done(static_cast<std::size_t>(got)) || (size > 0 && total >= size)) break;
  }
  closeFile(descriptor);
  return got < 0 ? ReadOutcome::unreadable : ReadOutcome::read;
}

}  // namespace

ReadOutcome readPieces(const fs::path& path, const std::function<bool(std::string_view)>& consume,
                       std::chrono::milliseconds lockWait) {
  int64_t size = 0;
  ReadOutcome outcome;
  const int descriptor = openRegular(path, size, outcome, lockWait);
  if (descriptor < 0) return outcome;
  char buffer[65536];
  return readEach(
      descriptor, size, sizeof buffer, [&](std::size_t) { return buffer; },
      [&](std::size_t got) { return !consume(std::string_view(buffer, got)); });
}

ReadOutcome readOnto(const fs::path& path, std::string& text, const std::function<bool(std::size_t added)>& enough) {
  int64_t size = 0;
  ReadOutcome outcome;
  const int descriptor = openRegular(path, size, outcome);
  if (descriptor < 0) return outcome;
  // Room for all of a file of any size a history reaches; a larger one grows as it is read.
  text.reserve(text.size() + static_cast<std::size_t>(std::min<int64_t>(size, kMostRoomAtOnce)));
  std::size_t kept = text.size();  // what the reads so far added ends here
  // Pieces that the cache keeps, so that each is looked at while it is still there.
  outcome = readEach(
      descriptor, size, std::size_t{256} << 10,
      [&](std::size_t most) {
        text.resize(kept + most);
        return text.data() + kept;
      },
      [&](std::size_t got) {
        kept += got;
        return enough(got);
      });
  // The room the last read found the end in, or failed in, holds nothing.
  text.resize(kept);
  return outcome;
}

Replacement::Replacement(const fs::path& path, Placement placement)
    : path_(path), temporary_(temporaryPath(path, platform::currentProcess())), placement_(placement) {
  if (placement == Placement::replace && !mayReplace(path)) return;
  descriptor_ = openTemporary(temporary_);
  ownsTemporary_ = descriptor_ >= 0;
}

Replacement::~Replacement() {
  if (descriptor_ >= 0) closeFile(descriptor_);
  if (ownsTemporary_) platform::removeFile(temporary_);
}

bool Replacement::commit(std::string_view bytes, std::chrono::milliseconds lockWait) {
  bool whole =
      writeAll(descriptor_, bytes) && setWritten(descriptor_, platform::clockNow()) && flushToDisk(descriptor_);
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

bool appendLines(const fs::path& path, std::string_view lines, std::chrono::milliseconds lockWait,
                 std::string_view start) {
  const Hold turn = turnAt(path, lockWait);
  if (turn == kNoHold) return false;
  const int descriptor = openForAppending(path, lockWait);
  const int64_t before = descriptor >= 0 ? regularFileSize(descriptor) : -1;
  const bool appended = before >= 0 && appendInTurn(descriptor, path, before, lines, lockWait, start);
  if (descriptor >= 0) closeFile(descriptor);
  endTurn(turn);
  return appended;
}

bool appendPlanned(const fs::path& path, const AppendPlanner& plan, std::chrono::milliseconds lockWait,
                   std::string_view start) {
  const Hold turn = turnAt(path, lockWait);
  if (turn == kNoHold) return false;
  const int descriptor = openForAppending(path, lockWait);
  const int64_t size = descriptor >= 0 ? regularFileSize(descriptor) : -1;
  const std::optional<std::string> content = size >= 0 ? readFirst(descriptor, size) : std::nullopt;
  bool appended = false;
  if (content) {
    const AppendPlan planned = plan(*content);
    const auto keep = static_cast<int64_t>(std::min<std::size_t>(planned.keep, content->size()));
    const bool cut = keep == size || cutBack(descriptor, path, keep, lockWait);
    appended = cut && (planned.lines.empty() || appendInTurn(descriptor, path, keep, planned.lines, lockWait, start));
  }
  if (descriptor >= 0) closeFile(descriptor);
  endTurn(turn);
  return appended;
}

Turn::Turn(const fs::path& folder, std::chrono::milliseconds lockWait) : turn_(takeTurn(folder, lockWait)) {
  if (turn_ != kNoHold) {
    outcome_ = Outcome::taken;
  } else if (failedForAMoment()) {
    outcome_ = Outcome::refused;
  }
}

Turn::~Turn() {
  if (turn_ != kNoHold) endTurn(turn_);
}

FolderState makeFolder(const fs::path& folder) {
  if (createFolder(folder)) {
    // Without this, a power cut could take the new folder, and every file flushed in it, away.
    flushFolder(folderOf(folder));
    return FolderState::created;
  }
  // A folder already there is no failure; anything else in its place is.
  switch (kindAt(folder)) {
    case PathKind::folder:
      return FolderState::existing;
    case PathKind::unknown:
      return FolderState::unknown;
    default:
      return FolderState::absent;
  }
}

FolderListing listFolder(const fs::path& folder) {
  std::optional<std::vector<std::string>> names = platform::listFolder(folder);
  return {folder, names ? std::move(*names) : std::vector<std::string>{}};
}

std::vector<ProcessFile> processFiles(const FolderListing& listing,
                                      const std::function<std::optional<unsigned long>(std::string_view)>& writerOf) {
  std::vector<std::pair<int64_t, ProcessFile>> found;
  for (const std::string& name : listing.names) {
    const std::optional<unsigned long> writer = writerOf(name);
    if (!writer) continue;
    fs::path path = listing.folder / pathFromText(name);
    if (const std::optional<int64_t> written = regularFileWritten(path))
      found.push_back({*written, ProcessFile{std::move(path), *writer, *written}});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
  });
  std::vector<ProcessFile> files;
  for (auto& [written, file] : found) files.push_back(std::move(file));
  return files;
}

bool leftBehind(const fs::path& folder, const ProcessFile& file) {
  // This process writes nothing while it starts, so a file under its own number is its own or a
  // leftover of an earlier process that had the same number.
  if (file.writer == platform::currentProcess()) return true;
  return !markHeld(folder, file.writer) && !processRanAt(file.writer, file.written);
}

void removeStaleTemporaries(const FolderListing& listing, const std::function<bool(std::string_view)>& isOurs) {
  const auto writerOf = [&](std::string_view name) -> std::optional<unsigned long> {
    const std::optional<ProcessFileName> temporary = temporaryName(name);
    if (!temporary || !isOurs(temporary->stem)) return std::nullopt;
    return temporary->process;
  };
  for (const ProcessFile& file : processFiles(listing, writerOf)) {
    if (leftBehind(listing.folder, file)) platform::removeFile(file.path);
  }
}

bool removeFile(const fs::path& path) { return platform::removeFile(path); }

unsigned long currentProcess() { return platform::currentProcess(); }

int64_t clockNow() { return platform::clockNow(); }

std::optional<int64_t> lastWritten(const fs::path& path) { return regularFileWritten(path); }

std::string lastFailure() { return platform::lastFailure(); }

namespace {

// The in-use mark's number: no process has it.
constexpr unsigned long kInUse = 0;

}  // namespace

InUseMark::InUseMark(const fs::path& folder)
    : inUse_(holdMark(folder, kInUse)), own_(holdMark(folder, platform::currentProcess())) {}

InUseMark::~InUseMark() {
  if (own_ != kNoHold) dropMark(own_);
  if (inUse_ != kNoHold) dropMark(inUse_);
}

bool inUseByAnother(const fs::path& folder) { return markHeld(folder, kInUse); }

}  // namespace filestore
