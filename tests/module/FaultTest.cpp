// Fault of the file system and the disk, injected around the built module running in
// corvanhost: whatever fails, the host sees no exception or crash, every failure has its log
// line, and no peak already stored is lost or damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "Expected.h"
#include "ModuleLoader.h"
#include "TestFiles.h"
#include "TracedSession.h"

namespace fs = std::filesystem;

namespace {

using expected::kRowOrder;
const std::string kHistory = expected::kHeaderLine + "Duel,1100,Champion I Div 1,01/12/2026\r\n";

// A duel match that beats the stored 1100 with 1500.
const std::string kNewDuelPeak =
    "load\nonline on\nplaylist 10\nrank 10 16 0 20\nrating 10 1500\nevent matchend\nshow duelMMR\nunload\n";

struct ChildResult {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return bytes;
}

// Runs corvanhost on `script` in a child process set up by `prepare` (fewer rights, a file-size
// limit). Output goes through pipes, which no file-size limit touches.
ChildResult corvanhostIn(const std::function<void()>& prepare, const fs::path& data, const std::string& script,
                         const fs::path& scratch) {
  writeBytes(scratch / "session.txt", script);
  fs::permissions(scratch / "session.txt", fs::perms::all);
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    prepare();
    const std::string dataText = data.string();
    const std::string scriptText = (scratch / "session.txt").string();
    execl(CORVANHOST, CORVANHOST, "--data", dataText.c_str(), scriptText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ChildResult result;
  // Small outputs: reading one pipe to its end cannot block the child on the other.
  result.out = drain(out[0]);
  result.err = drain(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Runs corvanhost on `script` given on its standard input and kills it once a waiting file in the
// data folder holds `rows` rows (or after ten seconds): while the last chance at the unload waits
// for the history, when the history is held.
int corvanhostKilledWhileRowsWait(const fs::path& data, const std::string& script, std::size_t rows) {
  int in[2];
  if (pipe(in) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    const std::string dataText = data.string();
    execl(CORVANHOST, CORVANHOST, "--data", dataText.c_str(), "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  (void)!write(in[1], script.data(), script.size());
  close(in[1]);
  for (int tries = 0; tries < 1000 && waitingRowsIn(expected::dataFolder(data)).size() < rows; ++tries) usleep(10'000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

void asIs() {}

// Root writes anything; the faults that rest on permissions need an ordinary user.
void asOrdinaryUser() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
}

// A disk that takes `bytes` more at most: writes beyond fail with an error, not a signal.
std::function<void()> diskFullAfter(rlim_t bytes) {
  return [bytes] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

class Fault : public ::testing::Test {
 protected:
  Fault() {
    fs::permissions(scratch.path(), fs::perms::all);
    useDataPath("data");
  }

  // A fresh host data path, writable by anyone, below the scratch folder.
  void useDataPath(const std::string& name) {
    data = scratch.path() / name;
    fs::create_directory(data);
    fs::permissions(data, fs::perms::all);
  }

  fs::path folder() const { return expected::dataFolder(data); }
  fs::path file(const std::string& name) const { return folder() / (name + ".txt"); }
  fs::path history() const { return folder() / "HighWater.csv"; }

  // Every file present, writable by anyone, holding stored peaks.
  void storedPeaks() {
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms::all);
    int value = 1000;
    for (const char* name : kRowOrder) {
      writeBytes(file(name), std::to_string(value += 100));
      fs::permissions(file(name), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    }
    writeBytes(history(), kHistory);
    fs::permissions(history(), fs::perms::all);
  }

  // The six peaks no case touches are as they were.
  void otherPeaksKept() {
    int value = 1100;
    for (const char* name : kRowOrder) {
      if (std::string(name) != "duelMMR") {
        EXPECT_EQ(readBytes(file(name)), std::to_string(value)) << name;
      }
      value += 100;
    }
  }

  void noTemporaryFiles() {
    if (!fs::is_directory(folder())) return;
    for (const auto& entry : fs::directory_iterator(folder())) {
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
  }

  static bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
  }

  TempDir scratch;
  fs::path data;
};

TEST_F(Fault, NoDataFolderCanBeMade) {
  // Each case spoils the host data path it is given.
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"data path missing", [](const fs::path& path) { fs::remove(path); }},
      {"data path not writable",
       [](const fs::path& path) {
         fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
       }},
      {"a file where the folder should be",
       [](const fs::path& path) { writeBytes(expected::dataFolder(path), "not a folder"); }},
  };
  for (const auto& [what, arrange] : cases) {
    useDataPath(what);
    arrange(data);
    const bool folderWasFile = fs::is_regular_file(folder());
    ChildResult run = corvanhostIn(asOrdinaryUser, data, kNewDuelPeak, scratch.path());
    EXPECT_EQ(run.status, 0) << what << run.err;
    EXPECT_TRUE(has(run.out, "Failed to create HighWater directory: " + folder().string())) << what << run.out;
    EXPECT_TRUE(has(run.out, "Failed to updated MMR in: duelMMR.txt")) << what;
    EXPECT_TRUE(has(run.out, "Failed to update HighWater.csv")) << what;
    EXPECT_TRUE(has(run.out, "duelMMR=1500")) << "the variable holds the peak all the same";
    if (folderWasFile) {
      EXPECT_EQ(readBytes(folder()), "not a folder");
    }
    EXPECT_FALSE(fs::is_directory(folder())) << what;
  }
}

TEST_F(Fault, AReadOnlyValueFileKeepsItsPeak) {
  storedPeaks();
  fs::permissions(file("duelMMR"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ChildResult run = corvanhostIn(asOrdinaryUser, data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.out, "MMR value found: 1100"));
  EXPECT_TRUE(has(run.out, "Failed to updated MMR in: duelMMR.txt")) << run.out;
  EXPECT_EQ(readBytes(file("duelMMR")), "1100");
  EXPECT_TRUE(readBytes(history()).starts_with(kHistory + "Duel,1500,Champion I Div 1,"));
  otherPeaksKept();
  noTemporaryFiles();
}

TEST_F(Fault, AValueFileThatIsAFolderIsLeftAlone) {
  storedPeaks();
  fs::remove(file("duelMMR"));
  fs::create_directory(file("duelMMR"));
  writeBytes(file("duelMMR") / "inside", "kept");
  ChildResult run = corvanhostIn(asIs, data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // Reported at start-up, and again by the check, which then records nothing against a stored
  // peak it could not see.
  const std::string failed = "Failed to read MMR from: duelMMR.txt\n";
  EXPECT_NE(run.out.find(failed, run.out.find(failed) + 1), std::string::npos) << run.out;
  EXPECT_FALSE(has(run.out, "Failed to updated MMR in: duelMMR.txt")) << run.out;
  EXPECT_TRUE(has(run.out, "duelMMR=0")) << run.out;
  EXPECT_EQ(readBytes(file("duelMMR") / "inside"), "kept");
  EXPECT_EQ(readBytes(history()), kHistory);
  otherPeaksKept();
  noTemporaryFiles();
}

TEST_F(Fault, AValueFileNoOneMayOpenIsLeftAlone) {
  storedPeaks();
  fs::permissions(file("duelMMR"), fs::perms::none);
  ChildResult run = corvanhostIn(asOrdinaryUser, data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.out, "Failed to read MMR from: duelMMR.txt")) << run.out;
  EXPECT_FALSE(has(run.out, "duelMMR.txt doesn't exist - Creating it now!")) << run.out;
  EXPECT_TRUE(has(run.out, "duelMMR=0")) << "no peak recorded against one it could not see";
  EXPECT_EQ(readBytes(file("duelMMR")), "1100");
  EXPECT_EQ(readBytes(history()), kHistory);
  otherPeaksKept();
  noTemporaryFiles();
}

TEST_F(Fault, AReadOnlyHistoryKeepsItsRows) {
  storedPeaks();
  fs::permissions(history(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ChildResult run = corvanhostIn(asOrdinaryUser, data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.out, "Failed to update HighWater.csv")) << run.out;
  EXPECT_EQ(readBytes(history()), kHistory);
  EXPECT_EQ(readBytes(file("duelMMR")), "1500");
  otherPeaksKept();
}

// Another writer holds the folder's turn through a game with four new peaks and its end, or
// while the game is killed: the rows, and the values that are stored in that turn, wait on the
// disk, and the first start after it lets go writes all four of each, the rows in order; a second
// start adds nothing.
TEST_F(Fault, RowsHeldOutThroughTheEndOrAKillLandAtTheNextStart) {
  const std::string peaks = "load\nonline on\n" + matchScript(10, 1500) + matchScript(11, 1600) +
                            matchScript(13, 1700) + matchScript(27, 1800);
  const std::string date = localDate("%d/%m/%Y");
  const std::string rows = "Duel,1500,Champion I Div 1," + date + "\r\nDoubles,1600,Champion I Div 1," + date +
                           "\r\nStandard,1700,Champion I Div 1," + date + "\r\nHoops,1800,Champion I Div 1," + date +
                           "\r\n";
  for (const bool killed : {false, true}) {
    useDataPath(killed ? "killed" : "ended");
    storedPeaks();
    {
      TurnHeld held(folder());
      ASSERT_TRUE(held.held());
      if (killed) {
        EXPECT_EQ(corvanhostKilledWhileRowsWait(data, peaks, 4), SIGKILL);
      } else {
        const ChildResult run = corvanhostIn(asIs, data, peaks + "unload\n", scratch.path());
        EXPECT_EQ(run.status, 0) << run.err;
        std::size_t rowsRefused = 0;
        for (std::size_t at = 0; (at = run.out.find("Failed to update HighWater.csv", at)) != std::string::npos; ++at)
          ++rowsRefused;
        EXPECT_EQ(rowsRefused, 5u) << "four peaks and the unload:\n" << run.out;
      }
      EXPECT_EQ(readBytes(history()), kHistory) << killed;
      // Nor is a value file written in another writer's turn: each value waits too.
      EXPECT_EQ(readBytes(file("duelMMR")), "1100") << killed;
      EXPECT_EQ(readBytes(file("hoopsMMR")), "1700") << killed;
    }
    for (int start = 0; start < 2; ++start) {
      const ChildResult run = corvanhostIn(asIs, data, "load\nunload\n", scratch.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.find("Failed"), std::string::npos) << run.out;
      EXPECT_EQ(readBytes(history()), kHistory + rows) << (killed ? "killed" : "ended") << ", start " << start;
      EXPECT_EQ(waitingRowsIn(folder()), std::vector<std::string>{});
      EXPECT_EQ(waitingValuesIn(folder()), std::vector<std::string>{});
      for (const auto& [name, value] :
           {std::pair{"duelMMR", "1500"}, {"doublesMMR", "1600"}, {"standardMMR", "1700"}, {"hoopsMMR", "1800"}}) {
        EXPECT_EQ(readBytes(file(name)), value) << name;
      }
    }
  }
}

TEST_F(Fault, AFullDiskLosesNothingStored) {
  // Nothing more fits: neither the value file nor the row can be written.
  storedPeaks();
  ChildResult full = corvanhostIn(diskFullAfter(0), data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_TRUE(has(full.out, "Failed to updated MMR in: duelMMR.txt")) << full.out;
  EXPECT_TRUE(has(full.out, "Failed to update HighWater.csv")) << full.out;
  EXPECT_EQ(readBytes(file("duelMMR")), "1100");
  EXPECT_EQ(readBytes(history()), kHistory) << "no half row";
  otherPeaksKept();
  noTemporaryFiles();

  // Room for the value file, not for the whole row: the part written is cut away again.
  const rlim_t roomForHalfARow = fs::file_size(history()) + 20;
  ChildResult half = corvanhostIn(diskFullAfter(roomForHalfARow), data, kNewDuelPeak, scratch.path());
  EXPECT_EQ(half.status, 0) << half.err;
  EXPECT_FALSE(has(half.out, "Failed to updated MMR in: duelMMR.txt")) << half.out;
  EXPECT_TRUE(has(half.out, "Failed to update HighWater.csv")) << half.out;
  EXPECT_EQ(readBytes(file("duelMMR")), "1500");
  EXPECT_EQ(readBytes(history()), kHistory) << "no half row";
  otherPeaksKept();
  noTemporaryFiles();
}

TEST_F(Fault, AValueFileReplacedMidSession) {
  storedPeaks();
  HostRuntime host;
  host.game.dataPath = data;
  LoadedPlugin plugin(host, HIGHWATER_MODULE, 1);
  host.game.online = true;
  host.game.playlist = 10;
  host.game.ranks[10] = SkillRank{16, 0, 20};
  auto peak = [&](float rating) {
    host.game.ratings[10] = rating;
    host.deliverEvent(expected::kMatchEndedEvent);
  };

  // Another program rewrites the file while the game runs: the next peak replaces it whole.
  writeBytes(file("duelMMR"), "written by someone else");
  peak(1500.0f);
  EXPECT_EQ(readBytes(file("duelMMR")), "1500");

  // The file becomes a folder: the peak still reaches the variable and the history.
  fs::remove(file("duelMMR"));
  fs::create_directory(file("duelMMR"));
  const std::size_t logged = host.logLines().size();
  peak(1600.0f);
  EXPECT_EQ(
      std::vector<std::string>(host.logLines().begin() + static_cast<std::ptrdiff_t>(logged), host.logLines().end()),
      std::vector<std::string>{"Failed to updated MMR in: duelMMR.txt"});
  EXPECT_EQ(host.findVariable("duelMMR")->value(), 1600.0f);
  EXPECT_TRUE(fs::is_directory(file("duelMMR")));

  // Back to a file: the next peak is stored again.
  fs::remove(file("duelMMR"));
  peak(1700.0f);
  EXPECT_EQ(readBytes(file("duelMMR")), "1700");
  const std::string rows = readBytes(history()).substr(kHistory.size());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3);
  otherPeaksKept();
  noTemporaryFiles();
}

}  // namespace
