// What a history row holds, as the plug-in writes it: "Mode,rating,rank Div n,dd/mm/yyyy", each
// row ending in CR LF, below the header. A waiting file (WaitingFile.h) holds rows of the same form.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The history's first line, and the header check's one reference.
inline constexpr std::string_view kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";
// What a history starts with, whoever makes it: its header line.
inline std::string historyStart() { return std::string(kHistoryHeader) + "\r\n"; }

// The game's title for a rank tier, "Unknown" outside 0 to 22.
std::string rankTitle(int32_t tier);
// "dd/mm/yyyy" in local time; empty when the time has no local calendar date.
std::string formatHistoryDate(std::time_t when);
// One history row without its line end.
std::string formatHistoryRow(std::string_view mode, float rating, int32_t tier, int32_t division,
                             std::string_view date);

// The lines of UTF-8 text that hold anything but blanks, without their line ends.
std::vector<std::string_view> filledLines(std::string_view text);
