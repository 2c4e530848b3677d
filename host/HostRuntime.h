// The host's own state: console variables, the log, event hooks, the game a session plays and a
// trace of every call a plug-in makes into the host.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utf8.h"
#include "corvanmod/wrappers.h"

class HostRuntime;

class HostVariable final : public CVarHost {
 public:
  HostVariable(HostRuntime& host, std::string name, std::string defaultText, std::string description, bool hasMin,
               float min, bool hasMax, float max);

  int getIntValue() override;
  float getFloatValue() override;
  void setValue(int value) override;
  void setValue(float value) override;

  // Host-side access, not traced.
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const std::string& defaultText() const { return defaultText_; }
  float value() const { return value_; }
  // Sets the value clamped into the bounds; false, keeping the value, for a NaN that a bounded
  // variable cannot hold.
  bool assign(float value);
  bool hasMin() const { return hasMin_; }
  bool hasMax() const { return hasMax_; }
  float min() const { return min_; }
  float max() const { return max_; }

 private:
  HostRuntime& host_;
  std::string name_;
  std::string defaultText_;
  std::string description_;
  bool hasMin_;
  float min_;
  bool hasMax_;
  float max_;
  float value_ = 0.0f;
};

// What the game reports: set by a session or a test, read by plug-ins.
struct GameState {
  bool online = false;
  int32_t playlist = 0;
  std::map<int32_t, float> ratings;
  std::map<int32_t, SkillRank> ranks;
  std::filesystem::path dataPath;
  uint64_t playerId = 1;
};

using PluginId = int;

class HostRuntime final : public MMRHost {
 public:
  HostRuntime();
  HostRuntime(const HostRuntime&) = delete;
  HostRuntime& operator=(const HostRuntime&) = delete;

  GameState game;

  // Handles for one plug-in; the hooks it makes through its game handle are filed under `plugin`.
  std::shared_ptr<CVarManagerWrapper> makeConsole();
  std::shared_ptr<GameWrapper> makeGame(PluginId plugin);

  // Log lines go to the sink as they come; the last kKeptLogLines are kept for the window, so that
  // a host that runs long, loading and unloading plug-ins, stays the same size.
  static constexpr std::size_t kKeptLogLines = 1000;
  void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
  void log(std::string line);
  const std::deque<std::string>& logLines() const { return logLines_; }
  // Every line logged since the start, kept or not.
  std::size_t loggedCount() const { return loggedCount_; }
  void clearLog() { logLines_.clear(); }

  HostVariable& registerVariable(const std::string& name, const std::string& defaultText,
                                 const std::string& description, bool hasMin, float min, bool hasMax, float max);
  HostVariable* findVariable(const std::string& name);
  // Registration order.
  const std::vector<HostVariable*>& variables() const { return registered_; }

  void addHook(const std::string& eventName, PluginId plugin, std::function<void(std::string)> callback);
  void dropHooks(PluginId plugin);
  std::vector<PluginId> hookOwners(const std::string& eventName) const;
  void deliverEvent(const std::string& eventName);

  // The trace records only while it runs: it costs an allocation per call.
  void startTrace();
  std::vector<std::string> takeTrace();
  bool tracing() const { return tracing_; }
  void record(std::string call);

  int GetCurrentPlaylist() override;
  float GetPlayerMMR(UniqueIDWrapper player, int playlistId) override;
  SkillRank GetPlayerRank(UniqueIDWrapper player, int playlistId) override;

 private:
  struct Hook {
    std::string eventName;
    PluginId plugin;
    std::function<void(std::string)> callback;
  };

  std::function<void(const std::string&)> logSink_;
  std::deque<std::string> logLines_;
  std::size_t loggedCount_ = 0;
  std::map<std::string, std::unique_ptr<HostVariable>, std::less<>> variables_;
  std::vector<HostVariable*> registered_;
  std::vector<Hook> hooks_;
  bool tracing_ = false;
  std::vector<std::string> trace_;
};

// Shortest text that reads back as the same float.
std::string floatText(float value);
