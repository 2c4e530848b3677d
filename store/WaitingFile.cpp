// What a waiting file holds, and how it is read back.
#include "WaitingFile.h"

#include "HistoryRow.h"

namespace {

// Far more than the rows that ever wait, a few hundred kilobytes.
constexpr std::size_t kWaitingFileLimit = std::size_t{4} << 20;

}  // namespace

std::vector<std::string> waitingRows(std::string_view text) {
  std::vector<std::string> rows;
  for (const std::string_view line : filledLines(text)) rows.emplace_back(line);
  return rows;
}

filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, std::vector<std::string>& rows) {
  std::string text;
  bool tooLong = false;
  filestore::ReadOutcome outcome = filestore::readPieces(path, [&](std::string_view piece) {
    tooLong = text.size() + piece.size() > kWaitingFileLimit;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  if (outcome == filestore::ReadOutcome::read && tooLong) outcome = filestore::ReadOutcome::unreadable;
  rows = outcome == filestore::ReadOutcome::read ? waitingRows(text) : std::vector<std::string>{};
  return outcome;
}
