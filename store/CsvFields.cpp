// The one reading of a history line's fields.
#include "CsvFields.h"

#include <algorithm>
#include <array>

#include "HistoryRow.h"
#include "ModeTable.h"

// Cuts a history line into its first four trimmed fields and finds which separator it uses.
// splitHistoryLine runs splitFields for one candidate separator after another on the same
// CsvFields, each try overwriting the last, and judges the result by field count, header names and
// a known mode. Entries at or past the count keep what an earlier split left, so check the count
// first.
void splitFields(std::string_view line, char separator, CsvFields& fields) {
  // One pass, byte by byte: the fields are short.
  const std::size_t size = line.size();
  std::size_t count = 0;
  std::size_t lastFilled = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t start = at;
    while (start < size && isBlank(line[start])) ++start;
    std::size_t end = start;
    std::string_view field;
    if (start < size && line[start] == '"') {
      std::string text;
      for (end = start + 1; end < size; ++end) {
        if (line[end] != '"') {
          text += line[end];
        } else if (end + 1 < size && line[end + 1] == '"') {
          text += '"';
          ++end;
        } else {
          break;
        }
      }
      while (end < size && line[end] != separator) ++end;
      if (count < 4) {
        // The text moves into storage before the view is taken, as a view of the local string
        // would dangle after this round.
        fields.storage[count] = std::move(text);
        field = trimmed(fields.storage[count]);
      }
    } else {
      while (end < size && line[end] != separator) ++end;
      std::size_t stop = end;
      while (stop > start && isBlank(line[stop - 1])) --stop;
      field = line.substr(start, stop - start);
    }
    if (count < 4) fields.field[count] = field;
    ++count;
    if (!field.empty()) lastFilled = count;
    if (end >= size) {
      // For a,b,c,d,, count is 6 and lastFilled 4, which gives 4; a,b,c,d,,x gives 6.
      fields.count = std::max<std::size_t>(std::min<std::size_t>(count, 4), lastFilled);
      return;
    }
    // After a separator that ends the line, one more round adds the empty last field.
    at = end + 1;
  }
}

namespace {

// The header's four names, split from the header text as the compiler reads it.
constexpr std::array<std::string_view, 4> kHeaderNames = [] {
  std::array<std::string_view, 4> names{};
  std::string_view rest = kHistoryHeader;
  for (std::string_view& name : names) {
    const std::size_t comma = rest.find(',');
    name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return names;
}();

bool isHeader(const CsvFields& fields) {
  return std::equal(std::begin(fields.field), std::end(fields.field), kHeaderNames.begin());
}

}  // namespace

LineFields splitHistoryLine(std::string_view line, bool mayBeHeader, CsvFields& fields) {
  char fallback = 0;
  for (const char separator : {',', ';', '\t'}) {
    splitFields(line, separator, fields);
    if (fields.count < 4) continue;
    if (mayBeHeader && isHeader(fields)) return LineFields::header;
    if (findModeByHistoryName(fields.field[0]) != nullptr) return LineFields::row;
    if (fallback == 0) fallback = separator;
  }
  // The loop's last try left the tab split in the fields, so the chosen split is made again.
  splitFields(line, fallback == 0 ? ',' : fallback, fields);
  return fallback == 0 ? LineFields::tooFew : LineFields::row;
}
