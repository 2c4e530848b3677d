// What the system must say and write, typed here once from its own texts. Nothing is taken from
// the plug-in's sources, so that a wrong table or text in the plug-in still fails a test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace expected {

struct Mode {
  int32_t playlist;
  const char* varName;
  const char* varDescription;
  const char* historyName;
  const char* panelLabel;
};

// The seven modes in table order: the order of the value files and of the start-up lines.
inline constexpr Mode kModes[] = {
    {10, "duelMMR", "1v1 MMR", "Duel", "1v1"},
    {11, "doublesMMR", "2v2 MMR", "Doubles", "2v2"},
    {13, "standardMMR", "3v3 MMR", "Standard", "3v3"},
    {28, "rumbleMMR", "Rumble MMR", "Rumble", "Rumble"},
    {29, "dropshotMMR", "Dropshot MMR", "Dropshot", "Dropshot"},
    {30, "snowdayMMR", "Snowday MMR", "SnowDay", "Snow Day"},
    {27, "hoopsMMR", "Hoops MMR", "Hoops", "Hoops"},
};

// The mode whose variable is `varName`; one of the seven.
inline const Mode& modeNamed(std::string_view varName) {
  return *std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& mode) { return varName == mode.varName; });
}
inline constexpr const char* kRowOrder[] = {"duelMMR",     "doublesMMR", "standardMMR", "rumbleMMR",
                                            "dropshotMMR", "snowdayMMR", "hoopsMMR"};
inline constexpr const char* kRegistrationOrder[] = {"standardMMR", "doublesMMR", "duelMMR",   "rumbleMMR",
                                                     "dropshotMMR", "hoopsMMR",   "snowdayMMR"};

inline const std::string kCountdownEvent = "Function GameEvent_TA.Countdown.BeginState";
inline const std::string kMatchEndedEvent = "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";

inline const std::string kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";
inline const std::string kHeaderLine = kHistoryHeader + "\r\n";

// Every text the plug-in writes to the host's log, as a line or its start (a file name or the
// folder follows those that end in ": " or that a file name begins), spelled exactly as the
// plug-in writes it, typos included.
inline constexpr const char* kLogTexts[] = {
    "HighWater loaded!",
    "HighWater directory found!",
    "===== Loading saved MMR START =====",
    "===== Loading saved MMR END =====",
    "HighWater directory created!",
    "===== Create default files START =====",
    "===== Create default files END =====",
    "Attempting to pull mmr from: ",
    "MMR value found: ",
    " doesn't exist - Creating it now!",
    "Created file: ",
    "HighWater.csv found! Validating structure...",
    "HighWater.csv successfully validated!",
    "HighWater.csv failed validation!",
    "Expected: GameMode,PeakMMR,Rank,DateAchieved",
    "Recieved: ",
    "HighWater.csv doesn't exist - Creating it now!",
    "Failed to updated MMR in: ",
    "Failed to update HighWater.csv",
    "Failed to read MMR from: ",
    "Failed to read HighWater.csv",
    "Failed to create HighWater directory: ",
    "Too many HighWater.csv rows waiting; dropped the oldest: ",
    "Failed to read HighWater-waiting.",
    "Failed to read a line of HighWater-waiting.",
};

// What start-up logs of a waiting file it cannot read ("Failed to read HighWater-waiting.42.csv"),
// and of each line of one that is neither a row nor a value line, the line after the colon.
inline const std::string kWaitingFileNotRead = "Failed to read ";
inline const std::string kWaitingLineNotRead = "Failed to read a line of ";

// The lines start-up logs after "HighWater loaded!" when it finds the folder and every file
// whole: the folder found, the pass's first and last line, two per mode, two for the history.
inline constexpr std::size_t kLoadPassLines = 1 + 2 + 2 * 7 + 2;

// HighWater's folder below a host data path, and the files in it.
inline std::filesystem::path dataFolder(const std::filesystem::path& dataPath) { return dataPath / "HighWater"; }
inline std::filesystem::path historyFile(const std::filesystem::path& dataPath) {
  return dataFolder(dataPath) / "HighWater.csv";
}
inline std::filesystem::path valueFile(const std::filesystem::path& dataPath, std::string_view varName) {
  return dataFolder(dataPath) / (std::string(varName) + ".txt");
}

// The moment the plug-in's clock is fixed at in process: noon UTC on 5 March 2021, so that its
// rows carry the date 05/03/2021 in every time zone within twelve hours of UTC.
inline constexpr std::time_t kFixedNow = 1614945600;

// The lines of `log` from the first one that begins with `from` up to, not including, the next
// one that begins with `until` (or to the end).
template <typename Lines>
std::vector<std::string> section(const Lines& log, std::string_view from, std::string_view until) {
  auto first = std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(from); });
  if (first == log.end()) return {};
  auto last = std::find_if(first + 1, log.end(), [&](const std::string& line) { return line.starts_with(until); });
  return std::vector<std::string>(first, last);
}

// What corvanhost prints for the plug-in authors' example module replaying its session
// (pluginsdk/example/).
inline constexpr const char* kExampleSessionOutput =
    "MatchCounter loaded\n"
    "MatchCounter: a match ended, 1 so far\n"
    "MatchCounter: a match ended, 2 so far\n"
    "matchesEnded=2\n"
    "| Matches ended: 2\n";

}  // namespace expected
