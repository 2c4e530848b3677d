// highwater-history's reading of a history: whatever the bytes, it ends, every row it keeps is a
// row of a known mode with a real calendar date or none, and rows and warnings come in line order,
// but the one closing note that names the dates read month first: it comes once, after all else.
// Read in pieces (of a size the first byte picks), it hands on exactly what it does read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HistoryReader.h"

namespace {

// Every row and warning the reader hands on, in order, fed `size` bytes at a time.
std::vector<std::string> readInPieces(std::string_view text, std::size_t size) {
  std::vector<std::string> seen;
  HistoryReader reader(
      [&](const ReadRow& row) {
        seen.push_back(std::to_string(row.line) + " " + std::string(row.text) + " " + std::string(row.rank) + " " +
                       std::to_string(row.rating) + " " + (row.date ? row.date->text() : "none"));
      },
      [&](int line, const std::string& why) { seen.push_back(std::to_string(line) + ": " + why); });
  for (std::size_t at = 0; at < text.size(); at += size) reader.feed(text.substr(at, size));
  reader.finish();
  return seen;
}

}  // namespace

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
  for (const ReadRow& row : history.rows) {
    if (row.mode == nullptr || row.line <= lastRow) std::abort();
    if (row.text.find('\n') != std::string::npos) std::abort();
    if (row.date && (row.date->month < 1 || row.date->month > 12 || row.date->day < 1 || row.date->day > 31)) {
      std::abort();
    }
    lastRow = row.line;
  }
  const std::size_t pieceSize = size == 0 ? 1 : data[0] % 64 + 1;
  if (readInPieces(text, pieceSize) != readInPieces(text, text.size() + 1)) std::abort();
  return 0;
}
