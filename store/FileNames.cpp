// The names of HighWater's files and where they live.
#include "FileNames.h"

#include <charconv>

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kValueFileExtension = ".txt";
constexpr std::string_view kWaitingStem = "HighWater-waiting";
constexpr std::string_view kWaitingExtension = ".csv";
constexpr std::string_view kTemporaryExtension = ".tmp";
}  // namespace

std::string valueFileName(std::string_view varName) {
  std::string name(varName);
  name += kValueFileExtension;
  return name;
}

// Only a name that ends in the value extension is looked up, by what remains once that ending is
// cut off; a null result covers both a wrong ending and a stem that `findModeByVarName` does not
// find.
const TrackedMode* modeOfValueFile(std::string_view fileName) {
  if (!fileName.ends_with(kValueFileExtension)) return nullptr;
  return findModeByVarName(fileName.substr(0, fileName.size() - kValueFileExtension.size()));
}

// Process 1234 with ".csv" gives ".1234.csv", the form `readProcessFileName` takes apart again, so
// the two must change together.
std::string processFileSuffix(unsigned long process, std::string_view extension) {
  std::string suffix = ".";
  suffix += std::to_string(process);
  suffix += extension;
  return suffix;
}

std::optional<ProcessFileName> readProcessFileName(std::string_view fileName, std::string_view extension) {
  if (!fileName.ends_with(extension)) return std::nullopt;
  const std::string_view stem = fileName.substr(0, fileName.size() - extension.size());
  // The last dot is the one before the number, so a stem may hold dots itself: "a.txt.77.tmp" with
  // ".tmp" reads as stem "a.txt", process 77.
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  ProcessFileName name{stem.substr(0, dot)};
  const std::string_view digits = stem.substr(dot + 1);
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), name.process);
  // `from_chars` stops at the first character that is no digit, so without the test of `end` "12x"
  // would pass as 12. A number too large for the type is refused through `failure`.
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return name;
}

std::filesystem::path temporaryPath(const std::filesystem::path& file, unsigned long writer) {
  std::filesystem::path temporary = file;
  // `+=` extends the file name itself, where `/=` would add a path component, so the temporary
  // file lies in the same folder as `file`.
  temporary += processFileSuffix(writer, kTemporaryExtension);
  return temporary;
}

std::optional<ProcessFileName> temporaryName(std::string_view fileName) {
  return readProcessFileName(fileName, kTemporaryExtension);
}

std::string waitingFileName(unsigned long writer) {
  return std::string(kWaitingStem) + processFileSuffix(writer, kWaitingExtension);
}

std::optional<unsigned long> waitingFileWriter(std::string_view fileName) {
  const std::optional<ProcessFileName> name = readProcessFileName(fileName, kWaitingExtension);
  if (!name || name->stem != kWaitingStem) return std::nullopt;
  return name->process;
}

bool isHighWaterFileName(std::string_view fileName) {
  // The optional counts as true whenever it holds a number, process 0 included. Names ending in
  // ".tmp" match neither the waiting nor the value form.
  return fileName == kHistoryFileName || waitingFileWriter(fileName) || modeOfValueFile(fileName) != nullptr;
}

fs::path dataFolderOf(const fs::path& hostDataPath) { return hostDataPath / "HighWater"; }

namespace {

// The file `name` (ASCII) in `folder`, which ends in no separator: the folder's text and the name,
// taken apart into a path once. `folder / name` would copy the folder's path, parts and all, and
// then grow it.
fs::path fileInFolder(const fs::path& folder, std::string_view name) {
  fs::path::string_type text = folder.native();
  text += fs::path::preferred_separator;
  // Copies character by character, widening each where paths are wide, which is right only for
  // ASCII.
  text.append(name.begin(), name.end());
  return fs::path(std::move(text));
}

}  // namespace

fs::path valueFilePath(const fs::path& hostDataPath, std::string_view varName) {
  return fileInFolder(dataFolderOf(hostDataPath), valueFileName(varName));
}

fs::path historyFilePath(const fs::path& hostDataPath) {
  return fileInFolder(dataFolderOf(hostDataPath), kHistoryFileName);
}

fs::path waitingFilePath(const fs::path& hostDataPath, unsigned long writer) {
  return fileInFolder(dataFolderOf(hostDataPath), waitingFileName(writer));
}

// `history` is built from `folder`, so the class must declare `folder` first: members are
// initialised in declaration order, not in this list's.
DataPaths::DataPaths(const fs::path& hostDataPath)
    : folder(dataFolderOf(hostDataPath)), history(fileInFolder(folder, kHistoryFileName)) {
  // Entry i belongs to the mode at place i of `modesInTableOrder()`.
  for (std::size_t i = 0; i < kModeCount; ++i)
    valueFiles[i] = fileInFolder(folder, valueFileName(modesInTableOrder()[i].varName));
}
