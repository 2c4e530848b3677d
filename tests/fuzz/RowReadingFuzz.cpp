// A line in the plug-in's own row form, read on highwater-history's fast path, means what the one
// reading of a row in any form (readRowMeaning) makes of it: the same mode, rating, rank, date
// text and date, whatever else the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HistoryRow.h"
#include "PluginRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadRow row;
  DateReading reading;
  std::string_view dateText;
  const std::size_t length = pluginrows::pluginRowLength(text, row, reading, dateText);
  if (length == 0) return 0;
  CsvFields fields;
  RowMeaning meaning;
  if (readRowMeaning(text.substr(0, length), false, fields, meaning) != RowVerdict::row) std::abort();
  if (meaning.mode != row.mode || meaning.rating != row.rating || meaning.rank != row.rank ||
      meaning.dateText != dateText) {
    std::abort();
  }
  const DateReading& date = meaning.date;
  if (date.kind != reading.kind || date.order != reading.order) std::abort();
  if (date.kind != DateReading::Kind::none && date.date != reading.date) std::abort();
  if (date.kind == DateReading::Kind::ambiguous && date.monthFirst != reading.monthFirst) std::abort();
  return 0;
}
