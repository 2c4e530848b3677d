// HighWater run in process against the host runtime, with a fresh data path.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Expected.h"
#include "HighWater.h"
#include "HostRuntime.h"
#include "ModeVariables.h"
#include "TestFiles.h"

class PluginHarness {
 public:
  PluginHarness() {
    host.game.dataPath = dataDir.path();
    restart();
  }

  // A fresh instance on the same host and data path, as the next load of the plug-in finds them;
  // the one before is unloaded first.
  void restart() {
    if (plugin->game) plugin->onUnload();
    plugin = std::make_shared<HighWater>();
    plugin->console = host.makeConsole();
    plugin->game = host.makeGame(1);
    plugin->now = [] { return expected::kFixedNow; };
  }

  // A fresh instance as the next start finds things after the game was killed: nothing unloaded.
  void restartAfterAKill() {
    plugin = std::make_shared<HighWater>();
    plugin->console = host.makeConsole();
    plugin->game = host.makeGame(1);
    plugin->now = [] { return expected::kFixedNow; };
  }

  std::filesystem::path folder() const { return expected::dataFolder(dataDir.path()); }
  std::filesystem::path valueFile(const std::string& varName) const {
    return expected::valueFile(dataDir.path(), varName);
  }
  std::filesystem::path historyFile() const { return expected::historyFile(dataDir.path()); }

  // Log lines written since the last call (as many as the host keeps).
  std::vector<std::string> newLog() {
    const auto& lines = host.logLines();
    const std::size_t fresh = std::min(host.loggedCount() - seen_, lines.size());
    seen_ = host.loggedCount();
    return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(fresh), lines.end());
  }

  float value(const std::string& name) { return host.findVariable(name)->value(); }

  // Registers the seven variables as start-up does, without touching the data folder.
  void registerVariables() { registerModeVariables(*plugin->console); }

  // The game as a ranked match in `playlist` reports it.
  void playing(int32_t playlist, float rating, int32_t matches, int32_t tier = 15, int32_t division = 1) {
    host.game.online = true;
    host.game.playlist = playlist;
    host.game.ratings[playlist] = rating;
    host.game.ranks[playlist] = SkillRank{tier, division, matches};
  }

  TempDir dataDir;
  HostRuntime host;
  std::shared_ptr<HighWater> plugin = std::make_shared<HighWater>();

 private:
  std::size_t seen_ = 0;
};
