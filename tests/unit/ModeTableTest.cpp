// The mode table: every text of each mode, and its three orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Expected.h"
#include "HighWater.h"

namespace {

// Gives the variable names in the order of the pointers, so that a walk can be compared as a list
// of texts.
std::vector<std::string> names(const std::array<const TrackedMode*, kModeCount>& modes) {
  std::vector<std::string> result;
  for (const TrackedMode* mode : modes) result.push_back(mode->varName);
  return result;
}

TEST(ModeTable, TrackedPlaylistsFindTheirRows) {
  const std::pair<int32_t, const char*> cases[] = {
      {10, "duelMMR"},   {11, "doublesMMR"},  {13, "standardMMR"}, {27, "hoopsMMR"},
      {28, "rumbleMMR"}, {29, "dropshotMMR"}, {30, "snowdayMMR"},
  };
  for (const auto& [playlist, varName] : cases) {
    const TrackedMode* mode = findModeByPlaylist(playlist);
    // Stops the test here on a null result, which the next lines would dereference.
    ASSERT_NE(mode, nullptr) << playlist;
    EXPECT_STREQ(mode->varName, varName);
    EXPECT_EQ(mode->playlistId, playlist);
  }
}

// The numbers next to the tracked ones, 9, 12, 14, 26 and 31, catch a lookup by range, and -10 one
// that ignores the sign.
TEST(ModeTable, OtherPlaylistsFindNothing) {
  for (int32_t playlist : {12, 14, 26, 31, 0, 9, -1, -10, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(findModeByPlaylist(playlist), nullptr) << playlist;
  }
}

TEST(ModeTable, WalksAreInTheirOrders) {
  std::vector<std::string> rowOrder;
  // This walk yields the modes themselves, not pointers to them, so names() cannot take it.
  for (const TrackedMode& mode : modesInTableOrder()) rowOrder.push_back(mode.varName);
  EXPECT_EQ(rowOrder, std::vector<std::string>(std::begin(expected::kRowOrder), std::end(expected::kRowOrder)));
  EXPECT_EQ(names(modesInRegistrationOrder()),
            std::vector<std::string>(std::begin(expected::kRegistrationOrder), std::end(expected::kRegistrationOrder)));
  EXPECT_EQ(names(modesInPanelOrder()), (std::vector<std::string>{"standardMMR", "doublesMMR", "duelMMR", "rumbleMMR",
                                                                  "snowdayMMR", "dropshotMMR", "hoopsMMR"}));
  // The modes of a group must stand together in panel order: three standard ones, then four extra.
  std::vector<std::string> groups;
  for (const TrackedMode* mode : modesInPanelOrder()) groups.push_back(mode->panelGroup);
  EXPECT_EQ(groups, (std::vector<std::string>{"Standard Modes", "Standard Modes", "Standard Modes", "Extra Modes",
                                              "Extra Modes", "Extra Modes", "Extra Modes"}));
}

// The spellings differ on purpose of use: variable name, description, history and panel each have
// their own text. Making them alike would change the name rows are written under or the variable's
// name.
TEST(ModeTable, SnowDayKeepsItsFourSpellings) {
  const TrackedMode* mode = findModeByPlaylist(30);
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->varName, "snowdayMMR");
  EXPECT_STREQ(mode->varDescription, "Snowday MMR");
  EXPECT_STREQ(mode->historyName, "SnowDay");
  EXPECT_STREQ(mode->panelLabel, "Snow Day");
  EXPECT_STREQ(mode->panelTooltip, "Manually update Snow Day peak");
}

// Entry i of modeVarNames belongs to row i of the table, so a new table order must move both. The
// console and game pointers are null in a newly made instance.
TEST(ModeTable, InstanceCarriesTheNamesInRowOrder) {
  HighWater plugin;
  for (std::size_t i = 0; i < kModeCount; ++i) EXPECT_EQ(plugin.modeVarNames[i], modesInTableOrder()[i].varName);
  EXPECT_EQ(plugin.console, nullptr);
  EXPECT_EQ(plugin.game, nullptr);
}

}  // namespace
