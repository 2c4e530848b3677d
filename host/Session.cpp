#include "Session.h"

#include <charconv>
#include <iostream>
#include <limits>

namespace {

int32_t wholeNumber(int line, const std::string& word, const char* what) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) throw ScriptError(line, std::string(what) + " out of range: " + word);
  if (error != std::errc() || end != word.data() + word.size()) {
    throw ScriptError(line, std::string(what) + " must be a whole number: " + word);
  }
  return value;
}

// Decimal text, `nan`, `inf` or `-inf`. A value beyond the float range becomes infinity, as a
// rating of any size must reach the plug-in.
float decimalNumber(int line, const std::string& word, const char* what) {
  double value = 0.0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) {
    throw ScriptError(line, std::string(what) + " must be a number, nan, inf or -inf: " + word);
  }
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

void expectWords(int line, const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() != count) throw ScriptError(line, std::string("usage: ") + usage);
}

Command parseCommand(int line, const std::vector<std::string>& words) {
  const std::string& verb = words[0];
  Command command{};
  command.line = line;
  if (verb == "load" || verb == "unload") {
    expectWords(line, words, 1, verb == "load" ? "load" : "unload");
    command.kind = verb == "load" ? CommandKind::load : CommandKind::unload;
  } else if (verb == "online") {
    expectWords(line, words, 2, "online on|off");
    if (words[1] != "on" && words[1] != "off") throw ScriptError(line, "usage: online on|off");
    command.kind = CommandKind::online;
    command.online = words[1] == "on";
  } else if (verb == "playlist") {
    expectWords(line, words, 2, "playlist N");
    command.kind = CommandKind::playlist;
    command.playlist = wholeNumber(line, words[1], "playlist");
  } else if (verb == "rating") {
    expectWords(line, words, 3, "rating N VALUE");
    command.kind = CommandKind::rating;
    command.playlist = wholeNumber(line, words[1], "playlist");
    command.value = decimalNumber(line, words[2], "rating");
  } else if (verb == "rank") {
    expectWords(line, words, 5, "rank N TIER DIVISION MATCHES");
    command.kind = CommandKind::rank;
    command.playlist = wholeNumber(line, words[1], "playlist");
    command.rank.tier = wholeNumber(line, words[2], "tier");
    command.rank.division = wholeNumber(line, words[3], "division");
    command.rank.matchCount = wholeNumber(line, words[4], "match count");
  } else if (verb == "event") {
    expectWords(line, words, 2, "event countdown|matchend|\"NAME\"");
    command.kind = CommandKind::event;
    command.name = words[1] == "countdown" ? kCountdownEvent : words[1] == "matchend" ? kMatchEndedEvent : words[1];
  } else if (verb == "set") {
    expectWords(line, words, 3, "set NAME VALUE");
    command.kind = CommandKind::set;
    command.name = words[1];
    command.value = decimalNumber(line, words[2], "value");
  } else if (verb == "show") {
    expectWords(line, words, 2, "show NAME");
    command.kind = CommandKind::show;
    command.name = words[1];
  } else if (verb == "draw") {
    expectWords(line, words, 1, "draw");
    command.kind = CommandKind::draw;
  } else if (verb == "type") {
    expectWords(line, words, 3, "type LABEL TEXT");
    command.kind = CommandKind::type;
    command.name = words[1];
    command.text = words[2];
  } else if (verb == "window") {
    expectWords(line, words, 1, "window");
    command.kind = CommandKind::window;
  } else if (verb == "clear" || verb == "hover") {
    expectWords(line, words, 2, verb == "clear" ? "clear LABEL" : "hover LABEL");
    command.kind = verb == "clear" ? CommandKind::clear : CommandKind::hover;
    command.name = words[1];
  } else {
    throw ScriptError(line, "unknown command: " + verb);
  }
  return command;
}

}  // namespace

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (at < line.size()) {
    if (isBlank(line[at])) {
      ++at;
    } else if (line[at] == '#') {
      break;
    } else if (line[at] == '"') {
      std::size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unterminated quote");
      words.emplace_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      std::size_t end = at;
      while (end < line.size() && !isBlank(line[end]) && line[end] != '"' && line[end] != '#') ++end;
      words.emplace_back(line.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

std::vector<Command> parseScript(std::string_view text) {
  std::vector<Command> commands;
  int line = 0;
  while (!text.empty()) {
    ++line;
    std::size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<std::string> words;
    try {
      words = splitWords(current);
    } catch (const std::invalid_argument& error) {
      throw ScriptError(line, error.what());
    }
    if (!words.empty()) commands.push_back(parseCommand(line, words));
  }
  return commands;
}

// ---------------------------------------------------------------------------------------------

Session::Session(HostRuntime& host, std::filesystem::path modulePath, std::ostream& out)
    : host_(host), modulePath_(std::move(modulePath)), out_(out) {}

Session::~Session() { unload(); }

void Session::load() {
  if (!plugin_) plugin_ = std::make_unique<LoadedPlugin>(host_, modulePath_, 1);
}

void Session::unload() {
  panel_.reset();
  plugin_.reset();
}

HostVariable& Session::variable(const Command& command) {
  HostVariable* found = host_.findVariable(command.name);
  if (found == nullptr) throw ScriptError(command.line, "no console variable named " + command.name);
  return *found;
}

PanelDriver& Session::panel(int line) {
  if (!plugin_) throw ScriptError(line, "no plug-in is loaded");
  if (plugin_->settings() == nullptr) throw ScriptError(line, "the plug-in has no settings panel");
  if (!panel_) panel_ = std::make_unique<PanelDriver>(*plugin_->settings());
  return *panel_;
}

void Session::run(const std::vector<Command>& commands) {
  for (const Command& command : commands) execute(command);
}

void Session::execute(const Command& command) {
  switch (command.kind) {
    case CommandKind::load:
      if (plugin_) throw ScriptError(command.line, "the plug-in is already loaded");
      load();
      break;
    case CommandKind::unload:
      if (!plugin_) throw ScriptError(command.line, "no plug-in is loaded");
      unload();
      break;
    case CommandKind::online:
      host_.game.online = command.online;
      break;
    case CommandKind::playlist:
      host_.game.playlist = command.playlist;
      break;
    case CommandKind::rating:
      host_.game.ratings[command.playlist] = command.value;
      break;
    case CommandKind::rank:
      host_.game.ranks[command.playlist] = command.rank;
      break;
    case CommandKind::event:
      host_.deliverEvent(command.name);
      break;
    case CommandKind::set:
      if (!variable(command).assign(command.value)) {
        std::cerr << "corvanhost: line " << command.line << ": " << command.name
                  << " is bounded and cannot hold nan; it keeps " << floatText(variable(command).value()) << '\n';
      }
      break;
    case CommandKind::show:
      out_ << command.name << '=' << floatText(variable(command).value()) << '\n';
      break;
    case CommandKind::draw:
      for (const std::string& text : panel(command.line).draw()) out_ << "| " << text << '\n';
      break;
    case CommandKind::window:
      if (!showWindow) throw ScriptError(command.line, "this corvanhost was built without a window");
      panel(command.line);  // the same checks: a plug-in with settings is loaded
      showWindow(*plugin_->settings());
      break;
    case CommandKind::type:
    case CommandKind::clear:
    case CommandKind::hover:
      try {
        PanelDriver& driver = panel(command.line);
        if (command.kind == CommandKind::type) {
          driver.type(command.name, command.text);
        } else if (command.kind == CommandKind::clear) {
          driver.clear(command.name);
        } else {
          for (const std::string& text : driver.hover(command.name)) out_ << "| " << text << '\n';
        }
      } catch (const std::invalid_argument& error) {
        throw ScriptError(command.line, error.what());
      }
      break;
  }
}
