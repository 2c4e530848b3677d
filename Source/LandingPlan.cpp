// Where rows that waited land in the history, decided from its content alone.
#include "LandingPlan.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "CsvFields.h"
#include "Dates.h"
#include "HistoryRow.h"
#include "ModeTable.h"
#include "TextEncoding.h"

namespace {

// What a line of the history says, read as highwater-history reads a row: none for a line it
// would not use as a row.
struct RowMeaning {
  const TrackedMode* mode = nullptr;
  int32_t rating = 0;
  std::string rank;
  std::string dateText;
  DateReading date;
};

std::optional<RowMeaning> meaningOf(std::string_view line) {
  CsvFields fields;
  if (splitHistoryLine(line, false, fields) != LineFields::row) return std::nullopt;
  RowMeaning meaning;
  meaning.mode = findModeByHistoryName(fields.field[0]);
  const std::string_view rating = fields.field[1];
  const auto [stop, failure] = std::from_chars(rating.data(), rating.data() + rating.size(), meaning.rating);
  if (meaning.mode == nullptr || rating.empty() || failure != std::errc() || stop != rating.data() + rating.size())
    return std::nullopt;
  meaning.rank = fields.field[2];
  meaning.dateText = fields.field[3];
  meaning.date = readDate(meaning.dateText);
  return meaning;
}

// Whether a history line that means `line` is the plug-in's row that means `row`: its date read
// either way round where it could be either, as a spreadsheet may have swapped day and month.
bool sameRow(const RowMeaning& line, const RowMeaning& row) {
  if (line.mode != row.mode || line.rating != row.rating || line.rank != row.rank) return false;
  if (row.date.kind == DateReading::Kind::none || line.date.kind == DateReading::Kind::none)
    return line.dateText == row.dateText;
  return line.date.date == row.date.date ||
         (line.date.kind == DateReading::Kind::ambiguous && line.date.monthFirst == row.date.date);
}

// The meanings of the history's whole lines that hold anything, as UTF-8.
std::vector<std::optional<RowMeaning>> lineMeanings(std::string_view whole, TextEncoding encoding) {
  std::string text = encoding == TextEncoding::utf8
                         ? std::string(whole)
                         : utf16ToUtf8(whole.substr(std::min(markSize(encoding), whole.size())), encoding);
  // The first line goes without a UTF-8 mark a spreadsheet saved before it, as the reader reads it.
  text.erase(0, utf8MarkSize(text));
  std::vector<std::optional<RowMeaning>> meanings;
  for (const std::string_view line : filledLines(text)) meanings.push_back(meaningOf(line));
  return meanings;
}

}  // namespace

filestore::AppendPlan landingPlan(std::string_view history, const std::vector<std::string>& rows) {
  filestore::AppendPlan plan{history.size(), {}};
  const auto rowsFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < rows.size(); ++i) plan.lines += rows[i] + "\r\n";
    return plan;
  };
  if (rows.empty()) return plan;
  const TextEncoding encoding = encodingOf(history);
  const std::size_t linesEnd = wholeLinesEnd(history, encoding);
  const std::vector<std::optional<RowMeaning>> lines = lineMeanings(history.substr(0, linesEnd), encoding);
  std::vector<std::optional<RowMeaning>> wanted;
  for (const std::string& row : rows) wanted.push_back(meaningOf(row));
  // The first `count` rows as the lines that end at `end`.
  const auto runAt = [&](std::size_t end, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
      const std::optional<RowMeaning>& line = lines[end - count + i];
      if (!wanted[i] || !line || !sameRow(*line, *wanted[i])) return false;
    }
    return true;
  };

  // All of them, anywhere: landed, perhaps with newer rows after them.
  for (std::size_t end = lines.size(); end >= rows.size(); --end) {
    if (runAt(end, rows.size())) return plan;
  }
  // The first of them at the very end, perhaps with a torn piece of the next after them.
  const std::string_view torn = history.substr(linesEnd);
  for (std::size_t landed = std::min(rows.size() - 1, lines.size()) + 1; landed-- > 0;) {
    if (!runAt(lines.size(), landed)) continue;
    if (torn.empty()) {
      if (landed > 0) return rowsFrom(landed);
      continue;
    }
    if (encodeText(rows[landed] + "\r\n", encoding).starts_with(torn)) {
      plan.keep = linesEnd;
      return rowsFrom(landed);
    }
  }
  return rowsFrom(0);
}
