// highwater-history's reading of a history: whatever the bytes, it ends, every row it keeps is a
// row of a known mode with a real calendar date or none, and rows and warnings come in line order,
// but the one closing note that names the dates read month first: it comes once, after all else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "History.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int lastWarning = 0;
  bool closed = false;
  const History history = readHistory(text, [&](int line, const std::string& why) {
    if (closed || why.empty()) std::abort();
    closed = why.starts_with("dates read month first");
    if (!closed && line < lastWarning) std::abort();
    if (!closed) lastWarning = line;
  });
  int lastRow = 0;
  for (const HistoryRow& row : history.rows) {
    if (row.mode == nullptr || row.line <= lastRow) std::abort();
    if (row.text.find('\n') != std::string::npos) std::abort();
    if (row.date && (row.date->month < 1 || row.date->month > 12 || row.date->day < 1 || row.date->day > 31)) {
      std::abort();
    }
    lastRow = row.line;
  }
  return 0;
}
