// HighWater keeps the highest rating the player has reached in each ranked mode.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "corvanmod/plugin.h"

// One ranked mode HighWater tracks, with every text that names it.
struct TrackedMode {
  int32_t playlistId;
  const char* varName;
  const char* varDescription;
  const char* historyName;
  const char* panelLabel;
  const char* panelTooltip;
  const char* panelGroup;
};

inline constexpr std::size_t kModeCount = 7;

// The modes in row order: the order of the value files and of the start-up log lines.
const std::array<TrackedMode, kModeCount>& modesInRowOrder();
// The order in which the variables are registered and the panel reads them.
const std::array<const TrackedMode*, kModeCount>& modesInRegistrationOrder();
// The order of the panel's fields; a field whose panelGroup differs from the one before it
// starts a new section.
const std::array<const TrackedMode*, kModeCount>& modesInPanelOrder();
// The mode played in `playlistId`, or nullptr when that playlist is not tracked.
const TrackedMode* findModeByPlaylist(int32_t playlistId);

inline constexpr std::string_view kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";
inline constexpr const char* kCountdownEvent = "Function GameEvent_TA.Countdown.BeginState";
inline constexpr const char* kMatchEndedEvent = "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";

// A rating as the whole number the files show: truncated toward zero, saturated at the 32-bit
// limits, and 0 for a value that is not a number.
int32_t wholeRating(float rating);
// The game's title for a rank tier, "Unknown" outside 0 to 22.
std::string rankTitle(int32_t tier);
// The integer at the start of a value file's text, read as a stream extraction would: leading
// white space skipped, an optional sign, digits up to the first other character, saturated at
// the 32-bit limits, and 0 when there is no digit.
int32_t parseModeValue(std::string_view text);
// The first line of a text, without its LF or CR LF.
std::string_view firstLine(std::string_view text);
// "dd/mm/yyyy" in local time; empty when the time has no local calendar date.
std::string formatHistoryDate(std::time_t when);
// One history row without its line end.
std::string formatHistoryRow(std::string_view mode, float rating, SkillRank rank, std::string_view date);

// Where HighWater keeps its files below the host data path.
std::filesystem::path dataFolderOf(const std::filesystem::path& hostDataPath);
std::filesystem::path modeFilePath(const std::filesystem::path& hostDataPath, std::string_view varName);
std::filesystem::path historyFilePath(const std::filesystem::path& hostDataPath);

class HighWater : public CorvanMod::Plugin::CorvanModPlugin, public CorvanMod::Plugin::PluginSettingsWindow {
 public:
  HighWater();

  void onLoad() override;
  void onUnload() override;

  void onGameEvent(std::string eventName);
  void recordPeak(int32_t playlistId, float rating, SkillRank rank);
  void saveModeFile(float value, std::string variableName);
  void appendHistoryRow(std::string mode, float rating, SkillRank rank);
  void loadOrCreateFiles();

  void DrawSettings() override;
  std::string SettingsName() override;
  void AttachUiContext(uintptr_t context) override;

  std::array<std::string, kModeCount> modeVarNames;

 private:
  void drawField(const TrackedMode& mode, int& value);
};

extern "C" {
CORVANMOD_PLUGIN_API std::shared_ptr<CorvanMod::Plugin::CorvanModPlugin>* getPlugin();
CORVANMOD_PLUGIN_API void deleteMe();
CORVANMOD_PLUGIN_API extern CorvanMod::Plugin::PluginDescriptor exports;
}
