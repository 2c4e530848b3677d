// Whatever the host reports, the built module neither crashes nor writes anything but
// well-formed files; and over a long session the files agree with the variables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <sstream>

#include "ModuleInHost.h"
#include "ModuleLoader.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

using expected::kModes;
using expected::Mode;
const std::string& kMatchEnded = expected::kMatchEndedEvent;
const std::string& kCountdown = expected::kCountdownEvent;

// Each TEST_F becomes a class derived from this one, so the protected base still gives the test
// bodies `host`, `plugin`, `folder()` and `report()`.
class Robustness : public ::testing::Test, protected ModuleInHost {
 protected:
  // The rows below the header, in file order and without their CR LF. The first CR LF ends the
  // header, so the search for rows starts two characters after it.
  std::vector<std::string> historyRows() const {
    std::string text = readBytes(folder() / "HighWater.csv");
    std::vector<std::string> rows;
    std::size_t start = text.find("\r\n") + 2;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      rows.push_back(text.substr(start, end - start));
    }
    // `start` stands just past the last CR LF found, so it equals the size only when no unfinished
    // row follows. An empty file fails here too: npos + 2 wraps to 1, not 0.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return rows;
  }
};

TEST_F(Robustness, HostileReportsGiveWellFormedFilesOnly) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Report {
    int32_t playlist;
    float rating;
    SkillRank rank;
  };
  // The order matters: the rows checked below follow it. The first three, the two for playlist 30,
  // the two for playlists outside the table and the last NaN must add no row, which leaves five.
  const Report reports[] = {
      {10, std::nanf(""), {5, 1, 50}},  {10, -kInf, {5, 1, 50}},         {10, -1e30f, {5, 1, 50}},
      {11, 1e-40f, {kMin, kMin, kMax}}, {13, 5000.0f, {kMax, kMax, 10}}, {28, 1e30f, {-1, -1, 11}},
      {29, kInf, {23, 0, 12}},          {30, 123.0f, {0, 0, kMin}},      {30, 123.0f, {0, 0, -10}},
      {kMax, 9000.0f, {1, 1, 100}},     {kMin, 9000.0f, {1, 1, 100}},    {27, 3.4028235e38f, {22, 2, 10}},
      {27, std::nanf(""), {22, 2, 10}},
  };
  for (const Report& r : reports) report(r.playlist, r.rating, r.rank);
  host.deliverEvent("");
  host.deliverEvent("Function Unknown.Event");

  // Refuses an empty file, "nan", "inf", exponents, fractions and leading zeros.
  const std::regex wholeNumber("-?(0|[1-9][0-9]*)");
  for (const Mode& mode : kModes) {
    const std::string value = readBytes(folder() / (std::string(mode.varName) + ".txt"));
    EXPECT_TRUE(std::regex_match(value, wholeNumber)) << mode.varName << ": " << value;
  }
  EXPECT_EQ(readBytes(folder() / "duelMMR.txt"), "0") << "NaN, -inf and negative ratings are no peak";
  EXPECT_EQ(readBytes(folder() / "doublesMMR.txt"), "0") << "a denormal rating truncates to 0";
  // 1e30 and infinity don't fit an int32_t, so the largest one is expected in their place.
  EXPECT_EQ(readBytes(folder() / "rumbleMMR.txt"), "2147483647");
  EXPECT_EQ(readBytes(folder() / "dropshotMMR.txt"), "2147483647");
  EXPECT_EQ(readBytes(folder() / "snowdayMMR.txt"), "0") << "too few matches";

  const std::regex row("[A-Za-z]+,-?[0-9]+, ?[A-Za-z ]+ Div -?[0-9]+,[0-9]{2}/[0-9]{2}/[0-9]{4}");
  const std::vector<std::string> rows = historyRows();
  // An assertion, not an expectation, because the lines below index up to `rows[4]`.
  ASSERT_EQ(rows.size(), 5u);
  for (const std::string& line : rows) EXPECT_TRUE(std::regex_match(line, row)) << line;
  // The division is written one higher than reported. From the smallest int32_t that gives
  // -2147483647, and from the largest 2147483648, which a 32-bit sum could not hold.
  EXPECT_TRUE(rows[0].starts_with("Doubles,0,Unknown Div -2147483647,")) << rows[0];
  EXPECT_TRUE(rows[1].starts_with("Standard,5000,Unknown Div 2147483648,")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("Rumble,2147483647,Unknown Div 0,")) << rows[2];
  EXPECT_TRUE(rows[3].starts_with("Dropshot,2147483647,Unknown Div 1,")) << rows[3];
  EXPECT_TRUE(rows[4].starts_with("Hoops,2147483647,Supersonic Legend Div 3,")) << rows[4];
}

TEST_F(Robustness, UnknownOrEmptyEventNamesReachNoPlugin) {
  // Online, so that being offline can't be the reason nothing happens.
  host.game.online = true;
  host.startTrace();
  host.deliverEvent("");
  host.deliverEvent(expected::kMatchEndedEvent + " ");
  EXPECT_TRUE(host.takeTrace().empty());
}

TEST_F(Robustness, ThePanelWithoutAContextDrawsNothing) {
  host.startTrace();
  plugin.settings()->DrawSettings();
  EXPECT_TRUE(host.takeTrace().empty());
}

TEST_F(Robustness, TenThousandEventsLeaveOneRowPerNewPeak) {
  // A fixed seed repeats the run with the same standard library. Distributions may differ between
  // libraries, so the expected rows are worked out alongside, not typed in.
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> playlistPick(0, 8);  // seven tracked, two not
  // The mean step is +2.5, so ratings drift upward and peaks keep coming, with dips between them.
  std::uniform_real_distribution<float> step(-40.0f, 45.0f);
  std::uniform_int_distribution<int> matches(5, 40);
  std::map<int32_t, float> rating;
  std::map<std::string, float> peak;
  std::vector<std::string> expectedRows;
  for (int event = 0; event < 10000; ++event) {
    const int pick = playlistPick(random);
    const int32_t playlist = pick < 7 ? kModes[pick].playlist : (pick == 7 ? 12 : 6);
    float& current = rating.try_emplace(playlist, 600.0f).first->second;
    current = std::max(0.0f, current + step(random));
    const SkillRank rank{static_cast<int32_t>(current / 100), event % 4, matches(random)};
    // Every fiftieth event comes offline. The rating still moves then, so a later online event can
    // record a peak that includes that step.
    host.game.online = event % 50 != 0;
    host.game.playlist = playlist;
    host.game.ratings[playlist] = current;
    host.game.ranks[playlist] = rank;
    host.deliverEvent(event % 2 ? kMatchEnded : kCountdown);

    // Nine matches are too few and ten are enough. Leaving at `pick >= 7` also keeps the index
    // into `kModes` below in range.
    if (!host.game.online || rank.matchCount <= 9 || pick >= 7) continue;
    float& stored = peak[kModes[pick].varName];
    // Compared before truncation: 700.2 and then 700.6 are two peaks, and so two rows that both
    // say 700. A mode starts from 0, so a rating of 0 is no peak.
    if (current > stored) {
      stored = current;
      std::ostringstream line;
      line << kModes[pick].historyName << ',' << static_cast<int32_t>(current);
      expectedRows.push_back(line.str());
    }
  }

  std::vector<std::string> rows = historyRows();
  // Keeps what comes before the second comma, mode and peak, since the expected rows hold no rank
  // or date.
  for (std::string& line : rows) line = line.substr(0, line.find(',', line.find(',') + 1));
  EXPECT_EQ(rows, expectedRows);
  // Keeps the comparison above from passing on two empty or very short lists.
  EXPECT_GT(rows.size(), 100u);
  for (const Mode& mode : kModes) {
    const float value = host.findVariable(mode.varName)->value();
    // The variable keeps the peak's fraction, while the file holds it truncated to a whole number.
    EXPECT_EQ(value, peak[mode.varName]) << mode.varName;
    EXPECT_EQ(readBytes(folder() / (std::string(mode.varName) + ".txt")), std::to_string(static_cast<int32_t>(value)))
        << mode.varName;
  }
}

}  // namespace
