// HighWater keeps the highest rating the player has reached in each ranked mode.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formats.h"
#include "ModeTable.h"
#include "corvanmod/plugin.h"

class HighWater : public CorvanMod::Plugin::CorvanModPlugin, public CorvanMod::Plugin::PluginSettingsWindow {
 public:
  HighWater();

  void onLoad() override;
  void onUnload() override;

  void onGameEvent(std::string eventName);
  void recordPeak(int32_t playlistId, float rating, SkillRank rank);
  // Stores `value` in the value file of the mode whose variable is `variableName`; a name that is
  // no mode's variable stores nothing.
  void saveModeFile(float value, std::string variableName);
  // Replaces the mode's value file, waiting out a brief lock up to `lockWait`; a value that does
  // not land stays pending.
  void saveModeFile(const TrackedMode& mode, float value, std::chrono::milliseconds lockWait = filestore::kBriefWait);
  // Appends a row for the mode whose history name is `mode`; a name that is no mode's appends
  // nothing.
  void appendHistoryRow(std::string mode, float rating, SkillRank rank);
  void appendHistoryRow(const TrackedMode& mode, float rating, SkillRank rank);
  void loadOrCreateFiles();

  void DrawSettings() override;
  std::string SettingsName() override;
  void AttachUiContext(uintptr_t context) override;

  std::array<std::string, kModeCount> modeVarNames;

  // The clock history rows take their date from; tests fix it.
  using Clock = std::time_t (*)();
  Clock now = [] { return std::time(nullptr); };

 private:
  void createDefaultFiles(const std::filesystem::path& hostDataPath);
  void loadSavedPeaks(const std::filesystem::path& hostDataPath);
  void createModeFile(const std::filesystem::path& hostDataPath, const TrackedMode& mode);
  void createHistoryFile(const std::filesystem::path& hostDataPath);
  // Reads an unread mode's value file again; true once its stored peak is known.
  bool restoreUnreadPeak(const TrackedMode& mode);
  // Puts a peak read from a value file into its variable.
  void restorePeak(const TrackedMode& mode, int32_t value);
  // Finds the rows that earlier runs left waiting: this process's own become its waiting rows,
  // those of processes now gone land before them.
  void findWaitingRows(const std::vector<std::filesystem::directory_entry>& folderEntries);
  // Lands every row that waits, oldest first: other runs' waiting files, then this one's rows in
  // one append; true once none waits. On a failure the rows are kept on the disk, then it is
  // logged.
  bool landWaitingRows(std::chrono::milliseconds lockWait);
  // Writes this process's waiting file anew with the rows that wait, unless it holds them already.
  void keepWaitingRows(const std::filesystem::path& hostDataPath, std::chrono::milliseconds lockWait);
  void drawField(const TrackedMode& mode, int& value);

  // Modes whose value file exists but could not be read, by row: no check may beat a stored
  // peak that was never seen.
  std::array<bool, kModeCount> unreadModes_{};
  // Values whose value file could not be written, by row, written again at the mode's next
  // check and at unload until they land.
  std::array<std::optional<float>, kModeCount> pendingSaves_{};
  // History rows, without line ends, that could not be appended yet, oldest first: they go
  // before any newer row at the next append, at unload and at the next start-up, until they
  // land. This process's waiting file is their copy on the disk.
  std::deque<std::string> pendingRows_;
  // Whether the rows that wait came from a waiting file of an earlier load, and so may have
  // landed before that load ended: the history then tells which did.
  bool pendingMayHaveLanded_ = false;
  // Whether this process's waiting file is there, and whether it holds exactly pendingRows_.
  bool waitingFileExists_ = false;
  bool waitingFileCurrent_ = true;
  // Waiting files of processes now gone, found at start-up; their rows land before ours.
  std::vector<std::filesystem::path> othersWaiting_;
  // Tells highwater-history that a host has the plug-in loaded on this folder, so that it does
  // not restore a value file the plug-in would write over.
  std::unique_ptr<filestore::InUseMark> inUse_;
};

extern "C" {
CORVANMOD_PLUGIN_API std::shared_ptr<CorvanMod::Plugin::CorvanModPlugin>* getPlugin();
CORVANMOD_PLUGIN_API void deleteMe();
CORVANMOD_PLUGIN_API extern CorvanMod::Plugin::PluginDescriptor exports;
}
