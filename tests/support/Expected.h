// What the system must say and write, typed here once from its own texts. Nothing is taken from
// the plug-in's sources, so that a wrong table or text in the plug-in still fails a test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace expected {

struct Mode {
  int32_t playlist;
  const char* varName;
  const char* historyName;
  const char* panelLabel;
};

// The seven modes in row order: the order of the value files and of the start-up lines.
inline constexpr Mode kModes[] = {
    {10, "duelMMR", "Duel", "1v1"},
    {11, "doublesMMR", "Doubles", "2v2"},
    {13, "standardMMR", "Standard", "3v3"},
    {28, "rumbleMMR", "Rumble", "Rumble"},
    {29, "dropshotMMR", "Dropshot", "Dropshot"},
    {30, "snowdayMMR", "SnowDay", "Snow Day"},
    {27, "hoopsMMR", "Hoops", "Hoops"},
};
inline constexpr const char* kRowOrder[] = {"duelMMR",     "doublesMMR", "standardMMR", "rumbleMMR",
                                            "dropshotMMR", "snowdayMMR", "hoopsMMR"};
inline constexpr const char* kRegistrationOrder[] = {"standardMMR", "doublesMMR", "duelMMR",   "rumbleMMR",
                                                     "dropshotMMR", "hoopsMMR",   "snowdayMMR"};

inline const std::string kCountdownEvent = "Function GameEvent_TA.Countdown.BeginState";
inline const std::string kMatchEndedEvent = "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";

inline const std::string kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";
inline const std::string kHeaderLine = kHistoryHeader + "\r\n";

// The moment the plug-in's clock is fixed at in process: noon UTC on 5 March 2021, so that its
// rows carry the date 05/03/2021 in every time zone within twelve hours of UTC.
inline constexpr std::time_t kFixedNow = 1614945600;

// The lines of `log` from the first one that begins with `from` up to, not including, the next
// one that begins with `until` (or to the end).
inline std::vector<std::string> section(const std::vector<std::string>& log, std::string_view from,
                                        std::string_view until) {
  auto first = std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(from); });
  if (first == log.end()) return {};
  auto last = std::find_if(first + 1, log.end(), [&](const std::string& line) { return line.starts_with(until); });
  return std::vector<std::string>(first, last);
}

}  // namespace expected
