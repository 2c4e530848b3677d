// What a waiting file holds: rows and values written and read back alike, and which value lands
// when two wait for one file.
#include <gtest/gtest.h>

#include "WaitingFile.h"

namespace {

constexpr WaitingValue peak(int32_t value) { return {value, ValueSource::matchPeak}; }
constexpr WaitingValue typed(int32_t value) { return {value, ValueSource::typed}; }

TEST(WaitingFile, RowsAndValuesReadBackAsWritten) {
  const std::deque<std::string> rows = {"Duel,1500,Champion I Div 2,05/03/2021", "Hoops,900,Diamond I Div 1,"};
  WaitingValues values;
  values[tableIndex(*findModeByVarName("duelMMR"))] = peak(1500);
  values[tableIndex(*findModeByVarName("hoopsMMR"))] = typed(-3);
  const std::string text = waitingFileText(rows, values);
  EXPECT_EQ(text,
            "Duel,1500,Champion I Div 2,05/03/2021\r\nHoops,900,Diamond I Div 1,\r\n"
            "duelMMR.txt,1500,peak\r\nhoopsMMR.txt,-3,typed\r\n");
  const WaitingContent content = waitingContent(text);
  EXPECT_EQ(content.rows, std::vector<std::string>(rows.begin(), rows.end()));
  EXPECT_EQ(content.values, values);
  EXPECT_TRUE(waitingContent("\r\n \r\n").empty());
}

TEST(WaitingFile, OnlyAWellFormedValueLineIsAValue) {
  // Each of these is kept as a row: it names no mode's value file, or its number or source is
  // not one the plug-in writes.
  for (const char* line : {"Duel,1500,peak", "duelMMR,1500,peak", "fooMMR.txt,1500,peak", "duelMMR.txt,15x0,peak",
                           "duelMMR.txt,,peak", "duelMMR.txt,+15,peak", "duelMMR.txt,99999999999,peak",
                           "duelMMR.txt,1500,Peak", "duelMMR.txt,1500,peak,", "duelMMR.txt,1500"}) {
    const WaitingContent content = waitingContent(std::string(line) + "\r\n");
    EXPECT_EQ(content.rows, std::vector<std::string>{line}) << line;
  }
  // Of two lines for one file, the later is read.
  const WaitingContent twice = waitingContent("duelMMR.txt,1500,peak\r\nduelMMR.txt,1400,typed\r\n");
  EXPECT_EQ(twice.values[tableIndex(*findModeByVarName("duelMMR"))], typed(1400));
}

TEST(WaitingFile, OfTwoPeaksTheHigherWaitsElseTheLater) {
  const struct {
    WaitingValue earlier, later, waits;
  } cases[] = {
      {peak(1500), peak(1400), peak(1500)},    {peak(1400), peak(1500), peak(1500)},
      {peak(1500), typed(1200), typed(1200)},  {typed(1200), peak(1300), peak(1300)},
      {typed(1200), typed(1100), typed(1100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(laterWaitingValue(c.earlier, c.later), c.waits) << c.earlier.value << " then " << c.later.value;
  }
}

}  // namespace
