// HighWater keeps the highest rating the player has reached in each ranked mode.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileNames.h"
#include "FileStore.h"
#include "ModeTable.h"
#include "WaitingWrites.h"
#include "corvanmod/plugin.h"

class HighWater : public CorvanMod::Plugin::CorvanModPlugin, public CorvanMod::Plugin::PluginSettingsWindow {
 public:
  HighWater();

  void onLoad() override;
  void onUnload() override;

  void onGameEvent(std::string eventName);
  void recordPeak(int32_t playlistId, float rating, SkillRank rank);
  // Stores `value`, as given, in the value file of the mode whose variable is `variableName`; a
  // name that is no mode's variable stores nothing.
  void saveModeFile(float value, std::string variableName);
  // Stores the mode's value (a match's peak never lowers the file); a value that does not land
  // waits on the disk.
  void saveModeFile(const TrackedMode& mode, float value, ValueSource source);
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
  void createDefaultFiles(const DataPaths& paths);
  void loadSavedPeaks(const DataPaths& paths);
  void restoreSavedPeaks(const DataPaths& paths);
  void checkHistoryHeader(const DataPaths& paths);
  void createValueFile(const std::filesystem::path& path, const TrackedMode& mode);
  void createHistoryFile(const std::filesystem::path& path);
  // Reads an unread mode's value file again; true once its stored peak is known.
  bool restoreUnreadPeak(const TrackedMode& mode);
  // Puts a value that still waits for its value file into its variable: a typed value as typed,
  // a match's peak when it is higher; a candidate waits unseen.
  void showWaitingValue(const TrackedMode& mode, const WaitingValue& value);
  // Puts a peak read from a value file into its variable.
  void restorePeak(const TrackedMode& mode, int32_t value);
  // Lands what waits of `writes`; each failure, once what failed is kept on the disk, is logged.
  // The values that still wait are returned.
  WaitingValues landWaiting(WaitingWrites::Writes writes, std::chrono::milliseconds lockWait);
  void drawField(const TrackedMode& mode, int& value);

  // Modes whose value file exists but could not be read, in table order: no check may beat a
  // stored peak that was never seen.
  std::array<bool, kModeCount> unreadModes_{};
  // History rows that could not be appended yet, and values whose value file could not be
  // written: a row goes before any newer row at the next append, a value is written again at its
  // mode's next check; both at unload and at the next start-up, until they land.
  WaitingWrites waitingWrites_;
  // Tells highwater-history that a host has the plug-in loaded on this folder, so that it does
  // not restore a value file the plug-in would write over, and other hosts that this run's
  // waiting and temporary files are still its own.
  std::unique_ptr<filestore::InUseMark> inUse_;
};

extern "C" {
CORVANMOD_PLUGIN_API std::shared_ptr<CorvanMod::Plugin::CorvanModPlugin>* getPlugin();
CORVANMOD_PLUGIN_API void deleteMe();
CORVANMOD_PLUGIN_API extern CorvanMod::Plugin::PluginDescriptor exports;
}
