// Two hosts on one folder, each a plug-in of its own in a life of its own on the fault platform,
// on a thread of its own: while one stores a match's peak in its turn, the other reaches a higher
// one. Whatever is done to the history meanwhile, the turn keeps the second out until the first
// is done, so the higher peak stands.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Expected.h"
#include "FaultPlatform.h"
#include "HighWater.h"
#include "HostRuntime.h"
#include "TestFiles.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A host with the plug-in loaded on `data`, in a life of its own on a thread of its own, until
// the object goes (the plug-in unloaded first). `run` hands the thread a task and waits until it
// is done.
class HostOnAThread {
 public:
  explicit HostOnAThread(const fs::path& data) : thread_([this, data] { live(data); }) {
    run([] {});
  }
  HostOnAThread(const HostOnAThread&) = delete;
  HostOnAThread& operator=(const HostOnAThread&) = delete;
  ~HostOnAThread() {
    run(nullptr);
    thread_.join();
  }

  void run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = std::move(task);
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !pending_; });
  }

  // The game reports a ranked duel at `rating` on this host, and the match ends.
  void duelEnds(float rating) {
    run([&] {
      host_->game.online = true;
      host_->game.playlist = 10;
      host_->game.ratings[10] = rating;
      host_->game.ranks[10] = SkillRank{16, 1, 20};
      host_->deliverEvent(expected::kMatchEndedEvent);
    });
  }

 private:
  void live(const fs::path& data) {
    platformFaults::startLife();
    HostRuntime host;
    host.game.dataPath = data;
    host_ = &host;
    auto plugin = std::make_shared<HighWater>();
    plugin->console = host.makeConsole();
    plugin->game = host.makeGame(1);
    plugin->now = [] { return expected::kFixedNow; };
    plugin->onLoad();
    for (bool ending = false; !ending;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return pending_; });
      std::function<void()> task = std::move(task_);
      lock.unlock();
      ending = !task;
      if (task) {
        task();
      } else {
        plugin->onUnload();
        host.dropHooks(1);
        plugin.reset();
      }
      lock.lock();
      pending_ = false;
      changed_.notify_all();
    }
  }

  HostRuntime* host_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool pending_ = false;
  std::thread thread_;
};

// A file no one may write while the object lives: read-only, and on Linux immutable too where this
// process may make it so (root writes over a read-only file, as an ordinary user may not).
class ReadOnly {
 public:
  explicit ReadOnly(fs::path path) : path_(std::move(path)) {
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    setImmutable(true);
  }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;
  ~ReadOnly() {
    setImmutable(false);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  }

 private:
  void setImmutable(bool on) const {
#if !defined(_WIN32)
    const int descriptor = open(path_.c_str(), O_RDONLY);
    int flags = 0;
    if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor >= 0) close(descriptor);
#else
    (void)on;
#endif
  }

  fs::path path_;
};

struct Meanwhile {
  const char* what;
  // What holds the history through the case, if anything; whatever it returns lets go at the end.
  std::function<std::shared_ptr<void>(const fs::path& history)> hold;
  // What is done to the history while the slower host is in its turn.
  std::function<void(const fs::path& history)> during;
};

TEST(TwoHosts, APeakStoredInAnothersTurnNeverLowersIt) {
  const Meanwhile cases[] = {
    {"nothing else", {}, {}},
    {"a read-only history", [](const fs::path& history) { return std::make_shared<ReadOnly>(history); }, {}},
    {"the history replaced meanwhile, as a spreadsheet saves it",
     {},
     [](const fs::path& history) {
       const fs::path saved = history.parent_path() / "saved.tmp";
       writeBytes(saved, expected::kHeaderLine);
       std::error_code error;
       fs::rename(saved, history, error);
       EXPECT_FALSE(error) << "the save refused: " << error.message();
     }},
#if defined(_WIN32)
    {"a spreadsheet that denies writers holds the history",
     [](const fs::path& history) {
       const HANDLE held = CreateFileW(history.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
       EXPECT_NE(held, INVALID_HANDLE_VALUE);
       return std::shared_ptr<void>(held, CloseHandle);
     },
     {}},
#endif
  };
  for (const Meanwhile& meanwhile : cases) {
    TempDir data;
    const fs::path folder = expected::dataFolder(data.path());
    fs::create_directories(folder);
    for (const char* name : expected::kRowOrder) writeBytes(expected::valueFile(data.path(), name), "1200");
    writeBytes(folder / "HighWater.csv", expected::kHeaderLine);
    const std::shared_ptr<void> held = meanwhile.hold ? meanwhile.hold(folder / "HighWater.csv") : nullptr;
    {
      HostOnAThread slower(data.path());
      HostOnAThread faster(data.path());
      // The slower host has read its value file in its turn and is about to replace it.
      slower.run([&] {
        platformFaults::onEachCall([&, reached = false](std::string_view call) mutable {
          if (reached || call != "renameInto") return;
          reached = true;
          if (meanwhile.during) meanwhile.during(folder / "HighWater.csv");
          faster.duelEnds(1500.0f);
        });
      });
      slower.duelEnds(1450.0f);
    }
    EXPECT_EQ(readBytes(expected::valueFile(data.path(), "duelMMR")), "1500") << meanwhile.what;
  }
}

}  // namespace
