// HighWater keeps the highest rating the player has reached in each ranked mode.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FileStore.h"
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
// The mode whose variable is `varName`, or nullptr.
const TrackedMode* findModeByVarName(std::string_view varName);
// The mode's place in row order, 0 to 6.
std::size_t rowIndex(const TrackedMode& mode);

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

// The same reading rule over a file that arrives in pieces, so that a file of any length is read
// in bounded memory.
class ModeValueReader {
 public:
  // Takes the next piece; false once the number has ended and nothing further can change it.
  bool feed(std::string_view piece);
  int32_t value() const;

 private:
  enum class Stage { blanks, digits, done };
  Stage stage_ = Stage::blanks;
  bool negative_ = false;
  bool anyDigit_ = false;
  int64_t magnitude_ = 0;
};
// Reads a value file by the reading rule, piece by piece in bounded memory: `value` is its
// number when it was read, 0 otherwise.
filestore::ReadOutcome readModeFile(const std::filesystem::path& path, int32_t& value);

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

  // The clock history rows take their date from; tests fix it.
  using Clock = std::time_t (*)();
  Clock now = [] { return std::time(nullptr); };

 private:
  void createDefaultFiles(const std::filesystem::path& hostDataPath);
  void loadSavedPeaks(const std::filesystem::path& hostDataPath);
  void createModeFile(const std::filesystem::path& hostDataPath, const std::string& name);
  void createHistoryFile(const std::filesystem::path& hostDataPath);
  // Reads an unread mode's value file again; true once its stored peak is known.
  bool restoreUnreadPeak(const TrackedMode& mode);
  void drawField(const TrackedMode& mode, int& value);

  // Modes whose value file exists but could not be read, by row: no check may beat a stored
  // peak that was never seen.
  std::array<bool, kModeCount> unreadModes_{};
  // Values whose value file could not be written, by row, written again at the mode's next
  // check and at unload until they land.
  std::array<std::optional<float>, kModeCount> pendingSaves_{};
};

extern "C" {
CORVANMOD_PLUGIN_API std::shared_ptr<CorvanMod::Plugin::CorvanModPlugin>* getPlugin();
CORVANMOD_PLUGIN_API void deleteMe();
CORVANMOD_PLUGIN_API extern CorvanMod::Plugin::PluginDescriptor exports;
}
