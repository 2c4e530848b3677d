// HighWater: the plug-in's flow. Beside it in Source/: the settings panel (SettingsPanel.cpp), the
// rows and values that wait to be written (WaitingWrites.cpp, LandingPlan.cpp) and the header check
// (HeaderCheck.cpp); below it, in store/, the mode table, what the files hold and the file store.
//
// Sections, in order:
//   Files                  the history's head, read until it holds its whole first line
//   Texts and rules        every log line and the match rule, exactly as hosts and players see them
//   The plug-in            start-up registration and unload, the peak check with the unread
//                          peaks, value files, history rows and what waits to be written, the
//                          start-up load-or-create pass
//   Entry points           gInstance, getPlugin, deleteMe and the descriptor `exports`
#define CORVANMOD_PLUGIN_BASE_IMPLEMENTATION
#include "HighWater.h"

#include <functional>

#include "FileStore.h"
#include "HeaderCheck.h"
#include "HistoryRow.h"
#include "ModeVariables.h"
#include "Utf8.h"
#include "ValueFile.h"
#include "Version.h"
#include "corvanmod/boundary.h"

namespace fs = std::filesystem;
using CorvanMod::Plugin::CorvanModPlugin;

// ---------------------------------------------------------------------------------------------
// Files

namespace {

// The start of the history, read behind `prefix` (the start of the log line that shows a first
// line the header check refuses) until it holds the whole first line the check looks at.
filestore::ReadOutcome readHistoryHead(const fs::path& path, std::string_view prefix, std::string& head,
                                       FirstLineScan& scan) {
  head.assign(prefix);
  return filestore::readOnto(
      path, head, [&](std::size_t added) { return scan.ended(std::string_view(head).substr(prefix.size()), added); });
}

// Makes `head`, the prefix and the history's start, the log line that shows `line`, its first
// line: cut down in place to the prefix and the line where the line stands in it as it is shown,
// so that a line of any length is not copied again; else made anew, escaped or decoded.
void makeShownLine(std::string& head, std::size_t prefix, std::string_view line, const FirstLineScan& scan) {
  const std::less_equal<const char*> notAfter;
  const char* text = head.data() + prefix;
  if (notAfter(text, line.data()) && notAfter(line.data() + line.size(), head.data() + head.size()) &&
      !scan.holdsControl(std::string_view(head).substr(prefix), line)) {
    const auto before = static_cast<std::size_t>(line.data() - text);  // a byte-order mark
    const std::size_t size = line.size();
    head.erase(prefix, before);
    head.resize(prefix + size);
    return;
  }
  std::string shown = head.substr(0, prefix);
  appendLogText(shown, line);
  head = std::move(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts and rules
//
// Correct as they stand: hosts' logs, players' tools and the tests match these byte for byte.
// "Failed to updated MMR in: " and "Recieved: " are spelt so on purpose, and so is the leading
// space of tier 21's title in rankTitle. The lines that begin with "Failed to read", and
// "Failed to create HighWater directory: ", report faults the plug-in refuses to hide.

namespace {

constexpr const char* kLoadedLine = "HighWater loaded!";
constexpr const char* kFolderFound = "HighWater directory found!";
constexpr const char* kLoadStart = "===== Loading saved MMR START =====";
constexpr const char* kLoadEnd = "===== Loading saved MMR END =====";
constexpr const char* kFolderCreated = "HighWater directory created!";
constexpr const char* kCreateStart = "===== Create default files START =====";
constexpr const char* kCreateEnd = "===== Create default files END =====";
constexpr const char* kPulling = "Attempting to pull mmr from: ";
constexpr const char* kValueFound = "MMR value found: ";
constexpr const char* kCreatingIt = " doesn't exist - Creating it now!";
constexpr const char* kCreatedFile = "Created file: ";
constexpr const char* kHistoryFound = "HighWater.csv found! Validating structure...";
constexpr const char* kHistoryValid = "HighWater.csv successfully validated!";
constexpr const char* kHistoryInvalid = "HighWater.csv failed validation!";
constexpr const char* kExpected = "Expected: ";
constexpr const char* kReceived = "Recieved: ";
constexpr const char* kCreatingHistory = "HighWater.csv doesn't exist - Creating it now!";
constexpr const char* kHistoryCreated = "Created file: HighWater.csv";
constexpr const char* kValueNotSaved = "Failed to updated MMR in: ";
constexpr const char* kRowNotSaved = "Failed to update HighWater.csv";
constexpr const char* kValueNotRead = "Failed to read MMR from: ";
constexpr const char* kHistoryNotRead = "Failed to read HighWater.csv";
constexpr const char* kFolderNotMade = "Failed to create HighWater directory: ";
constexpr const char* kRowDropped = "Too many HighWater.csv rows waiting; dropped the oldest: ";
constexpr const char* kWaitingNotRead = "Failed to read ";
constexpr const char* kWaitingLineNotRead = "Failed to read a line of ";

// A rating counts only once the player has this many matches in the playlist.
constexpr int32_t kMinimumMatches = 10;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The plug-in

HighWater::HighWater() {
  for (std::size_t i = 0; i < kModeCount; ++i) modeVarNames[i] = modesInTableOrder()[i].varName;
}

void HighWater::onLoad() {
  console->log(kLoadedLine);
  game->HookEvent(kCountdownEvent, [this](std::string eventName) { onGameEvent(std::move(eventName)); });
  game->HookEvent(kMatchEndedEvent, [this](std::string eventName) { onGameEvent(std::move(eventName)); });
  registerModeVariables(*console);
  loadOrCreateFiles();
}

// The last chance to store the peaks and rows that could not be written before: a file another
// program holds for a moment is waited for a little longer here.
void HighWater::onUnload() {
  if (waitingWrites_.any()) landWaiting(WaitingWrites::Writes::all, filestore::kLastChanceWait);
}

void HighWater::onGameEvent(std::string /*eventName*/) {
  if (!game->IsInOnlineGame()) return;
  MMRWrapper mmr = game->GetMMRWrapper();
  const int32_t playlistId = mmr.GetCurrentPlaylist();
  // A fresh identity for each query, as the host interface asks; the order of these calls is
  // part of what the plug-in promises its host.
  const float rating = mmr.GetPlayerMMR(game->GetUniqueID(), playlistId);
  const SkillRank rank = mmr.GetPlayerRank(game->GetUniqueID(), playlistId);
  if (rank.matchCount >= kMinimumMatches) recordPeak(playlistId, rating, rank);
}

void HighWater::recordPeak(int32_t playlistId, float rating, SkillRank rank) {
  const TrackedMode* mode = findModeByPlaylist(playlistId);
  if (mode == nullptr) return;
  // A stored peak we could not read must not be beaten by a lower rating: until it is read,
  // this mode records nothing.
  if (unreadModes_[tableIndex(*mode)] && !restoreUnreadPeak(*mode)) {
    console->log(kValueNotRead + valueFileName(mode->varName));
    // The rating waits, with its row, to be weighed once the stored peak can be read.
    waitingWrites_.add(*mode, WaitingValue{wholeRating(rating), ValueSource::candidate, 0,
                                           formatHistoryRow(mode->historyName, rating, rank.tier, rank.division,
                                                            formatHistoryDate(now()))});
    landWaiting(WaitingWrites::Writes::values, filestore::kBriefWait);
    return;
  }
  // The variable is fetched afresh for each use, never held: the host may replace it between.
  const float stored = console->getCvar(mode->varName).getFloatValue();
  // Written so that a rating or a stored value that is not a number is never a new peak.
  if (!(rating > stored)) {
    if (waitingWrites_.valueWaits(*mode)) landWaiting(WaitingWrites::Writes::values, filestore::kBriefWait);
    return;
  }
  console->getCvar(mode->varName).setValue(rating);
  saveModeFile(*mode, rating, ValueSource::matchPeak);
  appendHistoryRow(*mode, rating, rank);
}

bool HighWater::restoreUnreadPeak(const TrackedMode& mode) {
  int32_t value = 0;
  if (readValueFile(valueFilePath(game->GetCorvanModPath(), mode.varName), value) ==
      filestore::ReadOutcome::unreadable) {
    return false;
  }
  restorePeak(mode, value);
  unreadModes_[tableIndex(mode)] = false;
  return true;
}

void HighWater::restorePeak(const TrackedMode& mode, int32_t value) {
  // Only a positive stored peak replaces what the variable holds.
  if (value > 0) console->getCvar(mode.varName).setValue(static_cast<int>(value));
}

void HighWater::saveModeFile(float value, std::string variableName) {
  if (const TrackedMode* mode = findModeByVarName(variableName)) saveModeFile(*mode, value, ValueSource::typed);
}

void HighWater::saveModeFile(const TrackedMode& mode, float value, ValueSource source) {
  // What is written now, or waits to be, is the mode's stored peak from now on.
  unreadModes_[tableIndex(mode)] = false;
  waitingWrites_.add(mode, WaitingValue{wholeRating(value), source, 0, {}});
  landWaiting(WaitingWrites::Writes::values, filestore::kBriefWait);
}

void HighWater::appendHistoryRow(std::string mode, float rating, SkillRank rank) {
  if (const TrackedMode* found = findModeByHistoryName(mode)) appendHistoryRow(*found, rating, rank);
}

void HighWater::appendHistoryRow(const TrackedMode& mode, float rating, SkillRank rank) {
  if (std::optional<std::string> dropped = waitingWrites_.add(
          formatHistoryRow(mode.historyName, rating, rank.tier, rank.division, formatHistoryDate(now())))) {
    console->log(kRowDropped + *dropped);
  }
  landWaiting(WaitingWrites::Writes::rows, filestore::kBriefWait);
}

WaitingValues HighWater::landWaiting(WaitingWrites::Writes writes, std::chrono::milliseconds lockWait) {
  const WaitingWrites::Landing landing =
      waitingWrites_.land(game->GetCorvanModPath(), writes, lockWait, [this](const TrackedMode& mode, int32_t held) {
        // The value file holds another value once what waited landed on it (another host's
        // higher peak, a value that came later): the variable shows it too.
        console->getCvar(mode.varName).setValue(static_cast<int>(held));
      });
  for (const std::string& dropped : landing.dropped) console->log(kRowDropped + dropped);
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (landing.notStored[tableIndex(mode)]) console->log(kValueNotSaved + valueFileName(mode.varName));
  }
  if (!landing.rowsLanded) console->log(kRowNotSaved);
  // A candidate that became a peak: its row follows it.
  if (landing.rowAdded && writes == WaitingWrites::Writes::values) landWaiting(WaitingWrites::Writes::rows, lockWait);
  return landing.notStored;
}

void HighWater::showWaitingValue(const TrackedMode& mode, const WaitingValue& value) {
  if (value.source == ValueSource::typed ||
      static_cast<float>(value.value) > console->getCvar(mode.varName).getFloatValue()) {
    console->getCvar(mode.varName).setValue(static_cast<int>(value.value));
  }
}

void HighWater::loadOrCreateFiles() {
  // Every path start-up opens, built once.
  const DataPaths paths(game->GetCorvanModPath());
  const filestore::FolderState state = filestore::makeFolder(paths.folder);
  // Marked before anything is written, so that no other host takes this run's files for a gone
  // run's.
  if (state == filestore::FolderState::created || state == filestore::FolderState::existing)
    inUse_ = std::make_unique<filestore::InUseMark>(paths.folder);
  switch (state) {
    case filestore::FolderState::created:
      createDefaultFiles(paths);
      break;
    case filestore::FolderState::existing:
      loadSavedPeaks(paths);
      break;
    case filestore::FolderState::absent:
    case filestore::FolderState::unknown:
      // Neither made nor found: claim no file read or created. When looking failed, the folder
      // may well hold stored peaks, so each mode reads its file again at its next check.
      console->log(kFolderNotMade + pathText(paths.folder));
      if (state == filestore::FolderState::unknown) unreadModes_.fill(true);
      break;
  }
}

// Writes a value file that does not exist yet with the variable's current value.
// The variable is fetched only once the file could be opened.
void HighWater::createValueFile(const fs::path& path, const TrackedMode& mode) {
  filestore::Replacement file(path, filestore::Replacement::Placement::createOnly);
  if (file.isOpen() && file.commit(std::to_string(console->getCvar(mode.varName).getIntValue()))) {
    console->log(kCreatedFile + valueFileName(mode.varName));
  }
}

void HighWater::createHistoryFile(const fs::path& path) {
  filestore::Replacement file(path, filestore::Replacement::Placement::createOnly);
  if (file.isOpen() && file.commit(historyStart())) console->log(kHistoryCreated);
}

void HighWater::createDefaultFiles(const DataPaths& paths) {
  console->log(kFolderCreated);
  console->log(kCreateStart);
  for (const TrackedMode& mode : modesInTableOrder()) createValueFile(paths.valueFiles[tableIndex(mode)], mode);
  createHistoryFile(paths.history);
  console->log(kCreateEnd);
}

void HighWater::loadSavedPeaks(const DataPaths& paths) {
  const filestore::FolderListing listing = filestore::listFolder(paths.folder);
  filestore::removeStaleTemporaries(listing, isHighWaterFileName);
  console->log(kFolderFound);
  console->log(kLoadStart);
  // Values that wait land first, so that the peaks loaded are the latest.
  const WaitingWrites::Found found = waitingWrites_.find(listing);
  for (const fs::path& file : found.unreadable) console->log(kWaitingNotRead + pathText(file.filename()));
  for (const auto& [file, line] : found.unreadLines) {
    std::string shown = kWaitingLineNotRead + pathText(file.filename()) + ": ";
    appendLogText(shown, line);
    console->log(std::move(shown));
  }
  const WaitingValues stillWaiting =
      waitingWrites_.any() ? landWaiting(WaitingWrites::Writes::values, filestore::kBriefWait) : WaitingValues{};
  restoreSavedPeaks(paths);
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (const std::optional<WaitingValue>& value = stillWaiting[tableIndex(mode)]) showWaitingValue(mode, *value);
  }
  checkHistoryHeader(paths);
  if (waitingWrites_.any()) landWaiting(WaitingWrites::Writes::rows, filestore::kBriefWait);
  console->log(kLoadEnd);
}

void HighWater::restoreSavedPeaks(const DataPaths& paths) {
  for (const TrackedMode& mode : modesInTableOrder()) {
    const fs::path& path = paths.valueFiles[tableIndex(mode)];
    console->log(kPulling + valueFileName(mode.varName));
    int32_t value = 0;
    switch (readValueFile(path, value)) {
      case filestore::ReadOutcome::read:
        console->log(kValueFound + std::to_string(value));
        restorePeak(mode, value);
        break;
      case filestore::ReadOutcome::missing:
        console->log(valueFileName(mode.varName) + kCreatingIt);
        createValueFile(path, mode);
        break;
      case filestore::ReadOutcome::unreadable:
        // The file holds a stored peak we cannot see; rewriting it would lose that peak.
        console->log(kValueNotRead + valueFileName(mode.varName));
        unreadModes_[tableIndex(mode)] = true;
        break;
    }
  }
}

void HighWater::checkHistoryHeader(const DataPaths& paths) {
  std::string head;
  const std::string_view received = kReceived;
  FirstLineScan scan;
  switch (readHistoryHead(paths.history, received, head, scan)) {
    case filestore::ReadOutcome::read: {
      console->log(kHistoryFound);
      std::string decoded;
      if (const std::string_view line = scan.line(std::string_view(head).substr(received.size()), decoded);
          line == kHistoryHeader) {
        console->log(kHistoryValid);
      } else {
        console->log(kHistoryInvalid);
        console->log(kExpected + std::string(kHistoryHeader));
        makeShownLine(head, received.size(), line, scan);
        console->log(std::move(head));
      }
      break;
    }
    case filestore::ReadOutcome::missing:
      console->log(kCreatingHistory);
      createHistoryFile(paths.history);
      break;
    case filestore::ReadOutcome::unreadable:
      // Same rule as the value files: an existing history is never emptied.
      console->log(kHistoryNotRead);
      break;
  }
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
    CorvanMod::Plugin::kPluginRevision,
    HIGHWATER_SOURCE_PATH,
    "HighWater",
    "Track Peak MMR across various game-modes",
    HIGHWATER_VERSION,
    CorvanMod::Plugin::kPluginKind,
    &getPlugin,
    &deleteMe,
};
}
