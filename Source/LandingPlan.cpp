// Where rows that waited land in the history, decided from its content alone.
#include "LandingPlan.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <span>

#include "CsvFields.h"
#include "Dates.h"
#include "HistoryRow.h"
#include "ModeTable.h"
#include "TextEncoding.h"

namespace {

// What lines of the history say as rows, as highwater-history reads them: none for a line it
// would not use as a row. The texts of each are kept here, as long as the meanings are compared.
struct Meanings {
  std::vector<std::optional<RowMeaning>> lines;
  std::deque<std::string> texts;  // never moves what it holds

  void add(std::string_view line) {
    RowMeaning meaning;
    if (readRowMeaning(line, false, fields_, meaning) != RowVerdict::row) {
      lines.emplace_back();
      return;
    }
    meaning.rank = texts.emplace_back(meaning.rank);
    meaning.dateText = texts.emplace_back(meaning.dateText);
    lines.emplace_back(meaning);
  }

 private:
  CsvFields fields_;
};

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
Meanings lineMeanings(std::string_view whole, TextEncoding encoding) {
  std::string text = encoding == TextEncoding::utf8
                         ? std::string(whole)
                         : utf16ToUtf8(whole.substr(std::min(markSize(encoding), whole.size())), encoding);
  // The first line goes without a UTF-8 mark a spreadsheet saved before it, as the reader reads it.
  text.erase(0, utf8MarkSize(text));
  Meanings meanings;
  for (const std::string_view line : filledLines(text)) meanings.add(line);
  return meanings;
}

}  // namespace

filestore::AppendPlan landingPlan(std::string_view history, const std::vector<std::string>& rows) {
  filestore::AppendPlan plan{history.size(), {}};
  const auto rowsFrom = [&](std::size_t first) {
    plan.lines = historyLines(std::span(rows).subspan(first));
    return plan;
  };
  if (rows.empty()) return plan;
  const TextEncoding encoding = encodingOf(history);
  const std::size_t linesEnd = wholeLinesEnd(history, encoding);
  const Meanings historyMeanings = lineMeanings(history.substr(0, linesEnd), encoding);
  const std::vector<std::optional<RowMeaning>>& lines = historyMeanings.lines;
  Meanings wanted;
  for (const std::string& row : rows) wanted.add(row);
  // The first `count` rows as the lines that end at `end`.
  const auto runAt = [&](std::size_t end, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
      const std::optional<RowMeaning>& line = lines[end - count + i];
      const std::optional<RowMeaning>& row = wanted.lines[i];
      if (!row || !line || !sameRow(*line, *row)) return false;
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
