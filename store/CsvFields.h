// The one reading of a history line's fields, for highwater-history's reader and the plug-in's
// landing check alike: per line `,` `;` or tab between fields, quoted fields with doubled quotes
// inside, blanks around fields dropped, fields past the fourth (a player's notes) read no further.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// `text` without the blanks around it.
inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first four fields of a line. A quoted field's text, its doubled quotes made single, lives
// in `storage`, so the fields are good while the line and the object are.
struct CsvFields {
  std::string_view field[4];
  std::string storage[4];
  // The line's fields, not counting empty ones past the fourth.
  std::size_t count = 0;
};

// Splits `line` at `separator` outside double quotes.
void splitFields(std::string_view line, char separator, CsvFields& fields);

enum class LineFields { row, header, tooFew };
// Splits a history line at the separator it uses: the first of `,` `;` and tab that gives four
// fields with a known mode first, else the first that gives four (`row` either way). `header`
// for the history's header, where `mayBeHeader`; `tooFew` when no separator gives four, with
// `fields` split at `,`, as the plug-in writes its rows.
LineFields splitHistoryLine(std::string_view line, bool mayBeHeader, CsvFields& fields);
