// What a history row holds: as the plug-in writes it, "Mode,rating,rank Div n,dd/mm/yyyy", each
// row ending in CR LF, below the header; and the one reading of a row in any form a spreadsheet
// leaves, for highwater-history's reader and the plug-in's landing check alike. A waiting file
// (WaitingFile.h) holds rows of the plug-in's form.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "CsvFields.h"
#include "Dates.h"
#include "ModeTable.h"

// The history's first line, and the header check's one reference.
inline constexpr std::string_view kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";
// What a history starts with, whoever makes it: its header line.
inline std::string historyStart() { return std::string(kHistoryHeader) + "\r\n"; }

// The game's title for a rank tier, "Unknown" outside 0 to 22.
std::string rankTitle(int32_t tier);
// "dd/mm/yyyy" in local time; empty when the time has no local calendar date.
std::string formatHistoryDate(std::time_t when);
// One history row without its line end.
std::string formatHistoryRow(std::string_view mode, float rating, int32_t tier, int32_t division,
                             std::string_view date);
// Rows as lines of the history, each ended by CR LF, in one piece made at its whole size: a
// waiting file is written whole at each new row, and may hold thousands.
template <typename Rows>
std::string historyLines(const Rows& rows) {
  std::size_t size = 0;
  for (const std::string& row : rows) size += row.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& row : rows) text.append(row).append("\r\n");
  return text;
}

// The lines of UTF-8 text that hold anything but blanks, without their line ends.
std::vector<std::string_view> filledLines(std::string_view text);

// What a row of the history says besides its date, in whatever form it stands: its mode, its
// whole-number rating and its rank.
struct RowContent {
  const TrackedMode* mode = nullptr;
  int32_t rating = 0;
  std::string_view rank;
};

// What a line of the history says as a row, its date as written. The texts point into the line, or
// into the fields it was split into.
struct RowMeaning : RowContent {
  std::string_view dateText;
  DateReading date;  // none for a date that is empty or no date
};

// What a line is: a row, or why it is none.
enum class RowVerdict { row, header, tooFew, unknownMode, ratingNotWhole };
// Reads `line` (no line end) as a row, split into `fields` (CsvFields.h: any separator, quotes,
// blanks): a known mode, a whole-number rating, a rank and a date read as DateReading reads it.
// `header` only where `mayBeHeader`. `row` is filled as far as the line is read.
RowVerdict readRowMeaning(std::string_view line, bool mayBeHeader, CsvFields& fields, RowMeaning& row);
