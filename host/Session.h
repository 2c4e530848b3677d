// Session scripts: one command a line, replayed against the host runtime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "HostRuntime.h"
#include "ModuleLoader.h"
#include "PanelDriver.h"

// A script line the host cannot run; `line` counts from 1.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int where, const std::string& message) : std::runtime_error(message), line(where) {}
  int line;
};

enum class CommandKind {
  load,
  unload,
  online,
  playlist,
  rating,
  rank,
  event,
  set,
  show,
  draw,
  type,
  clear,
  hover,
  window
};

struct Command {
  CommandKind kind;
  int line = 0;
  std::string name;  // event, variable or field name
  std::string text;  // what `type` types
  bool online = false;
  int32_t playlist = 0;
  float value = 0.0f;  // rating or variable value
  SkillRank rank;
};

// The script's commands as corvanhost --help lists them: a heading, then a line each with its
// usage and what it does.
std::string scriptCommandsHelp();

// Splits a line into words on blanks; a word in double quotes may hold blanks; `#` outside
// quotes starts a comment. Throws std::invalid_argument on an unterminated quote.
std::vector<std::string> splitWords(std::string_view line);
// Parses a whole script before anything runs, so a bad line stops the session before it starts.
std::vector<Command> parseScript(std::string_view text);

// A session: the host runtime, at most one loaded plug-in module, and the output a person reads.
class Session {
 public:
  Session(HostRuntime& host, std::filesystem::path modulePath, std::ostream& out);
  ~Session();

  // Runs the commands in order. Throws ScriptError for a command that cannot run, and
  // ModuleError when the module cannot be loaded.
  void run(const std::vector<Command>& commands);
  void execute(const Command& command);
  // The commands that draw or work the settings panel.
  void executeOnPanel(const Command& command);

  void load();
  void unload();
  LoadedPlugin* plugin() { return plugin_.get(); }
  // The loaded plug-in's settings panel in the host's GUI context, made on first use.
  PanelDriver& panel(int line);

  // Shows the settings in a real window until a person closes it; empty in a host built
  // without a window.
  std::function<void(CorvanMod::Plugin::PluginSettingsWindow&)> showWindow;

 private:
  // The console variable a command names; a script error when there is none.
  HostVariable& variable(const Command& command);

  HostRuntime& host_;
  std::filesystem::path modulePath_;
  std::ostream& out_;
  std::unique_ptr<LoadedPlugin> plugin_;
  std::unique_ptr<PanelDriver> panel_;
};
