// The peak history read as people and spreadsheets leave it, line by line. Sections:
//   [reader.encoding]  UTF-8 and UTF-16, lines put together from pieces
//   [reader.lines]     the plug-in's own rows (PluginRows.h) and every other form (CsvFields.h)
//   [reader.files]     the history file, the waiting files, a history kept in memory
// The rows held while a date settles are in HeldRows.cpp.
#include "HistoryReader.h"

#include <algorithm>

#include "PluginRows.h"
#include "Utf8.h"
#include "WaitingFile.h"

namespace {

// A last line cut off inside its year would read as a two-digit year.
bool tornYear(std::string_view dateText) {
  return dateText.size() >= 3 && isDigit(dateText.back()) && isDigit(dateText[dateText.size() - 2]) &&
         !isDigit(dateText[dateText.size() - 3]);
}

}  // namespace

// [reader.encoding] --------------------------------------------------------------------------

void HistoryReader::feed(std::string_view piece) {
  if (!encoding_) {
    undecoded_.append(piece);
    if (undecoded_.size() < 2) return;
    encoding_ = encodingOf(undecoded_);
    decoder_ = Utf16Decoder(*encoding_);
    std::string bytes = std::move(undecoded_);
    undecoded_.clear();
    bytes.erase(0, markSize(*encoding_));
    feed(bytes);
    return;
  }
  if (*encoding_ == TextEncoding::utf8) {
    feedText(piece);
    return;
  }
  // UTF-16 into UTF-8; an odd byte waits for its pair, a high surrogate for its low one.
  undecoded_.append(piece);
  std::string text;
  undecoded_.erase(0, decoder_.decode(undecoded_, text));
  feedText(text);
}

void HistoryReader::feedText(std::string_view piece) {
  while (!piece.empty()) {
    // A whole row as the plug-in writes it is read where it lies, its line end found as it is read.
    // The first line goes the general way: it may begin with a byte-order mark.
    if (partial_.empty() && lineNumber_ > 0) {
      if (const std::size_t length = readOwnRow(piece); length > 0) {
        piece.remove_prefix(length);
        continue;
      }
    }
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(piece);
      break;
    }
    if (partial_.empty()) {
      readLine(piece.substr(0, end + 1), {.ended = true, .tryOwnForm = lineNumber_ == 0});
    } else {
      partial_.append(piece.substr(0, end + 1));
      readLine(partial_, {.ended = true, .tryOwnForm = true});
      out_.keepTexts();
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
  // The piece is the caller's: rows held past it keep copies of their texts.
  out_.keepTexts();
}

void HistoryReader::finish() {
  if (!encoding_) {
    encoding_ = TextEncoding::utf8;
    feedText(undecoded_);
  } else if (*encoding_ != TextEncoding::utf8) {
    std::string text;
    decoder_.finish(text);
    feedText(text);
  }
  if (!partial_.empty()) readLine(partial_, {.ended = false, .tryOwnForm = false});
  out_.keepTexts();
  partial_.clear();
  out_.finish();
}

// [reader.lines] -----------------------------------------------------------------------------

void HistoryReader::skip(int line, std::string why) {
  ++linesSkipped_;
  out_.warn(line, std::move(why) + "; skipped");
}

std::size_t HistoryReader::readOwnRow(std::string_view text) {
  ReadRow row;
  DateReading reading;
  std::string_view dateText;
  const std::size_t length = pluginrows::pluginRowLength(text, row, reading, dateText);
  if (length == 0 || text.size() < length + 2 || text[length] != '\r' || text[length + 1] != '\n') return 0;
  ++lineNumber_;
  seenContent_ = true;
  readRow(std::string_view(text.data(), length), row, reading, dateText, {.pluginForm = true, .ended = true});
  return length + 2;
}

void HistoryReader::readLine(std::string_view line, LineRead how) {
  if (lineNumber_ == 0) line.remove_prefix(utf8MarkSize(line));
  if (how.tryOwnForm && readOwnRow(line) > 0) return;
  ++lineNumber_;
  if (how.ended) line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (std::all_of(line.begin(), line.end(), isBlank)) return;
  how.mayBeHeader = !seenContent_;
  seenContent_ = true;

  ReadRow row;
  DateReading reading;
  std::string_view dateText;
  if (!readOtherRow(line, how, row, reading, dateText)) return;
  readRow(line, row, reading, dateText, {.pluginForm = false, .ended = how.ended});
}

void HistoryReader::warnSuspicious(int32_t rating) {
  out_.warn(lineNumber_, "rating " + std::to_string(rating) + " is outside " + boundsText() + "; kept, but suspicious");
}

void HistoryReader::warnNoDate(std::string_view dateText, bool ended) {
  out_.warn(lineNumber_, !ended ? "the last row's date is torn off; kept without a date"
                                : "date " + quoted(dateText) + " is no date; kept without a date");
}

// Inline, as are HeldRows::hand and hold: every row of a long history comes through them, and the
// warnings they may give are kept out of them.
inline void HistoryReader::readRow(std::string_view line, ReadRow& row, DateReading& reading, std::string_view dateText,
                                   RowForm form) {
  // A row as the plug-in writes it, its CR LF included, is the plug-in's as far as the file can
  // tell: its date is day first, and it tells nothing of the order of the rows around it. One
  // whose date could be either is held for the rows after it, though: a spreadsheet on Windows
  // that saved the history month first also writes such rows.
  form.pluginFormEitherDate = form.pluginForm && reading.kind == DateReading::Kind::ambiguous;
  if (form.pluginForm && reading.kind == DateReading::Kind::certain &&
      reading.order != DateReading::Order::monthFirst) {
    reading.order = DateReading::Order::plugIn;
  }
  row.line = lineNumber_;
  row.text = line;
  if (suspicious(row.rating)) warnSuspicious(row.rating);
  if (!dateText.empty()) {
    if (reading.kind == DateReading::Kind::none || (!form.ended && tornYear(dateText))) {
      reading = DateReading{};
      warnNoDate(dateText, form.ended);
    }
  }
  out_.hand(row, reading, dateText, form);
}

bool HistoryReader::readOtherRow(std::string_view line, LineRead how, ReadRow& row, DateReading& reading,
                                 std::string_view& dateText) {
  RowMeaning meaning;
  switch (readRowMeaning(line, how.mayBeHeader, fields_, meaning)) {
    case RowVerdict::header:
      return false;
    case RowVerdict::tooFew:
      skip(lineNumber_,
           !how.ended ? "the last row is torn off" : "expected 4 fields, found " + std::to_string(fields_.count));
      return false;
    case RowVerdict::unknownMode:
      skip(lineNumber_, "unknown mode " + quoted(fields_.field[0]));
      return false;
    case RowVerdict::ratingNotWhole:
      skip(lineNumber_, "rating " + quoted(fields_.field[1]) + " is not a whole number");
      return false;
    case RowVerdict::row:
      break;
  }
  static_cast<RowContent&>(row) = meaning;
  reading = meaning.date;
  dateText = meaning.dateText;
  return true;
}

// [reader.files] -----------------------------------------------------------------------------

HistoryReading readHistoryFile(const std::filesystem::path& path, const RowSink& onRow, const Warn& warn) {
  HistoryReader reader(onRow, warn);
  HistoryReading reading;
  reading.outcome = filestore::readPieces(path, [&](std::string_view piece) {
    reader.feed(piece);
    return true;
  });
  if (reading.outcome == filestore::ReadOutcome::read) reader.finish();
  reading.rowsUsed = reader.rowsUsed();
  reading.linesSkipped = reader.linesSkipped();
  return reading;
}

void readWaitingFiles(const std::filesystem::path& folder, const RowSink& onRow, const WaitingWarn& warn,
                      HistoryReading& reading) {
  for (const filestore::ProcessFile& file : filestore::processFiles(filestore::listFolder(folder), waitingFileWriter)) {
    WaitingContent content;
    const std::string name = pathText(file.path.filename());
    if (readWaitingFile(file.path, content) != filestore::ReadOutcome::read) {
      warn(name, 0, "cannot be read; what waits in it is not weighed");
      continue;
    }
    HistoryReader reader(onRow, [&](int line, const std::string& why) { warn(name, line, why); });
    for (const std::string& line : content.rows) reader.feed(line + "\r\n");
    reader.finish();
    reading.rowsWaiting += reader.rowsUsed();
    for (std::size_t mode = 0; mode < kModeCount; ++mode) {
      std::optional<WaitingValue>& waiting = reading.valuesWaiting[mode];
      if (const std::optional<WaitingValue>& value = content.values[mode])
        waiting = waiting ? valueInOrder({*waiting, *value}) : *value;
    }
  }
}

void History::keep(const ReadRow& row) {
  // A deque never moves what it holds, so the kept row's texts stay where they point.
  ReadRow kept = row;
  kept.text = texts.emplace_back(row.text);
  kept.rank = texts.emplace_back(row.rank);
  rows.push_back(kept);
}

History readHistory(std::string_view text, const Warn& warn) {
  History history;
  HistoryReader reader([&](const ReadRow& row) { history.keep(row); }, warn);
  reader.feed(text);
  reader.finish();
  return history;
}
