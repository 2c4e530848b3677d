// The seven ranked modes HighWater tracks, and the orders in which they are walked.
#include "ModeTable.h"

namespace {

// Holds one fixed table of modes and answers every lookup and ordering with references or pointers
// into it, so a mode has a single address for the whole run. The named references below pick rows
// by position, and the two other orders are built from those names. Moving a row therefore means
// changing its reference too, and it also changes what tableIndex returns.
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

const std::array<TrackedMode, kModeCount>& modesInTableOrder() { return kModes; }

const std::array<const TrackedMode*, kModeCount>& modesInRegistrationOrder() {
  static const std::array<const TrackedMode*, kModeCount> order = {&kStandard, &kDoubles, &kDuel,   &kRumble,
                                                                   &kDropshot, &kHoops,   &kSnowday};
  return order;
}

const std::array<const TrackedMode*, kModeCount>& modesInPanelOrder() {
  // Modes of one panelGroup must stay side by side: three of "Standard Modes", then four of "Extra
  // Modes", make two sections.
  static const std::array<const TrackedMode*, kModeCount> order = {&kStandard, &kDoubles,  &kDuel, &kRumble,
                                                                   &kSnowday,  &kDropshot, &kHoops};
  return order;
}

const TrackedMode* findModeByVarName(std::string_view varName) {
  // Compares the characters, case included, so "duelmmr" finds nothing.
  for (const TrackedMode& mode : kModes) {
    if (varName == mode.varName) return &mode;
  }
  return nullptr;
}

// Matches the spelling used in rows, not the panel's: "SnowDay" is found, "Snow Day" is not.
const TrackedMode* findModeByHistoryName(std::string_view historyName) {
  for (const TrackedMode& mode : kModes) {
    if (historyName == mode.historyName) return &mode;
  }
  return nullptr;
}

// Pointer distance from the first row, so `mode` must be the table's own element and not a copy;
// Hoops gives 6.
std::size_t tableIndex(const TrackedMode& mode) { return static_cast<std::size_t>(&mode - kModes.data()); }

const TrackedMode* findModeByPlaylist(int32_t playlistId) {
  // Searched by value because the ids neither start at 0 nor follow row order: 27 stands in the
  // last row.
  for (const TrackedMode& mode : kModes) {
    if (mode.playlistId == playlistId) return &mode;
  }
  return nullptr;
}
