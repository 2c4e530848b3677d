// What HighWater's files hold, and where they live: whole ratings, rank titles, the value-file
// reading rule, history rows and the history header. Shared by the plug-in and highwater-history.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileStore.h"

inline constexpr std::string_view kHistoryHeader = "GameMode,PeakMMR,Rank,DateAchieved";

// A rating as the whole number the files show: truncated toward zero, saturated at the 32-bit
// limits, and 0 for a value that is not a number.
int32_t wholeRating(float rating);
// The game's title for a rank tier, "Unknown" outside 0 to 22.
std::string rankTitle(int32_t tier);
// The integer at the start of a value file's text, read as a stream extraction would: leading
// white space skipped, an optional sign, digits up to the first other character, saturated at
// the 32-bit limits, and 0 when there is no digit.
int32_t parseModeValue(std::string_view text);

// The same reading rule over a file that arrives in pieces, so that a file of any length is read
// in bounded memory.
class ModeValueReader {
 public:
  // Takes the next piece; false once the number has ended and nothing further can change it.
  bool feed(std::string_view piece);
  int32_t value() const;

 private:
  enum class Stage { blanks, digits, done };
  Stage stage_ = Stage::blanks;
  bool negative_ = false;
  bool anyDigit_ = false;
  int64_t magnitude_ = 0;
};
// Reads a value file by the reading rule, piece by piece in bounded memory: `value` is its
// number when it was read, 0 otherwise.
filestore::ReadOutcome readModeFile(const std::filesystem::path& path, int32_t& value);

// The history's first line as the header check reads it, as UTF-8 text: without its LF or CR LF,
// and without a byte-order mark in front, which a spreadsheet may have saved there unseen. A view
// of `text`, or, for a history saved as UTF-16 ("Unicode text"), of `decoded`, which holds it
// decoded.
std::string_view firstLine(std::string_view text, std::string& decoded);
// The same, as text of its own.
std::string firstLine(std::string_view text);
// Whether the first line of `head`, the start of a history that has just grown by its last
// `newBytes`, ends in them: each byte is looked at once, however long the line.
bool firstLineEndsWithin(std::string_view head, std::size_t newBytes);
// Appends text for a log line: each control character shown as an escape ("\t", "\x00"), so
// that no log line carries one.
void appendLogText(std::string& shown, std::string_view text);
// Whether `text` holds a control character, which a log line shows escaped.
bool needsEscaping(std::string_view text);
// "dd/mm/yyyy" in local time; empty when the time has no local calendar date.
std::string formatHistoryDate(std::time_t when);
// One history row without its line end.
std::string formatHistoryRow(std::string_view mode, float rating, int32_t tier, int32_t division,
                             std::string_view date);

// The names of HighWater's files in its folder: the history, and a value file per mode, named
// after the mode's variable.
inline constexpr std::string_view kHistoryFileName = "HighWater.csv";
std::string valueFileName(std::string_view varName);

// Rows that could not be appended to the history wait on the disk, beside it, in a file of the
// process that could not append them: "HighWater-waiting.<process>.csv", holding nothing but
// those rows, in the history's row form, oldest first.
std::string waitingFileName(unsigned long writer);
// The process whose rows a file of that name holds; none for any other name.
std::optional<unsigned long> waitingFileWriter(std::string_view fileName);
std::filesystem::path waitingFilePath(const std::filesystem::path& hostDataPath, unsigned long writer);
// The rows of a waiting file, each without its line end; blank lines are none.
std::vector<std::string> waitingRows(std::string_view text);
// Reads a waiting file, in bounded memory: a file of more rows than ever wait is `unreadable`.
filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, std::vector<std::string>& rows);

// How a history's content takes waiting rows that may have landed in it before: a writer stopped
// (a kill, a power cut) after the rows were flushed but before their waiting file went, or part
// way through the rows. The rows landed when the history holds them all, in order, as lines one
// after the other; they landed part way when the history's last lines are the first of them,
// perhaps followed by a torn piece of the next one, which is cut away. Lines are compared as a
// spreadsheet may have saved them: UTF-16, other separators, quotes, blanks, and dates in other
// forms. The plan appends the rows that did not land.
filestore::AppendPlan landingPlan(std::string_view history, const std::vector<std::string>& rows);

// Whether `fileName` names one of the files HighWater keeps in its folder: the history, a mode's
// value file or a waiting file.
bool isHighWaterFileName(std::string_view fileName);

// Where HighWater keeps its files below the host data path.
std::filesystem::path dataFolderOf(const std::filesystem::path& hostDataPath);
std::filesystem::path modeFilePath(const std::filesystem::path& hostDataPath, std::string_view varName);
std::filesystem::path historyFilePath(const std::filesystem::path& hostDataPath);
