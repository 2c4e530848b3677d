// The built module loaded into a host whose data path is a fresh folder, as the module tests use it.
#pragma once

#include <filesystem>
#include <string>

#include "Expected.h"
#include "HostRuntime.h"
#include "ModuleLoader.h"
#include "TestFiles.h"

// The data path is set before the module loads, so that start-up already finds it.
struct HostWithDataPath {
  HostWithDataPath() { host.game.dataPath = data.path(); }
  TempDir data;
  HostRuntime host;
};

struct ModuleInHost : HostWithDataPath {
  std::filesystem::path folder() const { return expected::dataFolder(data.path()); }
  std::filesystem::path file(const std::string& varName) const { return expected::valueFile(data.path(), varName); }
  std::filesystem::path history() const { return expected::historyFile(data.path()); }

  // The game reports a ranked match in `playlist`, and the match ends.
  void report(int32_t playlist, float rating, SkillRank rank) {
    host.game.online = true;
    host.game.playlist = playlist;
    host.game.ratings[playlist] = rating;
    host.game.ranks[playlist] = rank;
    host.deliverEvent(expected::kMatchEndedEvent);
  }

  LoadedPlugin plugin{host, HIGHWATER_MODULE, 1};
};
