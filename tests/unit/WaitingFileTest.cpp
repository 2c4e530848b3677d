// What a waiting file holds: rows and values written and read back alike, only well-formed lines
// read as either, how values that came one after another act as one, and how a value lands on its
// value file by when each came.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "WaitingFile.h"

namespace {

WaitingValue peak(int32_t value, int64_t time = 0) { return {value, ValueSource::matchPeak, time, {}}; }
WaitingValue typed(int32_t value, int64_t time = 0) { return {value, ValueSource::typed, time, {}}; }
WaitingValue candidate(int32_t value, int64_t time, std::string row) {
  return {value, ValueSource::candidate, time, std::move(row)};
}

const std::size_t kDuel = tableIndex(*findModeByVarName("duelMMR"));
const std::size_t kHoops = tableIndex(*findModeByVarName("hoopsMMR"));
const std::size_t kDoubles = tableIndex(*findModeByVarName("doublesMMR"));

TEST(WaitingFile, RowsAndValuesReadBackAsWritten) {
  const std::deque<std::string> rows = {"Duel,1500,Champion I Div 2,05/03/2021", "Hoops,900,Diamond I Div 1,"};
  WaitingValues values;
  values[kDuel] = peak(1500, 1767400000123456789);
  values[kHoops] = typed(-3, 7);
  values[kDoubles] = candidate(1600, 8, "Doubles,1600, Grand Champion I Div 1,05/03/2021");
  const std::vector<std::string> unread = {"no row"};
  const std::string text = waitingFileText(rows, values, unread);
  EXPECT_EQ(text,
            "Duel,1500,Champion I Div 2,05/03/2021\r\nHoops,900,Diamond I Div 1,\r\n"
            "duelMMR.txt,1500,peak,1767400000123456789\r\n"
            "doublesMMR.txt,1600,candidate,8\r\nDoubles,1600, Grand Champion I Div 1,05/03/2021\r\n"
            "hoopsMMR.txt,-3,typed,7\r\nno row\r\n");
  const WaitingContent content = waitingContent(text);
  EXPECT_EQ(content.rows, std::vector<std::string>(rows.begin(), rows.end()));
  EXPECT_EQ(content.values, values);
  EXPECT_EQ(content.unread, unread);
  EXPECT_TRUE(waitingContent("\r\n \r\n").empty());
}

// A line that is neither a row nor a value line as the plug-in writes them is kept apart, never
// landed: garbage, bytes that are no text, a value line torn by a power cut, a candidate without
// its row.
TEST(WaitingFile, OnlyWellFormedLinesAreRowsOrValues) {
  for (const std::string& line : std::vector<std::string>{
           "Duel,1500,peak", "duelMMR,1500,peak,1", "fooMMR.txt,1500,peak,1", "duelMMR.txt,15x0,peak,1",
           "duelMMR.txt,,peak,1", "duelMMR.txt,+15,peak,1", "duelMMR.txt,99999999999,peak,1", "duelMMR.txt,1500,Peak,1",
           "duelMMR.txt,1500,peak,-1", "duelMMR.txt,1500,peak,1x", "duelMMR.txt,1500", "duelMMR.txt,15",
           "duelMMR.txt,1500,peak,1,more", "duelMMR.txt,1500,candidate", "duelMMR.txt,1500,candidate,1", "garbage",
           std::string("\x01\x02\xFF\0\x7F", 5), "Duel,1500"}) {
    const WaitingContent content = waitingContent(line + "\r\n");
    EXPECT_EQ(content.unread, std::vector<std::string>{line}) << testing::PrintToString(line);
    EXPECT_TRUE(content.rows.empty() && !anyValue(content.values)) << testing::PrintToString(line);
  }
  // A candidate's row must be the candidate's: its mode and its rating.
  for (const char* row : {"Doubles,1500,Champion I Div 2,05/03/2021", "Duel,1400,Champion I Div 2,05/03/2021"}) {
    const WaitingContent content = waitingContent(std::string("duelMMR.txt,1500,candidate,1\r\n") + row + "\r\n");
    EXPECT_FALSE(anyValue(content.values)) << row;
  }
}

// Two lines for one value file land in the order they came: of two peaks the higher, whichever
// line stands first.
TEST(WaitingFile, TwoLinesForOneFileLandInTheOrderTheyCame) {
  EXPECT_EQ(waitingContent("duelMMR.txt,1500,peak,2\r\nduelMMR.txt,1400,peak,3\r\n").values[kDuel], peak(1500, 2));
  EXPECT_EQ(waitingContent("duelMMR.txt,1400,peak,3\r\nduelMMR.txt,1500,peak,2\r\n").values[kDuel], peak(1500, 2));
  EXPECT_EQ(waitingContent("duelMMR.txt,1400,typed,3\r\nduelMMR.txt,1500,peak,2\r\n").values[kDuel], typed(1400, 3));
}

// A file an earlier version wrote: its value lines have no time, and take the file's.
TEST(WaitingFile, AnEarlierVersionsLinesTakeTheFilesTime) {
  const WaitingContent content = waitingContent(
      "Duel,1500,Champion I Div 2,05/03/2021\r\nduelMMR.txt,1500,peak\r\n"
      "hoopsMMR.txt,-3,typed\r\n",
      42);
  EXPECT_EQ(content.rows, std::vector<std::string>{"Duel,1500,Champion I Div 2,05/03/2021"});
  EXPECT_EQ(content.values[kDuel], peak(1500, 42));
  EXPECT_EQ(content.values[kHoops], typed(-3, 42));
}

TEST(WaitingFile, ValuesThatCameOneAfterAnotherActAsOne) {
  const struct {
    std::vector<WaitingValue> came;
    WaitingValue together;
  } cases[] = {
      {{peak(1500, 1), peak(1400, 2)}, peak(1500, 1)},
      {{peak(1400, 1), peak(1500, 2)}, peak(1500, 2)},
      {{peak(1500, 1), typed(1200, 2)}, typed(1200, 2)},
      {{typed(1200, 1), typed(1100, 2)}, typed(1100, 2)},
      // Typed, then reached above it: that value, typed, at the typed value's time.
      {{typed(1300, 1), peak(1350, 2)}, typed(1350, 1)},
      {{typed(1300, 1), peak(1250, 2)}, typed(1300, 1)},
      // Out of order, they are taken in order.
      {{typed(1200, 2), peak(1500, 1)}, typed(1200, 2)},
      {{peak(1600, 3), typed(1300, 1), peak(1400, 2)}, typed(1600, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valueInOrder(c.came), c.together) << testing::PrintToString(c.came.size());
  }
  EXPECT_EQ(valueInOrder({}), std::nullopt);
}

// A value lands as if it had landed at its time: nothing it came before is undone.
TEST(WaitingFile, AValueLandsAsAtItsTime) {
  using Verdict = Weighing::Verdict;
  using filestore::ReadOutcome;
  const StoredValue before{ReadOutcome::read, 1400, 10};  // written before the values came, at 10
  const StoredValue after{ReadOutcome::read, 1400, 30};   // written after them
  const StoredValue missing{ReadOutcome::missing, 0, std::nullopt};
  const StoredValue unreadable{ReadOutcome::unreadable, 0, 10};
  const StoredValue unknown{ReadOutcome::read, 1400, std::nullopt};
  const std::string row = "Duel,1500,Champion I Div 2,05/03/2021";
  const struct {
    StoredValue stored;
    WaitingValue waiting;
    Verdict verdict;
    int32_t value;
  } cases[] = {
      {before, typed(1300, 20), Verdict::write, 1300},
      {before, peak(1500, 20), Verdict::write, 1500},
      {before, peak(1400, 20), Verdict::write, 1400},
      {before, peak(1300, 20), Verdict::keep, 1400},
      {before, candidate(1500, 20, row), Verdict::write, 1500},
      {before, candidate(1400, 20, row), Verdict::keep, 1400},
      {after, typed(1300, 20), Verdict::keep, 1400},
      {after, peak(1500, 20), Verdict::keep, 1400},
      {after, candidate(1500, 20, row), Verdict::keep, 1400},
      {missing, peak(1500, 20), Verdict::write, 1500},
      {missing, typed(1300, 20), Verdict::write, 1300},
      {unreadable, typed(1300, 20), Verdict::write, 1300},
      {unreadable, peak(1500, 20), Verdict::waits, 0},
      {unreadable, candidate(1500, 20, row), Verdict::waits, 0},
      {unknown, typed(1300, 20), Verdict::write, 1300},
      {unknown, peak(1300, 20), Verdict::keep, 1400},
  };
  for (const auto& c : cases) {
    const Weighing weighed = weighValue(c.stored, c.waiting);
    EXPECT_EQ(weighed.verdict, c.verdict) << c.waiting.value << " at " << c.waiting.time;
    EXPECT_EQ(weighed.value, c.value) << c.waiting.value << " at " << c.waiting.time;
  }
}

// A file larger than ever waits is not read in part: nothing of it lands.
TEST(WaitingFile, AnOversizedFileIsReadAsNothing) {
  TempDir folder;
  const std::filesystem::path path = folder.path() / "HighWater-waiting.7.csv";
  std::string text;
  while (text.size() <= (std::size_t{4} << 20)) text += "Duel,1500,Champion I Div 2,05/03/2021\r\n";
  writeBytes(path, text);
  WaitingContent content;
  EXPECT_EQ(readWaitingFile(path, content), filestore::ReadOutcome::unreadable);
  EXPECT_TRUE(content.empty());
}

}  // namespace
