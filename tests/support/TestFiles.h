// Small file helpers shared by the test suites.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

// A fresh folder under HIGHWATER_TEST_TEMP, or else under the system's temporary folder, removed
// with everything in it. scripts/test points HIGHWATER_TEST_TEMP at a folder in memory, where a
// flush to the disk costs nothing: the tests make every call they make on a disk, faster.
class TempDir {
 public:
  TempDir() {
    const char* chosen = std::getenv("HIGHWATER_TEST_TEMP");
    const std::filesystem::path parent =
        chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    do {
      path_ = parent / ("highwater-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// The lines of a text whose lines end in `lineEnd`; a last line without its line end comes last.
inline std::vector<std::string> splitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(lineEnd, at)) != std::string::npos; at = end + lineEnd.size()) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

inline std::vector<std::string> crLfLines(const std::string& text) { return splitLines(text, "\r\n"); }

// The temporary files ("<name>.<process>.tmp") in `folder`.
// Today's local date in strftime's `format`.
inline std::string localDate(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

inline std::vector<std::filesystem::path> temporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() == ".tmp") found.push_back(entry->path());
  }
  return found;
}

// The temporary file a writer in this process puts beside `path` before it takes its place.
inline std::filesystem::path temporaryFileOf(const std::filesystem::path& path, unsigned long process) {
  std::filesystem::path temporary = path;
  temporary += ".";
  temporary += std::to_string(process);
  temporary += ".tmp";
  return temporary;
}

inline std::filesystem::path ownTemporaryFileOf(const std::filesystem::path& path) {
#if defined(_WIN32)
  return temporaryFileOf(path, static_cast<unsigned long>(_getpid()));
#else
  return temporaryFileOf(path, static_cast<unsigned long>(getpid()));
#endif
}

#if !defined(_WIN32)
// A full disk for this process while it lives: files still open, and every write that would
// grow one fails with an error instead of a signal.
class DiskFull {
 public:
  DiskFull() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &none);
  }
  DiskFull(const DiskFull&) = delete;
  DiskFull& operator=(const DiskFull&) = delete;
  ~DiskFull() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = nullptr;
};

// Another HighWater writer's turn at the data folder, held by this process while the object lives:
// an exclusive flock of the folder. Other writers' appends and value files wait for it and then
// fail.
class TurnHeld {
 public:
  explicit TurnHeld(const std::filesystem::path& folder) : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    held_ = descriptor_ >= 0 && flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
  }
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;
  ~TurnHeld() { letGo(); }

  bool held() const { return held_; }
  void letGo() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    held_ = false;
  }

 private:
  int descriptor_ = -1;
  bool held_ = false;
};
#endif
