// A row of the history as highwater-history reads it, where rows and notes about lines go, and
// the words those notes share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Dates.h"
#include "HistoryRow.h"
#include "ModeTable.h"
#include "ValueFile.h"

// A rating outside the variables' bounds is kept, but flagged as suspicious.
inline bool suspicious(int32_t rating) { return rating < kLowestPeak || rating > kHighestPeak; }
// Text from a file, in double quotes, as the notes about lines show it.
inline std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}
inline std::string boundsText() { return std::to_string(kLowestPeak) + " to " + std::to_string(kHighestPeak); }

// A row of the history as highwater-history reads it, its date settled (what a line says is
// store/HistoryRow.h): the texts point into the line being read.
struct ReadRow : RowContent {
  std::optional<Date> date;  // none when the row's date is empty or no date
  int line = 0;              // in the file, counting from 1
  std::string_view text;     // the row as the file holds it
};

// Called for a line that cannot be used, with its number and why.
using Warn = std::function<void(int line, const std::string& why)>;
using RowSink = std::function<void(const ReadRow& row)>;
