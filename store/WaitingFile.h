// What a waiting file holds: what a process could not write yet, oldest first. The history rows it
// could not append, in the history's row form (HistoryRow.h), one per line; then, for each mode
// whose value file it could not replace, one line "<value file>,<value>,<source>,<time>", such as
// "duelMMR.txt,1500,peak,<time>" (a match's peak) or "duelMMR.txt,1450,typed,<time>" (typed in
// the panel), <time> being when the value was set (filestore::clockNow). A candidate, a match's
// rating while its value file could not be read, is "duelMMR.txt,1500,candidate,<time>" with the
// row it would add on the line right after it. A line that is none of these stays in the file
// and is never landed. An earlier version wrote value lines without a time: they take the time the
// waiting file was last written, which is no earlier than the value.
//
// How a value that waits lands on its value file is decided here too (weighValue), for the
// plug-in and highwater-history alike.
#pragma once

#include <array>
#include <chrono>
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
  int64_t time = 0;  // when it was set, on filestore::clockNow's scale
  std::string row;   // a candidate's history row; empty for any other value

  bool operator==(const WaitingValue&) const = default;
};

// The one value that does what `earlier` and then `later` do to a value file: a typed value
// replaces whatever came before it; a peak after a typed value raises it, so the two are that
// value typed, raised, at the typed value's time; of two peaks (or two candidates) the higher.
WaitingValue laterWaitingValue(const WaitingValue& earlier, const WaitingValue& later);

// The one value that does what all of `values` do, one after the other in the order they came (by
// their times, an earlier one first where two came at once); none for no value.
std::optional<WaitingValue> valueInOrder(std::vector<WaitingValue> values);

// The values that wait, one at most per mode, in table order.
using WaitingValues = std::array<std::optional<WaitingValue>, kModeCount>;

// Whether any value waits.
bool anyValue(const WaitingValues& values);

// What a waiting file holds.
struct WaitingContent {
  std::vector<std::string> rows;  // each without its line end
  WaitingValues values;
  // Lines that are neither a row nor a value line, kept as they stand and never landed.
  std::vector<std::string> unread;

  // Nothing left to land, and no line kept.
  bool empty() const;
};

// The text of a waiting file that holds `rows`, `values` and the `unread` lines.
std::string waitingFileText(const std::deque<std::string>& rows, const WaitingValues& values,
                            const std::vector<std::string>& unread = {});
// What a waiting file's text holds; blank lines are nothing. A value line without a time takes
// `written`, when the file was last written.
WaitingContent waitingContent(std::string_view text, int64_t written = 0);
// Reads a waiting file, in bounded memory: a file of more rows than ever wait is `unreadable`,
// and nothing of it is read.
filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, WaitingContent& content);

// A value file as a waiting value is weighed against it.
struct StoredValue {
  filestore::ReadOutcome outcome = filestore::ReadOutcome::missing;
  int32_t value = 0;               // when read
  std::optional<int64_t> written;  // when it was last written, where that can be told
};
// Reads the value file at `path`, its number and when it was last written.
StoredValue readStoredValue(const std::filesystem::path& path,
                            std::chrono::milliseconds lockWait = std::chrono::milliseconds(0));

// What becomes of a value file when a value that waits for it lands.
struct Weighing {
  enum class Verdict {
    write,  // the file is to hold `value`
    keep,   // the file stays as it is: it was written after the value came, or holds a higher peak
    waits,  // the value cannot be weighed yet: a peak or candidate beside a file that cannot be read
  };
  Verdict verdict = Verdict::waits;
  int32_t value = 0;
};
// The values that wait in every waiting file of `folder`, each mode's as one (valueInOrder).
WaitingValues valuesWaitingIn(const std::filesystem::path& folder);
// What a value file that holds `stored` holds once `waiting` lands on it, as the plug-in's next
// start lands it: for highwater-history, which weighs what waits as stored, and restores only
// what the start would not undo.
StoredValue onceLanded(StoredValue stored, const std::optional<WaitingValue>& waiting);
// Lands `waiting` on `stored` as if it had landed at its time: nothing undoes what was written
// after it (a file whose time cannot be told is taken for older); a typed value replaces what was
// stored before it; a peak raises it (an equal one is written again); a candidate lands as a peak
// only above it.
Weighing weighValue(const StoredValue& stored, const WaitingValue& waiting);
