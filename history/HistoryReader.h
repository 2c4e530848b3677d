// The peak history as people and spreadsheets leave it, read into rows: the reader, the history
// file and the waiting files read through it, and a history kept in memory.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvFields.h"
#include "Dates.h"
#include "FileNames.h"
#include "FileStore.h"
#include "HeldRows.h"
#include "HistoryRow.h"
#include "ModeTable.h"
#include "ReadRow.h"
#include "TextEncoding.h"
#include "ValueFile.h"
#include "WaitingFile.h"

// Reads a history piece by piece, handing each row on and each warning, in file order. Takes what
// spreadsheets write: UTF-8 with or without a byte-order mark, UTF-16 with one; LF or CR LF line
// ends; per line `,` `;` or tab between fields, quoted fields with doubled quotes inside, empty
// trailing fields and blanks around fields; blank lines and a missing header. Skips, with a
// warning, a line that is not a row of a known mode with a whole-number rating, or a last line
// torn off before its end; fields past the fourth are ignored. A row exactly as the plug-in writes
// it, CR LF included, is day first, unless its date could be either and the file tells otherwise:
// only month first keeps it between the dates of the rows around it (the plug-in appends in time
// order), or, where both orders or neither do, the rows before and after it show month first;
// read day first against such rows, it is named. Any other date whose order (day or month first) is not certain
// is settled by the nearest rows before and after it whose order a spreadsheet's date shows (else
// by the plug-in's rows around it, day first); where they disagree or there are none, it is read
// day first and named. Every date read month first is named, in one line at the end. Memory stays
// bounded by the longest line, by the rows held until such a neighbour tells their order, and by the runs
// of lines read month first.
class HistoryReader {
 public:
  HistoryReader(RowSink onRow, Warn warn) : out_(std::move(onRow), std::move(warn)) {}
  // Reads the whole lines the piece completes; the rest waits for the next piece.
  void feed(std::string_view piece);
  // Reads the last line, which has no line end, and hands on every row still held.
  void finish();

  int rowsUsed() const { return out_.rowsHanded(); }
  int linesSkipped() const { return linesSkipped_; }

 private:
  void feedText(std::string_view text);
  // Reads the row at the start of `text` when it is written exactly as the plug-in writes its rows,
  // CR LF included; returns its length with the line end, or 0 (nothing read) for any other line.
  std::size_t readOwnRow(std::string_view text);
  // Reads a line, its line end included when `ended`; `tryOwnForm`: the line is yet to be tried as
  // a row in the plug-in's own form.
  struct LineRead {
    bool ended = true;
    bool tryOwnForm = false;
    bool mayBeHeader = false;  // the first line that holds anything
  };
  void readLine(std::string_view line, LineRead how);
  // Reads on a row found on the line `line`: its rating, date and whether it is held.
  void readRow(std::string_view line, ReadRow& row, DateReading& reading, std::string_view dateText, RowForm form);
  // Reads a line in any form taken (readRowMeaning); false, with a warning, for one that is no
  // row, or the header.
  bool readOtherRow(std::string_view line, LineRead how, ReadRow& row, DateReading& reading,
                    std::string_view& dateText);
  // The warnings for a row's rating outside the bounds and for a date that is none, or torn off.
  void warnSuspicious(int32_t rating);
  void warnNoDate(std::string_view dateText, bool ended);
  void skip(int line, std::string why);

  HeldRows out_;  // where rows and warnings go, in file order
  std::string partial_;
  int lineNumber_ = 0;
  bool seenContent_ = false;
  int linesSkipped_ = 0;
  CsvFields fields_;  // the fields of the line being read
  // The encoding, told by the first bytes: UTF-16 with a byte-order mark is turned into UTF-8.
  std::optional<TextEncoding> encoding_;
  std::string undecoded_;
  Utf16Decoder decoder_;
};

struct HistoryReading {
  filestore::ReadOutcome outcome = filestore::ReadOutcome::missing;
  int rowsUsed = 0;
  int linesSkipped = 0;
  int rowsWaiting = 0;  // rows the plug-in keeps waiting for the history, used as its rows
  // Values the plug-in keeps waiting for their value files, the one that lands last for each
  // mode, weighed as the values stored.
  WaitingValues valuesWaiting;
};

// Reads the history file at `path`, handing each row on.
HistoryReading readHistoryFile(const std::filesystem::path& path, const RowSink& onRow, const Warn& warn);

// Called for a line of a waiting file that cannot be used, with the file's name.
using WaitingWarn = std::function<void(const std::string& file, int line, const std::string& why)>;
// Reads what the plug-in keeps waiting in `folder`, its waiting files in the order the plug-in
// lands them (oldest first): each row is handed on as the history's, and counted in `reading`, and
// the values are kept there.
void readWaitingFiles(const std::filesystem::path& folder, const RowSink& onRow, const WaitingWarn& warn,
                      HistoryReading& reading);

// Rows kept: the texts of each row live as long as the History.
struct History {
  std::deque<std::string> texts;
  std::vector<ReadRow> rows;

  void keep(const ReadRow& row);
};

// All the rows of a history's text.
History readHistory(std::string_view text, const Warn& warn);
