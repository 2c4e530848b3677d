// The names of HighWater's files and where they live below the host data path. The plug-in, its
// file store and highwater-history all name files here, and only here.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ModeTable.h"

// The names of HighWater's files in its folder: the history, and a value file per mode, named
// after the mode's variable.
inline constexpr std::string_view kHistoryFileName = "HighWater.csv";
// The page highwater-history writes, by default in that folder.
inline constexpr std::string_view kReportFileName = "HighWater-report.html";
std::string valueFileName(std::string_view varName);
// The mode whose value file `fileName` names; none for any other name.
const TrackedMode* modeOfValueFile(std::string_view fileName);

// A file that a process writes under its own number is named "<stem>.<process><extension>", so
// that writers in different processes never share one.
struct ProcessFileName {
  std::string_view stem;
  unsigned long process = 0;
};
// ".<process><extension>", what such a name adds to its stem.
std::string processFileSuffix(unsigned long process, std::string_view extension);
// A name of that form taken apart; none for any other name.
std::optional<ProcessFileName> readProcessFileName(std::string_view fileName, std::string_view extension);

// Rows that could not be appended to the history wait on the disk, beside it, in a file of the
// process that could not append them: "HighWater-waiting.<process>.csv", holding nothing but
// those rows, in the history's row form, oldest first.
std::string waitingFileName(unsigned long writer);
// The process whose rows a file of that name holds; none for any other name.
std::optional<unsigned long> waitingFileWriter(std::string_view fileName);

// A file's next content is written first to a temporary file of the writing process beside it,
// "<file>.<process>.tmp": writers in different processes never share one, and within a process
// the host makes its calls one at a time.
std::filesystem::path temporaryPath(const std::filesystem::path& file, unsigned long writer);
// A temporary file's name taken apart: the file it stands beside and the process that writes it;
// none for any other name.
std::optional<ProcessFileName> temporaryName(std::string_view fileName);

// Whether `fileName` names one of the files HighWater keeps in its folder: the history, a mode's
// value file or a waiting file.
bool isHighWaterFileName(std::string_view fileName);

// Where HighWater keeps its files below the host data path.
std::filesystem::path dataFolderOf(const std::filesystem::path& hostDataPath);
std::filesystem::path valueFilePath(const std::filesystem::path& hostDataPath, std::string_view varName);
std::filesystem::path historyFilePath(const std::filesystem::path& hostDataPath);
std::filesystem::path waitingFilePath(const std::filesystem::path& hostDataPath, unsigned long writer);

// Every path of HighWater's folder, built once from the host data path: what start-up opens.
struct DataPaths {
  explicit DataPaths(const std::filesystem::path& hostDataPath);

  std::filesystem::path folder;
  std::filesystem::path history;
  std::array<std::filesystem::path, kModeCount> valueFiles;  // in table order
};
