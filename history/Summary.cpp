// What the history says beside the value files, and the text the tool prints. Sections:
//   [summary.folder]   where HighWater's files are, value files beside the history, the notes, restore
//   [summary.terminal] the files' text made safe to print, the summary table (formatSummary)
#include "Summary.h"

#include <algorithm>
#include <cstdio>

#include "ExtendedLengthPath.h"
#include "SystemMessage.h"
#include "Utf8.h"

// [summary.folder] ---------------------------------------------------------------------------

namespace {

// One file is enough, the history or any mode's value file, so a folder whose history is missing
// is still recognised and its value files can be shown.
bool holdsHighWaterFiles(const std::filesystem::path& folder) {
  std::error_code error;
  // The link itself is looked at, so a link with a lost target still counts as a file of
  // HighWater's. A name that cannot be looked up counts as absent, and the search goes on to the
  // value files.
  if (std::filesystem::exists(std::filesystem::symlink_status(systemPath(folder / kHistoryFileName), error)))
    return true;
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (std::filesystem::exists(
            std::filesystem::symlink_status(systemPath(folder / valueFileName(mode.varName)), error))) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Tries the path as given, then the data folder inside it. Exactly one field of the result is
// filled: callers test `problem` and use `folder` only when that is empty.
FolderLookup findHighWaterFolder(const std::filesystem::path& given) {
  // Escaped once here, because each problem text below that names the path is meant for a
  // terminal.
  const std::string shown = terminalText(pathText(given));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(systemPath(given), error);
  if (std::filesystem::is_regular_file(status)) {
    return {{},
            shown + " is a file, not a folder; give the folder that holds HighWater's files" +
                " (the host data path or its HighWater folder)"};
  }
  if (!std::filesystem::is_directory(status)) {
    // The system's reason is added only when there is one: a path that exists but is neither file
    // nor folder gets here without an error.
    return {{}, "no folder " + shown + (error ? ": " + errorText(error) : std::string())};
  }
  // The given folder goes first, so one that holds the files itself is used even if it also has a
  // data folder with such files.
  if (holdsHighWaterFiles(given)) return {given, ""};
  if (holdsHighWaterFiles(dataFolderOf(given))) return {dataFolderOf(given), ""};
  return {{},
          shown + " holds none of HighWater's files (HighWater.csv, duelMMR.txt and the others)" +
              ", nor does a HighWater folder in it"};
}

bool ModeSummary::lost() const {
  // An unreadable file is not called lost, as its value is unknown and might be higher than the
  // best. A best above kHighestPeak is not held back here; only summaryNote flags it.
  if (!best || best->rating < kLowestPeak || stored == filestore::ReadOutcome::unreadable) return false;
  // The missing file is settled first, since storedValue says nothing then. With a best of 3200, a
  // stored 3000 is lost and a stored 3200 is not.
  return stored == filestore::ReadOutcome::missing || storedValue < best->rating;
}

// Each summary points at its entry in the modes' table. addToSummary finds a row's summary by its
// distance from the first entry, so the vector has to keep all modes, in this order.
std::vector<ModeSummary> trackedModes() {
  std::vector<ModeSummary> modes;
  for (const TrackedMode& mode : modesInTableOrder()) {
    ModeSummary summary;
    summary.mode = &mode;
    modes.push_back(summary);
  }
  return modes;
}

// Besides the stored values this may add a waiting peak to the count and the best, so it has to
// run after all rows are counted, and only once for the same summaries: a second run would count
// that peak again.
void readValueFiles(const std::filesystem::path& folder, const WaitingValues& waiting,
                    std::vector<ModeSummary>& modes) {
  for (ModeSummary& mode : modes) {
    // As the plug-in's next start lands it.
    const std::optional<WaitingValue>& value = waiting[tableIndex(*mode.mode)];
    const StoredValue file = readStoredValue(folder / valueFileName(mode.mode->varName));
    // `file` is kept beside the landed value because the weighing of a candidate below needs what
    // the file holds now, before anything lands.
    const StoredValue stored = onceLanded(file, value);
    mode.stored = stored.outcome;
    mode.storedValue = stored.value;
    // A candidate that lands adds its row too, as the plug-in's row, read day first.
    if (value && value->source == ValueSource::candidate &&
        weighValue(file, *value).verdict == Weighing::Verdict::write) {
      CsvFields fields;
      RowMeaning meaning;
      // A row that cannot be read costs only its place among the peaks; the stored value set above
      // stays.
      if (readRowMeaning(value->row, false, fields, meaning) != RowVerdict::row) continue;
      ReadRow row;
      // Fills only the part that ReadRow shares with RowContent. The date and text are set next,
      // and `line` stays 0, as this row has no line in the history yet.
      static_cast<RowContent&>(row) = meaning;
      if (meaning.date.kind != DateReading::Kind::none) row.date = meaning.date.date;
      row.text = value->row;
      ++mode.peaks;
      // Only a higher rating takes over, so at equal ratings the row counted earlier stays the
      // best, as in addToSummary.
      if (!mode.best || row.rating > mode.best->rating) takeAsBest(mode, row);
    }
  }
}

void takeAsBest(ModeSummary& summary, const ReadRow& row) {
  // The rank is copied into a string of its own, because the row's text points into a line that
  // may be gone by the time the summary is shown. The whole peak is replaced at once, so rating,
  // rank, date and line belong to the same row.
  summary.best = Peak{row.rating, std::string(row.rank), row.date, row.line};
}

std::vector<ModeSummary> summarise(const std::filesystem::path& folder, const std::vector<ReadRow>& rows,
                                   const WaitingValues& waiting) {
  std::vector<ModeSummary> modes = trackedModes();
  for (const ReadRow& row : rows) addToSummary(modes, row);
  // Comes after the loop, since a waiting candidate is compared with the best the rows have given
  // so far.
  readValueFiles(folder, waiting, modes);
  return modes;
}

std::string summaryNote(const ModeSummary& mode) {
  // Goes first, as an unreadable file leaves no value to compare. Past the next line there is a
  // best as well, which the rest dereferences freely.
  if (mode.stored == filestore::ReadOutcome::unreadable) return "value file cannot be read";
  if (!mode.best) return mode.stored == filestore::ReadOutcome::missing ? "no value file, no peaks" : "";
  const std::string best = std::to_string(mode.best->rating);
  std::string note;
  if (mode.stored == filestore::ReadOutcome::missing) {
    // lost() is false for a best below kLowestPeak, which restoreValueFile would not write, so the
    // note then promises no restore.
    note = mode.lost() ? "value file missing: restore brings back " + best : "value file missing";
  } else if (mode.storedValue < mode.best->rating) {
    note = mode.lost() ? "lost peak: restore brings back " + best : "below the history";
  } else if (mode.storedValue > mode.best->rating) {
    // Equal values match none of the three branches and leave the note empty, which is how
    // agreement is shown.
    note = "above the history: edited by hand";
  }
  // Puts "; " between remarks but not before the first, so a note may consist of a warning alone.
  auto add = [&](const std::string& more) { note += (note.empty() ? "" : "; ") + more; };
  if (suspicious(mode.best->rating)) add("best outside " + boundsText() + ": suspicious");
  // storedValue counts only when the file was read; without that check a missing file could be
  // flagged for a number it never held.
  if (mode.stored == filestore::ReadOutcome::read && suspicious(mode.storedValue)) {
    add("stored value outside " + boundsText() + ": suspicious");
  }
  return note;
}

namespace {

std::string historyNote(const HistoryReading& reading) {
  switch (reading.outcome) {
    case filestore::ReadOutcome::missing:
      return "No HighWater.csv: there is no history to weigh the value files against.";
    case filestore::ReadOutcome::unreadable:
      return "HighWater.csv cannot be read: there is no history to weigh the value files against.";
    case filestore::ReadOutcome::read:
      break;
  }
  const std::string rows = std::to_string(reading.rowsUsed) + (reading.rowsUsed == 1 ? " row" : " rows");
  // With 12 rows used and none skipped the note ends at "12 rows used."; with one line skipped it
  // goes on with "1 line could not be used" and what follows from that.
  if (reading.linesSkipped == 0) {
    return reading.rowsUsed == 0 ? "HighWater.csv holds no rows yet." : "HighWater.csv: " + rows + " used.";
  }
  return "HighWater.csv: " + rows + " used; " + std::to_string(reading.linesSkipped) +
         (reading.linesSkipped == 1 ? " line" : " lines") +
         " could not be used, so the peaks in them could not be weighed.";
}

}  // namespace

std::string readingNote(const HistoryReading& reading) {
  // The sentences added below begin with a space, as this first one ends in a full stop. They are
  // added whatever the history's outcome, since waiting rows and values are weighed even without a
  // history file.
  std::string note = historyNote(reading);
  if (reading.rowsWaiting == 1) {
    note +=
        " 1 row waits for HighWater.csv (another program held it) and is weighed as its own; the next start "
        "of the game writes it there.";
  } else if (reading.rowsWaiting > 1) {
    note += " " + std::to_string(reading.rowsWaiting) +
            " rows wait for HighWater.csv (another program held it) and are weighed as its own; the next start of "
            "the game writes them there.";
  }
  // Each mode has one slot, so this counts the modes with a value waiting, not the files it waits
  // in.
  const auto values = std::ranges::count_if(reading.valuesWaiting, [](const auto& value) { return value.has_value(); });
  if (values == 1) {
    note +=
        " 1 value waits for its value file (another program held it) and is weighed as stored; the next start of "
        "the game writes it there.";
  } else if (values > 1) {
    note += " " + std::to_string(values) +
            " values wait for their value files (another program held them) and are weighed as stored; the next "
            "start of the game writes them there.";
  }
  return note;
}

RestoreOutcome restoreValueFile(const std::filesystem::path& path, int32_t best) {
  // Read afresh, because the summary that led here may be old by now: a person may have taken a
  // while to answer the prompt.
  const StoredValue file = readStoredValue(path);
  if (file.outcome == filestore::ReadOutcome::unreadable) return RestoreOutcome::unreadable;
  // A value that waits weighs as it will once it lands: a lower typed value is no raise, and the
  // value written now comes after it, so that it lands on nothing.
  const TrackedMode* mode = modeOfValueFile(pathText(path.filename()));
  // A bare file name has no parent path; "." then stands for the current folder, where that file
  // is.
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  // A name that belongs to no mode has no slot among the waiting values, so the file is weighed
  // alone.
  const StoredValue landed = mode != nullptr ? onceLanded(file, valuesWaitingIn(folder)[tableIndex(*mode)]) : file;
  // Say best is 3200: a landed value of 3200 or 3300 ends here with nothing written, while 3000
  // goes on to the write. A best below kLowestPeak gets the same answer, also without a write.
  if (best < kLowestPeak || (landed.outcome == filestore::ReadOutcome::read && landed.value >= best)) {
    return RestoreOutcome::raisedMeanwhile;
  }
  // Chosen by `file`, not `landed`: a waiting value can make `landed` count as read while there is
  // still no file on disk. With createOnly, a file that another writer makes in the meantime is
  // not overwritten.
  filestore::Replacement replacement(path, file.outcome == filestore::ReadOutcome::missing
                                               ? filestore::Replacement::Placement::createOnly
                                               : filestore::Replacement::Placement::replace);
  // The commit is tried only on a replacement that opened; failing at either step gives
  // notWritten, and the caller reports the cause.
  return replacement.isOpen() && replacement.commit(std::to_string(best)) ? RestoreOutcome::restored
                                                                          : RestoreOutcome::notWritten;
}

std::string storedText(const ModeSummary& mode) {
  switch (mode.stored) {
    case filestore::ReadOutcome::read:
      return std::to_string(mode.storedValue);
    case filestore::ReadOutcome::missing:
      return "missing";
    case filestore::ReadOutcome::unreadable:
      break;
  }
  return "unreadable";
}

std::string bestDateText(const ModeSummary& mode) {
  if (!mode.best) return "";
  return mode.best->date ? mode.best->date->text() : "no date";
}

// [summary.terminal] -------------------------------------------------------------------------

std::string terminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Each turn handles one character: its first byte tells how long it should be, and codePointAt
    // then tells whether those bytes really form one.
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
    const std::optional<uint32_t> point = codePointAt(text, length);
    if (!point) {
      appendUtf8(out, kReplacementCharacter);
      // Drops a single byte, not the length its first byte claimed, so that good text after a
      // broken start survives: the bytes E2 41 42 come out as U+FFFD, A, B.
      text.remove_prefix(1);
      continue;
    }
    // Tests the code point, not the bytes, so a C1 control written as two bytes is caught too: C2
    // 9B is shown as \x9b. Line breaks are escaped as well, which keeps a text from a file on one
    // line.
    if (*point < 0x20 || (*point >= 0x7F && *point < 0xA0)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(*point));
      out += escape;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string formatSummary(const std::vector<ModeSummary>& modes) {
  // The headings are the table's first row, so they are measured and padded like the rest.
  std::vector<std::vector<std::string>> table = {{kSummaryColumns.begin(), kSummaryColumns.end()}};
  for (const ModeSummary& mode : modes) {
    // As many cells as there are headings, in the same order: `widths` is sized by the heading
    // row, and a longer row would index past its end. The rank is text from the files, hence
    // terminalText; the other cells are the program's own words and numbers.
    table.push_back({mode.mode->historyName, storedText(mode), mode.best ? std::to_string(mode.best->rating) : "-",
                     bestDateText(mode), mode.best ? terminalText(mode.best->rank) : "", std::to_string(mode.peaks),
                     summaryNote(mode)});
  }
  std::vector<std::size_t> widths(table[0].size(), 0);
  for (const auto& row : table) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      // Measured in characters, not bytes: a rank with a letter of two bytes would otherwise be
      // padded one space short.
      widths[column] = std::max(widths[column], characters(row[column]));
    }
  }
  std::string text;
  for (const auto& row : table) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Fills up to the column's width and adds a gap of two: "3000" in a column 6 wide gets 6 - 4
      // + 2 = 4 spaces. The last column gets none, and the blanks an empty note leaves behind are
      // cut off next.
      if (column + 1 < row.size()) line += std::string(widths[column] - characters(row[column]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}
