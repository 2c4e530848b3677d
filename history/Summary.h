// What the history says about each mode beside the mode's value file, the folder it is read in,
// the restore, and the text the tool prints.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HistoryReader.h"

// A mode's best peak in the history.
struct Peak {
  int32_t rating = 0;
  std::string rank;
  std::optional<Date> date;
  int line = 0;
};

// One mode: its value file and what the history says of it.
struct ModeSummary {
  const TrackedMode* mode = nullptr;
  filestore::ReadOutcome stored = filestore::ReadOutcome::missing;
  int32_t storedValue = 0;
  std::optional<Peak> best;  // the highest rating; the earliest row of it
  std::size_t peaks = 0;

  // The value file holds less than the history's best, or is missing, and the best is no
  // negative number: `restore` raises it.
  bool lost() const;
};

// The folder HighWater keeps its files in, found from the host data path or that folder itself;
// when `given` is no folder or holds none of HighWater's files, no folder and why, in words fit
// for a terminal.
struct FolderLookup {
  std::filesystem::path folder;
  std::string problem;
};
FolderLookup findHighWaterFolder(const std::filesystem::path& given);

// The seven modes in table order, nothing read yet.
std::vector<ModeSummary> trackedModes();
// Reads each mode's value file in `folder`, a value that waits for it (`waiting`) weighed as what
// it will hold once that lands (onceLanded, as the plug-in's next start lands it). Read after the history, so that a
// peak the plug-in stores between the two reads shows as a value file above the history, never as a lost peak.
void readValueFiles(const std::filesystem::path& folder, const WaitingValues& waiting, std::vector<ModeSummary>& modes);
// Makes `row` its mode's best so far: addToSummary's rare step, kept out of its line.
void takeAsBest(ModeSummary& summary, const ReadRow& row);
// Counts one row into its mode's summary. Inline: every row of a long history comes here, and
// few of them are a new best.
inline void addToSummary(std::vector<ModeSummary>& modes, const ReadRow& row) {
  // The summaries stand in table order, as the modes' table does.
  ModeSummary& summary = modes[static_cast<std::size_t>(row.mode - modes.front().mode)];
  ++summary.peaks;
  if (!summary.best || row.rating > summary.best->rating) takeAsBest(summary, row);
}
// Both, for rows already read.
std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<ReadRow>& rows,
                                   const WaitingValues& waiting);

// The value file's number, or "missing" or "unreadable".
std::string storedText(const ModeSummary& mode);
// The date of the history's best, "no date" for a row without one, empty without a best.
std::string bestDateText(const ModeSummary& mode);

// The summary's columns, as the text table and the report's table head them.
inline constexpr std::array<const char*, 7> kSummaryColumns = {"Mode",  "Stored", "Best in history", "Date", "Rank",
                                                               "Peaks", "Note"};
// The summary as a text table, one line per mode, its columns aligned by characters.
std::string formatSummary(const std::vector<ModeSummary>& modes);
// What a mode's note says, or empty when value file and history agree.
std::string summaryNote(const ModeSummary& mode);
// How many of the history's lines were used and how many could not be, in a sentence.
std::string readingNote(const HistoryReading& reading);

enum class RestoreOutcome { restored, raisedMeanwhile, unreadable, notWritten };

// Raises the value file at `path` to `best`, reading it once more right before the write, with the
// value that waits for it weighed as the plug-in's next start lands it: a value raised to `best`
// or more meanwhile is never lowered, a file turned unreadable is left alone,
// and a missing file is created only where no other writer made one meanwhile. Never writes a
// negative number.
RestoreOutcome restoreValueFile(const std::filesystem::path& path, int32_t best);

// Text from the files, made safe for a terminal, the terminal's rule for control characters: C0
// and C1 controls and DEL shown escaped ("\x1b"), bytes that are no UTF-8 shown as U+FFFD, since
// a terminal acts on all of them. (The plug-in's log lines follow the log's rule, appendLogText
// in Source/HeaderCheck.h, which keeps every other byte as it stands.)
std::string terminalText(std::string_view text);
