// A value that cannot be written to its value file waits on the disk and is the peak the next start
// loads; and a match's peak never lowers a value file another host raised, while a value typed in
// the panel is written as typed.
#include <gtest/gtest.h>

#include "HeldValueFile.h"
#include "PluginHarness.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

void peak(PluginHarness& h, int32_t playlist, float rating) {
  h.playing(playlist, rating, 20, 16, 1);
  h.host.deliverEvent(expected::kMatchEndedEvent);
}

#if !defined(_WIN32)
// Another program holds a file against every change while the object lives: the file made
// immutable, or, where this process may not do that, read-only (which binds a process without
// the right to override it).
class HeldAgainstChanges {
 public:
  explicit HeldAgainstChanges(fs::path path) : path_(std::move(path)) {
    immutable_ = setImmutable(true);
    if (!immutable_) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  HeldAgainstChanges(const HeldAgainstChanges&) = delete;
  HeldAgainstChanges& operator=(const HeldAgainstChanges&) = delete;
  ~HeldAgainstChanges() {
    if (immutable_) setImmutable(false);
    fs::permissions(path_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
  // Whether it holds against this process: a process that may override a file's rights writes
  // over a read-only one.
  bool holds() const { return immutable_ || geteuid() != 0; }

 private:
  bool setImmutable(bool on) const {
    const int descriptor = open(path_.c_str(), O_RDONLY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool set = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return set;
  }

  fs::path path_;
  bool immutable_ = false;
};

// A held value file's peak is the one the next start loads (HeldValueFile.h).
TEST(WaitingValues, AValueFileHeldThroughTheEndGetsItsPeakAtTheNextStart) {
  PluginHarness h;
  checkAValueFileHeldThroughTheEnd(h, [&] {
    auto editor = std::make_unique<HeldAgainstChanges>(h.valueFile("duelMMR"));
    return editor->holds() ? std::move(editor) : nullptr;
  });
}
#endif

// Two hosts on one data folder, each with its own variables: in either order the value file ends
// at the higher peak, and a host that finds a higher one there shows it; a value typed lower in
// the panel is the player's word and stays lower.
TEST(WaitingValues, TwoHostsOnOneFolderNeverLowerAPeak) {
  for (const bool higherFirst : {true, false}) {
    PluginHarness a;
    a.plugin->onLoad();
    PluginHarness b;
    b.host.game.dataPath = a.dataDir.path();
    b.plugin->onLoad();
    b.newLog();
    for (PluginHarness* h : {&a, &b}) h->host.findVariable("duelMMR")->assign(1400.0f);
    writeBytes(a.valueFile("duelMMR"), "1400");
    if (higherFirst) {
      peak(a, 10, 1500.0f);
      peak(b, 10, 1450.0f);
      EXPECT_EQ(b.value("duelMMR"), 1500.0f) << "b shows the peak a stored";
    } else {
      peak(b, 10, 1450.0f);
      peak(a, 10, 1500.0f);
    }
    EXPECT_EQ(readBytes(a.valueFile("duelMMR")), "1500") << higherFirst;
    EXPECT_TRUE(b.newLog().empty());

    b.plugin->saveModeFile(1200.0f, "duelMMR");  // what the panel does with a typed value
    EXPECT_EQ(readBytes(a.valueFile("duelMMR")), "1200") << higherFirst;
  }
}

// A history removed while the game runs comes back with its header at the next row, so that the
// next start finds it valid.
TEST(WaitingValues, AHistoryMissingAtAnAppendComesBackWithItsHeader) {
  PluginHarness h;
  h.plugin->onLoad();
  // A fresh instance, which holds no mark on the history (on Windows, removing a file that is
  // still open leaves it in place until it is closed).
  h.restart();
  h.registerVariables();
  fs::remove(h.historyFile());
  h.plugin->recordPeak(10, 1500.0f, SkillRank{16, 1, 20});
  EXPECT_EQ(readBytes(h.historyFile()), expected::kHeaderLine + "Duel,1500,Champion I Div 2,05/03/2021\r\n");
  h.newLog();
  h.plugin->loadOrCreateFiles();
  const std::vector<std::string> log = h.newLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "HighWater.csv successfully validated!"), log.end());
}

}  // namespace
