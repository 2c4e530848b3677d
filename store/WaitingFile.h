// What a waiting file holds: what a process could not write yet, oldest first. The history rows it
// could not append, in the history's row form (HistoryRow.h), one per line; then, for each mode
// whose value file it could not replace, one line "<value file>,<value>,<source>", such as
// "duelMMR.txt,1500,peak" (a match's peak) or "duelMMR.txt,1450,typed" (typed in the panel).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileStore.h"
#include "ModeTable.h"
#include "ValueFile.h"

// A value that waits for its mode's value file.
struct WaitingValue {
  int32_t value = 0;
  ValueSource source = ValueSource::matchPeak;

  bool operator==(const WaitingValue&) const = default;
};

// The value that waits once `later` comes after `earlier`: of two match peaks the higher, since
// a peak never goes down; else the later, since a typed value is the player's word and a match's
// peak after it beat it.
WaitingValue laterWaitingValue(const WaitingValue& earlier, const WaitingValue& later);

// The values that wait, one at most per mode, in table order.
using WaitingValues = std::array<std::optional<WaitingValue>, kModeCount>;

// Whether any value waits.
bool anyValue(const WaitingValues& values);

// What a waiting file holds.
struct WaitingContent {
  std::vector<std::string> rows;  // each without its line end
  WaitingValues values;

  bool empty() const;
};

// The text of a waiting file that holds `rows` and `values`.
std::string waitingFileText(const std::deque<std::string>& rows, const WaitingValues& values);
// What a waiting file's text holds; blank lines are nothing.
WaitingContent waitingContent(std::string_view text);
// Reads a waiting file, in bounded memory: a file of more rows than ever wait is `unreadable`.
filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, WaitingContent& content);
