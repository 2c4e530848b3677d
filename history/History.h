// The peak history as people and spreadsheets leave it, read into rows, and what it says about
// each mode beside the mode's value file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formats.h"
#include "ModeTable.h"

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31

  // Days since 1 January 1970; what the chart's date axis measures.
  int64_t daysSinceEpoch() const;
  // "dd/mm/yyyy", as the history writes it.
  std::string text() const;
  // The date `days` days after 1 January 1970.
  static Date fromDaysSinceEpoch(int64_t days);
  auto operator<=>(const Date&) const = default;
};

// "dd/mm/yyyy" with a real calendar day, or nothing.
std::optional<Date> parseDate(std::string_view text);

// A row of the history, as its reader hands it on: the texts point into the line being read.
struct HistoryRow {
  const TrackedMode* mode = nullptr;
  int32_t rating = 0;
  std::string_view rank;
  std::optional<Date> date;  // none when the row's date is empty or no date
  int line = 0;              // in the file, counting from 1
  std::string_view text;     // the row as the file holds it
};

// Called for a line that cannot be used, with its number and why.
using Warn = std::function<void(int line, const std::string& why)>;
using RowSink = std::function<void(const HistoryRow& row)>;

// Reads a history piece by piece, in memory bounded by its longest line, handing each row on in
// file order. Takes LF or CR LF line ends, a byte-order mark, blank lines and a missing header;
// skips, with a warning, a line that is not a row of a known mode with a whole-number rating, or
// a last line torn off before its end.
class HistoryReader {
 public:
  HistoryReader(RowSink onRow, Warn warn) : onRow_(std::move(onRow)), warn_(std::move(warn)) {}
  // Reads the whole lines the piece completes; the rest waits for the next piece.
  void feed(std::string_view piece);
  // Reads the last line, which has no line end.
  void finish();

 private:
  void readLine(std::string_view line, bool ended);

  RowSink onRow_;
  Warn warn_;
  std::string partial_;
  int lineNumber_ = 0;
  bool seenContent_ = false;
};

// Reads the history file at `path`, handing each row on.
filestore::ReadOutcome readHistoryFile(const std::filesystem::path& path, const RowSink& onRow, const Warn& warn);

// Rows kept: the texts of each row live as long as the History.
struct History {
  std::deque<std::string> lines;
  std::vector<HistoryRow> rows;

  void keep(const HistoryRow& row);
};

// All the rows of a history's text.
History readHistory(std::string_view text, const Warn& warn);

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

  // The value file holds less than the history's best, or is missing: `restore` raises it.
  bool lost() const;
};

// The seven modes in row order with their value files in `folder`, and no rows counted yet.
std::vector<ModeSummary> valueFilesOf(const std::filesystem::path& folder);
// Counts one row into its mode's summary.
void count(std::vector<ModeSummary>& modes, const HistoryRow& row);
// Both, for rows already read.
std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<HistoryRow>& rows);

// The value file's number, or "missing" or "unreadable".
std::string storedText(const ModeSummary& mode);
// The date of the history's best, "no date" for a row without one, empty without a best.
std::string bestDateText(const ModeSummary& mode);

// The summary as a text table, one line per mode.
std::string formatSummary(const std::vector<ModeSummary>& modes);
// What a mode's note says, or empty when value file and history agree.
std::string summaryNote(const ModeSummary& mode);
