// The names of HighWater's files, and the writer a file of a process names.
#include <gtest/gtest.h>

#include "FileNames.h"
#include "HistoryRow.h"
#include "WaitingFile.h"

namespace {

TEST(FileNames, FileNamesTellTheirWriter) {
  EXPECT_EQ(waitingFileName(4242), "HighWater-waiting.4242.csv");
  EXPECT_EQ(waitingFileWriter("HighWater-waiting.4242.csv"), 4242u);
  for (const char* other : {"HighWater-waiting..csv", "HighWater-waiting.42x.csv", "HighWater-waiting.42.csv.42.tmp",
                            "HighWater.csv", "highwater-waiting.42.csv"}) {
    EXPECT_EQ(waitingFileWriter(other), std::nullopt) << other;
  }
  EXPECT_TRUE(isHighWaterFileName("HighWater-waiting.4242.csv"));
  EXPECT_EQ(waitingContent("a\r\n\r\nb\nc").unread, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
