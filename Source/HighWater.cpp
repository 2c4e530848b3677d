#define CORVANMOD_PLUGIN_BASE_IMPLEMENTATION
#include "HighWater.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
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
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using CorvanMod::Plugin::CorvanModPlugin;

// ---------------------------------------------------------------------------------------------
// Tracked modes

namespace {

const std::array<TrackedMode, kModeCount> kModes = {{
    {10, "duelMMR", "1v1 MMR", "Duel", "1v1", "Manually update 1v1 peak", "Standard Modes"},
    {11, "doublesMMR", "2v2 MMR", "Doubles", "2v2", "Manually update 2v2 peak", "Standard Modes"},
    {13, "standardMMR", "3v3 MMR", "Standard", "3v3", "Manually update 3v3 peak", "Standard Modes"},
    {28, "rumbleMMR", "Rumble MMR", "Rumble", "Rumble", "Manually update Rumble peak", "Extra Modes"},
    {29, "dropshotMMR", "Dropshot MMR", "Dropshot", "Dropshot", "Manually update Dropshot peak", "Extra Modes"},
    {30, "snowdayMMR", "Snowday MMR", "SnowDay", "Snow Day", "Manually update Snow Day peak", "Extra Modes"},
    {27, "hoopsMMR", "Hoops MMR", "Hoops", "Hoops", "Manually update Hoops peak", "Extra Modes"},
}};

const TrackedMode& kDuel = kModes[0];
const TrackedMode& kDoubles = kModes[1];
const TrackedMode& kStandard = kModes[2];
const TrackedMode& kRumble = kModes[3];
const TrackedMode& kDropshot = kModes[4];
const TrackedMode& kSnowday = kModes[5];
const TrackedMode& kHoops = kModes[6];

}  // namespace

const std::array<TrackedMode, kModeCount>& modesInRowOrder() { return kModes; }

const std::array<const TrackedMode*, kModeCount>& modesInRegistrationOrder() {
  static const std::array<const TrackedMode*, kModeCount> order = {&kStandard, &kDoubles, &kDuel,   &kRumble,
                                                                   &kDropshot, &kHoops,   &kSnowday};
  return order;
}

const std::array<const TrackedMode*, kModeCount>& modesInPanelOrder() {
  static const std::array<const TrackedMode*, kModeCount> order = {&kStandard, &kDoubles,  &kDuel, &kRumble,
                                                                   &kSnowday,  &kDropshot, &kHoops};
  return order;
}

const TrackedMode* findModeByPlaylist(int32_t playlistId) {
  for (const TrackedMode& mode : kModes) {
    if (mode.playlistId == playlistId) return &mode;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Numbers, titles and rows

int32_t wholeRating(float rating) {
  if (std::isnan(rating)) return 0;
  // 2^31 is exactly representable as a float; everything below it in magnitude truncates safely.
  if (rating >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (rating <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rating);
}

std::string rankTitle(int32_t tier) {
  static const char* const titles[] = {
      "Unranked",          "Bronze I",
      "Bronze II",         "Bronze III",
      "Silver I",          "Silver II",
      "Silver III",        "Gold I",
      "Gold II",           "Gold III",
      "Platinum I",        "Platinum II",
      "Platinum III",      "Diamond I",
      "Diamond II",        "Diamond III",
      "Champion I",        "Champion II",
      "Champion III",      "Grand Champion I",
      "Grand Champion II", " Grand Champion III",
      "Supersonic Legend",
  };
  if (tier < 0 || tier >= static_cast<int32_t>(std::size(titles))) return "Unknown";
  return titles[tier];
}

int32_t parseModeValue(std::string_view text) {
  std::size_t at = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulate the magnitude up to one past the largest 32-bit magnitude, then saturate.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  bool anyDigit = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    anyDigit = true;
    magnitude = std::min(magnitude * 10 + (text[at] - '0'), kLimit + 1);
  }
  if (!anyDigit) return 0;
  if (negative) return static_cast<int32_t>(-std::min(magnitude, kLimit));
  return static_cast<int32_t>(std::min(magnitude, kLimit - 1));
}

std::string_view firstLine(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string formatHistoryDate(std::time_t when) {
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &when) != 0) return {};
#else
  if (localtime_r(&when, &local) == nullptr) return {};
#endif
  char buffer[15];
  std::size_t length = std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
  return std::string(buffer, length);
}

std::string formatHistoryRow(std::string_view mode, float rating, SkillRank rank, std::string_view date) {
  std::string row;
  row.reserve(64);
  row.append(mode);
  row += ',';
  row += std::to_string(wholeRating(rating));
  row += ',';
  row += rankTitle(rank.tier);
  row += " Div ";
  // Widened so that the largest division still counts up instead of overflowing.
  row += std::to_string(int64_t{rank.division} + 1);
  row += ',';
  row.append(date);
  return row;
}

// ---------------------------------------------------------------------------------------------
// Paths and files

fs::path dataFolderOf(const fs::path& hostDataPath) { return hostDataPath / "HighWater"; }

fs::path modeFilePath(const fs::path& hostDataPath, std::string_view varName) {
  return dataFolderOf(hostDataPath) / (std::string(varName) + ".txt");
}

fs::path historyFilePath(const fs::path& hostDataPath) { return dataFolderOf(hostDataPath) / "HighWater.csv"; }

namespace {

// Paths reach the log as UTF-8, whatever the platform's own path encoding.
std::string pathText(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A file opened with plain system calls, closed when it goes: binary throughout, so file bytes
// are the same on every platform and line ends are written explicitly, and nothing is buffered
// twice on the game's thread.
class File {
 public:
  enum class Mode { read, replace, append };

  File(const fs::path& path, Mode mode) {
#if defined(_WIN32)
    const int flags = _O_BINARY | _O_NOINHERIT |
                      (mode == Mode::read      ? _O_RDONLY
                       : mode == Mode::replace ? _O_WRONLY | _O_CREAT | _O_TRUNC
                                               : _O_WRONLY | _O_CREAT | _O_APPEND);
    descriptor_ = _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
#else
    const int flags = O_CLOEXEC | (mode == Mode::read      ? O_RDONLY
                                   : mode == Mode::replace ? O_WRONLY | O_CREAT | O_TRUNC
                                                           : O_WRONLY | O_CREAT | O_APPEND);
    descriptor_ = ::open(path.c_str(), flags, 0666);
#endif
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (descriptor_ >= 0) close();
  }

  bool isOpen() const { return descriptor_ >= 0; }

  // The file's length, or -1 when it cannot be told.
  int64_t size() {
#if defined(_WIN32)
    return _lseeki64(descriptor_, 0, SEEK_END);
#else
    return ::lseek(descriptor_, 0, SEEK_END);
#endif
  }

  // True when every byte was written.
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
#if defined(_WIN32)
      const int wrote =
          _write(descriptor_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
#else
      const ssize_t wrote = ::write(descriptor_, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
#endif
      if (wrote <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }

  // The number of bytes read into `buffer`, 0 at the end of the file, -1 on an error.
  int64_t read(char* buffer, std::size_t size) {
#if defined(_WIN32)
    return _read(descriptor_, buffer, static_cast<unsigned>(size));
#else
    ssize_t got;
    do {
      got = ::read(descriptor_, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
#endif
  }

  // Closes the file and tells whether that went well.
  bool close() {
#if defined(_WIN32)
    const bool closed = _close(descriptor_) == 0;
#else
    const bool closed = ::close(descriptor_) == 0;
#endif
    descriptor_ = -1;
    return closed;
  }

 private:
  int descriptor_ = -1;
};

// Whole-file write: true only when the file opened and every byte was written and closed.
bool writeWholeFile(const fs::path& path, std::string_view bytes) {
  File file(path, File::Mode::replace);
  if (!file.isOpen()) return false;
  const bool written = file.write(bytes);
  return file.close() && written;
}

enum class ReadOutcome { read, missing, unreadable };

// Reads a file, or with `firstLineOnly` only as far as its first line end: the history can grow
// long and only its header matters. A file that is there but cannot be opened or read is told
// apart from one that does not exist, so that only a missing file is ever created afresh.
ReadOutcome readFile(const fs::path& path, std::string& content, bool firstLineOnly) {
  File file(path, File::Mode::read);
  if (!file.isOpen()) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found ? ReadOutcome::missing
                                                                              : ReadOutcome::unreadable;
  }
  content.clear();
  char buffer[512];
  int64_t got;
  while ((got = file.read(buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<std::size_t>(got));
    if (firstLineOnly && content.find('\n') != std::string::npos) break;
  }
  return got < 0 ? ReadOutcome::unreadable : ReadOutcome::read;
}

bool writeHistoryHeader(const fs::path& path) {
  std::string header(kHistoryHeader);
  header += "\r\n";
  return writeWholeFile(path, header);
}

bool renameOver(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// A value file is replaced, never rewritten in place: the new text goes to a temporary file
// beside it, which takes the old file's place in one step once it is whole. A write that fails
// part-way (a full disk, say) leaves the stored peak as it was, and no temporary file stays behind.
class Replacement {
 public:
  explicit Replacement(const fs::path& path) : path_(path), temporary_(path) {
    temporary_ += ".tmp";
#if !defined(_WIN32)
    // A file we may not write keeps its content, as it would if opening it had failed. On
    // Windows the replacement itself refuses a read-only file.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) return;
#endif
    file_.emplace(temporary_, File::Mode::replace);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (file_ && !committed_) {
      file_.reset();
      std::error_code ignored;
      fs::remove(temporary_, ignored);
    }
  }

  bool isOpen() const { return file_ && file_->isOpen(); }

  // Writes `bytes` and puts them in the file's place; false when any step failed.
  bool commit(std::string_view bytes) {
    const bool written = file_->write(bytes);
    committed_ = file_->close() && written && renameOver(temporary_, path_);
    return committed_;
  }

 private:
  fs::path path_;
  fs::path temporary_;
  std::optional<File> file_;
  bool committed_ = false;
};

// Appends all of `bytes` or nothing: when a write fails part-way, the file is cut back to its
// earlier length, so no half row remains. A file that was empty goes, as start-up then makes
// it afresh with its header.
bool appendWhole(const fs::path& path, std::string_view bytes) {
  File file(path, File::Mode::append);
  if (!file.isOpen()) return false;
  const int64_t before = file.size();
  const bool written = file.write(bytes);
  if (file.close() && written) return true;
  std::error_code ignored;
  if (before > 0) {
    fs::resize_file(path, static_cast<std::uintmax_t>(before), ignored);
  } else if (before == 0) {
    fs::remove(path, ignored);
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The plug-in

HighWater::HighWater() {
  for (std::size_t i = 0; i < kModeCount; ++i) modeVarNames[i] = kModes[i].varName;
}

void HighWater::onLoad() {
  console->log("HighWater loaded!");
  game->HookEvent(kCountdownEvent, [this](std::string eventName) { onGameEvent(std::move(eventName)); });
  game->HookEvent(kMatchEndedEvent, [this](std::string eventName) { onGameEvent(std::move(eventName)); });
  for (const TrackedMode* mode : modesInRegistrationOrder()) {
    console->registerCvar(mode->varName, "0", mode->varDescription, true, true, 0.0f, true, 10000.0f, true);
  }
  loadOrCreateFiles();
}

void HighWater::onUnload() {}

void HighWater::onGameEvent(std::string /*eventName*/) {
  if (!game->IsInOnlineGame()) return;
  MMRWrapper mmr = game->GetMMRWrapper();
  const int32_t playlistId = mmr.GetCurrentPlaylist();
  const float rating = mmr.GetPlayerMMR(game->GetUniqueID(), playlistId);
  const SkillRank rank = mmr.GetPlayerRank(game->GetUniqueID(), playlistId);
  if (rank.matchCount > 9) recordPeak(playlistId, rating, rank);
}

void HighWater::recordPeak(int32_t playlistId, float rating, SkillRank rank) {
  const TrackedMode* mode = findModeByPlaylist(playlistId);
  if (mode == nullptr) return;
  const float stored = console->getCvar(mode->varName).getFloatValue();
  // Written so that a rating or a stored value that is not a number is never a new peak.
  if (!(rating > stored)) return;
  console->getCvar(mode->varName).setValue(rating);
  saveModeFile(rating, mode->varName);
  appendHistoryRow(mode->historyName, rating, rank);
}

void HighWater::saveModeFile(float value, std::string variableName) {
  const fs::path path = modeFilePath(game->GetCorvanModPath(), variableName);
  Replacement file(path);
  if (!(file.isOpen() && file.commit(std::to_string(wholeRating(value))))) {
    console->log("Failed to updated MMR in: " + variableName + ".txt");
  }
}

void HighWater::appendHistoryRow(std::string mode, float rating, SkillRank rank) {
  std::string line = formatHistoryRow(mode, rating, rank, formatHistoryDate(std::time(nullptr)));
  line += "\r\n";
  if (!appendWhole(historyFilePath(game->GetCorvanModPath()), line)) console->log("Failed to update HighWater.csv");
}

void HighWater::loadOrCreateFiles() {
  const fs::path hostDataPath = game->GetCorvanModPath();
  const fs::path folder = dataFolderOf(hostDataPath);
  std::error_code error;
  const bool created = fs::create_directory(folder, error);

  auto writeCurrentValue = [&](const std::string& name) {
    Replacement file(modeFilePath(hostDataPath, name));
    if (!file.isOpen()) return;
    if (file.commit(std::to_string(console->getCvar(name).getIntValue()))) {
      console->log("Created file: " + name + ".txt");
    }
  };
  auto createHistory = [&] {
    if (writeHistoryHeader(historyFilePath(hostDataPath))) console->log("Created file: HighWater.csv");
  };

  if (created) {
    console->log("HighWater directory created!");
    console->log("===== Create default files START =====");
    for (const std::string& name : modeVarNames) writeCurrentValue(name);
    createHistory();
    console->log("===== Create default files END =====");
    return;
  }
  if (!fs::is_directory(folder, error)) {
    // Neither made nor there: nothing below can be read or written, so claim nothing.
    console->log("Failed to create HighWater directory: " + pathText(folder));
    return;
  }

  console->log("HighWater directory found!");
  console->log("===== Loading saved MMR START =====");
  std::string content;
  for (const std::string& name : modeVarNames) {
    console->log("Attempting to pull mmr from: " + name + ".txt");
    switch (readFile(modeFilePath(hostDataPath, name), content, false)) {
      case ReadOutcome::read: {
        const int32_t value = parseModeValue(content);
        console->log("MMR value found: " + std::to_string(value));
        if (value > 0) console->getCvar(name).setValue(static_cast<int>(value));
        break;
      }
      case ReadOutcome::missing:
        console->log(name + ".txt doesn't exist - Creating it now!");
        writeCurrentValue(name);
        break;
      case ReadOutcome::unreadable:
        // The file holds a stored peak we cannot see; rewriting it would lose that peak.
        console->log("Failed to read MMR from: " + name + ".txt");
        break;
    }
  }

  std::string head;
  switch (readFile(historyFilePath(hostDataPath), head, true)) {
    case ReadOutcome::read:
      console->log("HighWater.csv found! Validating structure...");
      if (firstLine(head) == kHistoryHeader) {
        console->log("HighWater.csv successfully validated!");
      } else {
        console->log("HighWater.csv failed validation!");
        console->log("Expected: " + std::string(kHistoryHeader));
        console->log("Recieved: " + std::string(firstLine(head)));
      }
      break;
    case ReadOutcome::missing:
      console->log("HighWater.csv doesn't exist - Creating it now!");
      createHistory();
      break;
    case ReadOutcome::unreadable:
      // Same rule as the value files: an existing history is never emptied.
      console->log("Failed to read HighWater.csv");
      break;
  }
  console->log("===== Loading saved MMR END =====");
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {
std::shared_ptr<CorvanModPlugin> gInstance;
}

extern "C" {

std::shared_ptr<CorvanModPlugin>* getPlugin() {
  if (!gInstance) gInstance = std::shared_ptr<CorvanModPlugin>(new HighWater());
  return &gInstance;
}

void deleteMe() { gInstance.reset(); }

CorvanMod::Plugin::PluginDescriptor exports = {
    CorvanMod::Plugin::kPluginRevision, __FILE__,   "HighWater", "Track Peak MMR across various game-modes", "1.0.0.57",
    CorvanMod::Plugin::kPluginKind,     &getPlugin, &deleteMe,
};
}
