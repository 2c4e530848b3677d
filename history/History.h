// The peak history as people and spreadsheets leave it, read into rows, and what it says about
// each mode beside the mode's value file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HighWater.h"

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31

  // Days since 1 January 1970; what the chart's date axis measures.
  int64_t daysSinceEpoch() const;
  // "dd/mm/yyyy", as the history writes it.
  std::string text() const;
  auto operator<=>(const Date&) const = default;
};

// "dd/mm/yyyy" with a real calendar day, or nothing.
std::optional<Date> parseDate(std::string_view text);

struct HistoryRow {
  const TrackedMode* mode = nullptr;
  int32_t rating = 0;
  std::string rank;
  std::optional<Date> date;  // none when the row's date is empty or no date
  int line = 0;              // in the file, counting from 1
  std::string text;          // the row as the file holds it
};

// Called for a line that cannot be used, with its number and why.
using Warn = std::function<void(int line, const std::string& why)>;

// The rows of a history's text, in file order. Takes LF or CR LF line ends, a byte-order mark,
// blank lines and a missing header; skips, with a warning, a line that is not a row of a known
// mode with a whole-number rating, or a last line torn off before its end.
std::vector<HistoryRow> readHistory(std::string_view text, const Warn& warn);

// One mode: its value file and what the history says of it.
struct ModeSummary {
  const TrackedMode* mode = nullptr;
  filestore::ReadOutcome stored = filestore::ReadOutcome::missing;
  int32_t storedValue = 0;
  std::optional<HistoryRow> best;  // the highest rating; the earliest row of it
  std::size_t peaks = 0;

  // The value file holds less than the history's best, or is missing: `restore` raises it.
  bool lost() const;
};

// The seven modes in row order, for the data folder `folder` and its history's `rows`.
std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<HistoryRow>& rows);

// The summary as a text table, one line per mode.
std::string formatSummary(const std::vector<ModeSummary>& modes);
// What a mode's note says, or empty when value file and history agree.
std::string summaryNote(const ModeSummary& mode);
