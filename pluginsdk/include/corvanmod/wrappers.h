// Host objects as a plug-in sees them. The host implements the abstract classes; the value
// classes are small copyable handles onto host-side objects and carry no host code, so a plug-in
// built against this header links nothing of the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The player's rank in one playlist. `division` is zero-based.
struct SkillRank {
  int32_t tier = 0;
  int32_t division = 0;
  int32_t matchCount = 0;
};

// Host side of one console variable.
class CVarHost {
 public:
  virtual int getIntValue() = 0;
  virtual float getFloatValue() = 0;
  virtual void setValue(int value) = 0;
  virtual void setValue(float value) = 0;

 protected:
  ~CVarHost() = default;
};

// A handle onto one console variable. A handle that names no variable reads 0 and ignores
// writes, so a plug-in that asks for an unknown name cannot crash the host.
class CVarWrapper {
 public:
  explicit CVarWrapper(CVarHost* variable) : variable_(variable) {}

  bool IsNull() const { return variable_ == nullptr; }
  int getIntValue() const { return variable_ ? variable_->getIntValue() : 0; }
  float getFloatValue() const { return variable_ ? variable_->getFloatValue() : 0.0f; }
  void setValue(int value) const {
    if (variable_) variable_->setValue(value);
  }
  void setValue(float value) const {
    if (variable_) variable_->setValue(value);
  }

 private:
  CVarHost* variable_;
};

// The identity of a player, handed back to the host by value.
class UniqueIDWrapper {
 public:
  explicit UniqueIDWrapper(uint64_t id) : id_(id) {}
  uint64_t GetUID() const { return id_; }

 private:
  uint64_t id_;
};

// Host side of the rating service.
class MMRHost {
 public:
  virtual int GetCurrentPlaylist() = 0;
  virtual float GetPlayerMMR(UniqueIDWrapper player, int playlistId) = 0;
  virtual SkillRank GetPlayerRank(UniqueIDWrapper player, int playlistId) = 0;

 protected:
  ~MMRHost() = default;
};

// Rating queries for the local game.
class MMRWrapper {
 public:
  explicit MMRWrapper(MMRHost* service) : service_(service) {}

  int GetCurrentPlaylist() const { return service_->GetCurrentPlaylist(); }
  float GetPlayerMMR(UniqueIDWrapper player, int playlistId) const {
    return service_->GetPlayerMMR(player, playlistId);
  }
  SkillRank GetPlayerRank(UniqueIDWrapper player, int playlistId) const {
    return service_->GetPlayerRank(player, playlistId);
  }

 private:
  MMRHost* service_;
};

// Console variables and the host log.
class CVarManagerWrapper {
 public:
  virtual ~CVarManagerWrapper() = default;

  virtual void log(std::string text) = 0;
  // (hasMin, min) and (hasMax, max) bound every value later set; `searchable` and `saveToCfg`
  // only tell the host how to show and keep the variable.
  virtual CVarWrapper registerCvar(std::string name, std::string defaultValue, std::string description, bool searchable,
                                   bool hasMin, float min, bool hasMax, float max, bool saveToCfg) = 0;
  virtual CVarWrapper getCvar(std::string name) = 0;
};

// The names under which the host delivers the two game events a ranked match has for a
// plug-in: its countdown beginning, and its end.
inline constexpr const char* kCountdownEvent = "Function GameEvent_TA.Countdown.BeginState";
inline constexpr const char* kMatchEndedEvent = "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";

// The running game as the host reports it.
class GameWrapper {
 public:
  virtual ~GameWrapper() = default;

  virtual void HookEvent(std::string eventName, std::function<void(std::string eventName)> callback) = 0;
  virtual bool IsInOnlineGame() = 0;
  virtual MMRWrapper GetMMRWrapper() = 0;
  virtual UniqueIDWrapper GetUniqueID() = 0;
  virtual std::filesystem::path GetCorvanModPath() = 0;
};
