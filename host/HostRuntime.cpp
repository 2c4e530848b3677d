// The host runtime: console variables with their bounds, the log, the event hooks and the game
// state a session sets, each call a plug-in makes traced in order.
#include "HostRuntime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// Serves the calls a loaded plug-in makes, and the host's own view of the same state. One
// HostRuntime owns the variables, hooks, log and trace; the console and game objects handed to a
// plug-in hold a reference back to it, so it must outlive them. While a trace runs, a plug-in's
// call adds its line first and then reads or changes the runtime. Values set on a variable pass
// through assign, which applies the bounds, and an event runs the callbacks filed under its name
// in the order they were added.
std::string floatText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// ---------------------------------------------------------------------------------------------

HostVariable::HostVariable(HostRuntime& host, std::string name, std::string defaultText, std::string description,
                           bool hasMin, float min, bool hasMax, float max)
    : host_(host),
      name_(std::move(name)),
      defaultText_(std::move(defaultText)),
      description_(std::move(description)),
      hasMin_(hasMin),
      min_(min),
      hasMax_(hasMax),
      max_(max) {
  // A default that is no number starts the variable at 0.
  float initial = 0.0f;
  // Reads the longest leading number: "12abc" gives 12, while a leading space or a number too
  // large for a float leaves the 0 in place.
  std::from_chars(defaultText_.data(), defaultText_.data() + defaultText_.size(), initial);
  // Goes through the clamp, so a default of "5" with a maximum of 3 starts at 3, and "abc" with a
  // minimum of 1 starts at 1.
  assign(initial);
}

bool HostVariable::assign(float value) {
  // A bounded variable holds only values within its bounds; no bound can place a NaN.
  if ((hasMin_ || hasMax_) && std::isnan(value)) return false;
  // With bounds 0 and 10, -3 becomes 0 and 12 becomes 10, and both still return true. The maximum
  // is applied last, so it wins if the two cross.
  if (hasMin_ && value < min_) value = min_;
  if (hasMax_ && value > max_) value = max_;
  value_ = value;
  return true;
}

int HostVariable::getIntValue() {
  if (host_.tracing()) host_.record("getIntValue " + name_);
  if (std::isnan(value_)) return 0;
  // Converting a float outside int's range is undefined, so both ends saturate. The largest int
  // has no exact float, hence the test against 2147483648; the next float below that is
  // 2147483520, which converts.
  if (value_ >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value_ <= -2147483648.0f) return std::numeric_limits<int>::min();
  // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int>(value_);
}

float HostVariable::getFloatValue() {
  if (host_.tracing()) host_.record("getFloatValue " + name_);
  return value_;
}

void HostVariable::setValue(int value) {
  if (host_.tracing()) host_.record("setValue(int) " + name_ + " " + std::to_string(value));
  // Not every int survives the conversion: 16777217 is stored as 16777216.
  assign(static_cast<float>(value));
}

void HostVariable::setValue(float value) {
  if (host_.tracing()) host_.record("setValue(float) " + name_ + " " + floatText(value));
  // The result is ignored, so a NaN sent to a bounded variable leaves the old value without
  // telling the caller. The trace above still shows the value asked for.
  assign(value);
}

// ---------------------------------------------------------------------------------------------

namespace {

class PluginConsole final : public CVarManagerWrapper {
 public:
  explicit PluginConsole(HostRuntime& host) : host_(host) {}

  void log(std::string text) override {
    // Traced first, because the next line moves the text away.
    if (host_.tracing()) host_.record("log " + text);
    host_.log(std::move(text));
  }

  CVarWrapper registerCvar(std::string name, std::string defaultValue, std::string description, bool /*searchable*/,
                           bool hasMin, float min, bool hasMax, float max, bool /*saveToCfg*/) override {
    if (host_.tracing()) host_.record("registerCvar " + name);
    // The wrapper points at the variable the runtime owns, so plug-ins that register the same name
    // share one value.
    return CVarWrapper(&host_.registerVariable(name, defaultValue, description, hasMin, min, hasMax, max));
  }

  CVarWrapper getCvar(std::string name) override {
    if (host_.tracing()) host_.record("getCvar " + name);
    // An unknown name gives a wrapper around a null pointer.
    return CVarWrapper(host_.findVariable(name));
  }

 private:
  HostRuntime& host_;
};

class PluginGame final : public GameWrapper {
 public:
  PluginGame(HostRuntime& host, PluginId plugin) : host_(host), plugin_(plugin) {}

  void HookEvent(std::string eventName, std::function<void(std::string)> callback) override {
    if (host_.tracing()) host_.record("HookEvent " + eventName);
    host_.addHook(eventName, plugin_, std::move(callback));
  }

  bool IsInOnlineGame() override {
    if (host_.tracing()) host_.record("IsInOnlineGame");
    return host_.game.online;
  }

  MMRWrapper GetMMRWrapper() override {
    if (host_.tracing()) host_.record("GetMMRWrapper");
    return MMRWrapper(&host_);
  }

  UniqueIDWrapper GetUniqueID() override {
    if (host_.tracing()) host_.record("GetUniqueID");
    return UniqueIDWrapper(host_.game.playerId);
  }

  std::filesystem::path GetCorvanModPath() override {
    if (host_.tracing()) host_.record("GetCorvanModPath");
    return host_.game.dataPath;
  }

 private:
  HostRuntime& host_;
  PluginId plugin_;
};

}  // namespace

HostRuntime::HostRuntime() = default;

std::shared_ptr<CVarManagerWrapper> HostRuntime::makeConsole() { return std::make_shared<PluginConsole>(*this); }

std::shared_ptr<GameWrapper> HostRuntime::makeGame(PluginId plugin) {
  return std::make_shared<PluginGame>(*this, plugin);
}

void HostRuntime::log(std::string line) {
  if (logSink_) logSink_(line);
  // Makes room before adding: without a clearLog, the 1001st line pushes out the first, leaving
  // 1000 kept and a count of 1001.
  if (logLines_.size() == kKeptLogLines) logLines_.pop_front();
  logLines_.push_back(std::move(line));
  ++loggedCount_;
}

HostVariable& HostRuntime::registerVariable(const std::string& name, const std::string& defaultText,
                                            const std::string& description, bool hasMin, float min, bool hasMax,
                                            float max) {
  auto found = variables_.find(name);
  // The first registration wins: a later one under the same name gets the existing variable with
  // its current value, and its own default, description and bounds are ignored.
  if (found != variables_.end()) return *found->second;
  auto variable = std::make_unique<HostVariable>(*this, name, defaultText, description, hasMin, min, hasMax, max);
  HostVariable& added = *variable;
  variables_.emplace(name, std::move(variable));
  // The map sorts by name, so registration order is kept here. The pointers stay valid because the
  // map holds the variables through unique_ptr and no method removes one.
  registered_.push_back(&added);
  return added;
}

HostVariable* HostRuntime::findVariable(const std::string& name) {
  auto found = variables_.find(name);
  return found == variables_.end() ? nullptr : found->second.get();
}

void HostRuntime::addHook(const std::string& eventName, PluginId plugin, std::function<void(std::string)> callback) {
  // Duplicates are kept: a plug-in that hooks an event twice is called twice and appears twice in
  // hookOwners.
  hooks_.push_back({eventName, plugin, std::move(callback)});
}

void HostRuntime::dropHooks(PluginId plugin) {
  // Variables carry no plug-in id, so they stay registered with their values, and a plug-in loaded
  // again finds them.
  std::erase_if(hooks_, [plugin](const Hook& hook) { return hook.plugin == plugin; });
}

std::vector<PluginId> HostRuntime::hookOwners(const std::string& eventName) const {
  std::vector<PluginId> owners;
  for (const Hook& hook : hooks_) {
    if (hook.eventName == eventName) owners.push_back(hook.plugin);
  }
  return owners;
}

void HostRuntime::deliverEvent(const std::string& eventName) {
  // A callback may hook or unload; work from a copy of the callbacks due now.
  std::vector<std::function<void(std::string)>> due;
  for (const Hook& hook : hooks_) {
    if (hook.eventName == eventName) due.push_back(hook.callback);
  }
  // A hook added by one of these callbacks is not in the copy and waits for the next delivery.
  for (auto& callback : due) callback(eventName);
}

void HostRuntime::startTrace() {
  trace_.clear();
  tracing_ = true;
}

std::vector<std::string> HostRuntime::takeTrace() {
  tracing_ = false;
  // The move leaves trace_ in an unspecified state; startTrace clears it before recording resumes.
  return std::move(trace_);
}

void HostRuntime::record(std::string call) { trace_.push_back(std::move(call)); }

int HostRuntime::GetCurrentPlaylist() {
  if (tracing_) record("GetCurrentPlaylist");
  return game.playlist;
}

float HostRuntime::GetPlayerMMR(UniqueIDWrapper /*player*/, int playlistId) {
  if (tracing_) record("GetPlayerMMR " + std::to_string(playlistId));
  // Looks up with find, since operator[] would add a rating of 0 to the session's state for an
  // unknown playlist. Ratings are filed by playlist alone, so the player is ignored.
  auto found = game.ratings.find(playlistId);
  return found == game.ratings.end() ? 0.0f : found->second;
}

SkillRank HostRuntime::GetPlayerRank(UniqueIDWrapper /*player*/, int playlistId) {
  if (tracing_) record("GetPlayerRank " + std::to_string(playlistId));
  auto found = game.ranks.find(playlistId);
  return found == game.ranks.end() ? SkillRank{} : found->second;
}
