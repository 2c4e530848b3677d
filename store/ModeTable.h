// The seven ranked modes HighWater tracks, every text that names each, and the orders in which
// they are walked. Shared by the plug-in and highwater-history.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The modes in table order, the order of the table's rows: the order of the value files and of the
// start-up log lines.
const std::array<TrackedMode, kModeCount>& modesInTableOrder();
// The order in which the variables are registered and the panel reads them.
const std::array<const TrackedMode*, kModeCount>& modesInRegistrationOrder();
// The order of the panel's fields; a field whose panelGroup differs from the one before it
// starts a new section.
const std::array<const TrackedMode*, kModeCount>& modesInPanelOrder();
// The mode played in `playlistId`, or nullptr when that playlist is not tracked.
const TrackedMode* findModeByPlaylist(int32_t playlistId);
// The mode whose variable is `varName`, or nullptr.
const TrackedMode* findModeByVarName(std::string_view varName);
// The mode whose history rows are named `historyName`, or nullptr.
const TrackedMode* findModeByHistoryName(std::string_view historyName);
// The mode's place in table order, 0 to 6.
std::size_t tableIndex(const TrackedMode& mode);

// The bounds of every mode variable: the host keeps a value set outside them inside them.
inline constexpr int32_t kLowestPeak = 0;
inline constexpr int32_t kHighestPeak = 10000;
