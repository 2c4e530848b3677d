// Session scripts: each line parsed into a command and replayed against the host runtime.
#include "Session.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>

namespace {

// Turns the text of a session script into commands and carries them out. Parsing goes from lines
// to words to a lookup in the verb table, whose readers fill a Command; it touches no host state.
// A Session then executes the commands in order, changing the host's game state or working the
// loaded plug-in and its panel. Script errors in both halves surface as ScriptError with the
// script's line number. The panel is built on the loaded plug-in's settings, so it is made after
// the plug-in and dropped before it.
int32_t wholeNumber(int line, const std::string& word, const char* what) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Tested before the general error, which would also match: 3000000000 is a whole number, only
  // too large for int32_t, and the message should say so.
  if (error == std::errc::result_out_of_range) throw ScriptError(line, std::string(what) + " out of range: " + word);
  // from_chars stops at the first character it cannot use and still reports success, so `12x` is
  // caught only by `end` falling short of the word's end.
  if (error != std::errc() || end != word.data() + word.size()) {
    throw ScriptError(line, std::string(what) + " must be a whole number: " + word);
  }
  return value;
}

// Decimal text, `nan`, `inf` or `-inf`. A value beyond the float range becomes infinity, as a
// rating of any size must reach the plug-in.
float decimalNumber(int line, const std::string& word, const char* what) {
  // Read as a double so that a rating such as 1e39, too large for a float, still parses and
  // reaches the limits below.
  double value = 0.0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) {
    throw ScriptError(line, std::string(what) + " must be a number, nan, inf or -inf: " + word);
  }
  // Casting a finite double beyond the float range is undefined, so both ends are settled before
  // the cast. A nan compares false with both limits and passes through as nan.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

using Words = std::vector<std::string>;

// One verb of the script language: how many words its line has, the verb included; its usage;
// what it does, as corvanhost --help says it; and how its other words fill a command, false when
// they do not fit the usage.
struct Verb {
  const char* word;
  CommandKind kind;
  std::size_t wordCount;
  const char* usage;
  const char* effect;
  // Called only once the word count has matched, so a reader may index up to wordCount - 1
  // unchecked. It may also throw ScriptError itself when it has a more exact message than the
  // usage.
  bool (*read)(int line, const Words& words, Command& command);
};

bool readNothing(int, const Words&, Command&) { return true; }

bool readName(int, const Words& words, Command& command) {
  command.name = words[1];
  return true;
}

// Parsing and the help text both walk this table, and the help keeps its order. A new verb also
// needs its CommandKind and a case in Session::execute.
const Verb kVerbs[] = {
    {"load", CommandKind::load, 1, "load",
     "load the module: descriptor and Dear ImGui checks, its create entry, handles, onLoad", readNothing},
    {"unload", CommandKind::unload, 1, "unload",
     "unload it: onUnload, its hooks dropped, its release entry, the module closed", readNothing},
    {"online", CommandKind::online, 2, "online on|off", "whether the player is in an online game",
     [](int, const Words& words, Command& command) {
       command.online = words[1] == "on";
       // Any other word, `ON` included, gives false and so the usage error; the half-filled
       // command is discarded.
       return words[1] == "on" || words[1] == "off";
     }},
    {"playlist", CommandKind::playlist, 2, "playlist N", "the current playlist",
     [](int line, const Words& words, Command& command) {
       command.playlist = wholeNumber(line, words[1], "playlist");
       return true;
     }},
    {"rating", CommandKind::rating, 3, "rating N VALUE", "the rating reported for playlist N (nan, inf, -inf too)",
     [](int line, const Words& words, Command& command) {
       command.playlist = wholeNumber(line, words[1], "playlist");
       command.value = decimalNumber(line, words[2], "rating");
       return true;
     }},
    {"rank", CommandKind::rank, 5, "rank N TIER DIVISION MATCHES", "the rank reported for playlist N",
     [](int line, const Words& words, Command& command) {
       command.playlist = wholeNumber(line, words[1], "playlist");
       command.rank.tier = wholeNumber(line, words[2], "tier");
       command.rank.division = wholeNumber(line, words[3], "division");
       command.rank.matchCount = wholeNumber(line, words[4], "match count");
       return true;
     }},
    {"event", CommandKind::event, 2, "event countdown|matchend|\"NAME\"", "deliver a game event",
     [](int, const Words& words, Command& command) {
       // The two short words stand for event constants; any other word is delivered as it is.
       // splitWords has already removed the quotes, so a quoted "countdown" is the short word too.
       command.name = words[1] == "countdown" ? kCountdownEvent : words[1] == "matchend" ? kMatchEndedEvent : words[1];
       return true;
     }},
    {"set", CommandKind::set, 3, "set NAME VALUE", "set a console variable from the host side",
     [](int line, const Words& words, Command& command) {
       command.name = words[1];
       command.value = decimalNumber(line, words[2], "value");
       return true;
     }},
    {"show", CommandKind::show, 2, "show NAME", "print NAME=VALUE", readName},
    {"draw", CommandKind::draw, 1, "draw", "draw one settings frame and print its texts", readNothing},
    {"type", CommandKind::type, 3, "type LABEL TEXT", "click a field, type into it one character a frame, click away",
     [](int, const Words& words, Command& command) {
       command.name = words[1];
       command.text = words[2];
       return true;
     }},
    {"clear", CommandKind::clear, 2, "clear LABEL", "click a field, delete its text, click away", readName},
    {"hover", CommandKind::hover, 2, "hover LABEL", "rest the pointer on a field and print its tooltip", readName},
    {"window", CommandKind::window, 1, "window", "show the settings and the host log in a window until it is closed",
     readNothing},
};

Command parseCommand(int line, const Words& words) {
  for (const Verb& verb : kVerbs) {
    // words[0] needs at least one word; parseScript keeps lines without words away from here.
    if (words[0] != verb.word) continue;
    Command command{};
    command.kind = verb.kind;
    command.line = line;
    // The count comes first because the readers index without checks: `rating 10` has two words
    // where three are needed, and stops here.
    if (words.size() != verb.wordCount || !verb.read(line, words, command)) {
      throw ScriptError(line, std::string("usage: ") + verb.usage);
    }
    return command;
  }
  throw ScriptError(line, "unknown command: " + words[0]);
}

}  // namespace

std::string scriptCommandsHelp() {
  std::size_t width = 0;
  for (const Verb& verb : kVerbs) width = std::max(width, std::string_view(verb.usage).size());
  std::string help = "Script commands, one a line (# starts a comment; a word in double quotes may hold blanks):\n";
  for (const Verb& verb : kVerbs) {
    const std::string usage = verb.usage;
    // Pads each usage to the widest plus two blanks. The widest is the event usage with 31
    // characters, so `draw` is followed by 29 blanks. The subtraction cannot wrap, as width is the
    // maximum over the same table.
    help += "  " + usage + std::string(width - usage.size() + 2, ' ') + verb.effect + '\n';
  }
  return help;
}

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // A carriage return counts as a blank, so lines ending in CR LF parse the same although
  // parseScript cuts only at the line feed.
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (at < line.size()) {
    if (isBlank(line[at])) {
      ++at;
    } else if (line[at] == '#') {
      break;
    } else if (line[at] == '"') {
      std::size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unterminated quote");
      // An empty pair of quotes gives an empty word, which still counts towards the verb's word
      // count. There is no escape for a quote inside quotes.
      words.emplace_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      // A bare word also ends at a quote or `#`, without a blank: `ab"c d"` gives the two words
      // `ab` and `c d`, and `a#b` gives `a`.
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
    // Counted before the line is looked at, so blank and comment lines keep the numbers in step
    // with the script.
    ++line;
    std::size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    // Without a further line feed the rest was the last line, and the empty view ends the loop. A
    // final line feed adds no extra line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<std::string> words;
    try {
      words = splitWords(current);
    } catch (const std::invalid_argument& error) {
      // splitWords knows no line number, so its error gets one here.
      throw ScriptError(line, error.what());
    }
    if (!words.empty()) commands.push_back(parseCommand(line, words));
  }
  return commands;
}

// ---------------------------------------------------------------------------------------------

Session::Session(HostRuntime& host, std::filesystem::path modulePath, std::ostream& out)
    : host_(host), modulePath_(std::move(modulePath)), out_(out) {}

// Unloads also when an exception ends the session. The host is held by reference and must outlive
// it.
Session::~Session() { unload(); }

void Session::load() {
  // A second call does nothing; execute reports a repeated `load` as an error before it gets here.
  // If the constructor throws, plugin_ stays empty.
  if (!plugin_) plugin_ = std::make_unique<LoadedPlugin>(host_, modulePath_, 1);
}

void Session::unload() {
  // The panel driver refers to the plug-in's settings, so it goes first. Resetting empty pointers
  // is harmless, which lets callers unload more than once.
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
  // Kept for later panel commands until unload drops it; a plug-in loaded again gets a new driver.
  if (!panel_) panel_ = std::make_unique<PanelDriver>(*plugin_->settings());
  return *panel_;
}

void Session::run(const std::vector<Command>& commands) {
  // An exception stops the replay at that command; what earlier ones did stays done.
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
      // A refused value is only a warning, and the script goes on.
      if (!variable(command).assign(command.value)) {
        std::cerr << "corvanhost: line " << command.line << ": " << command.name
                  << " is bounded and cannot hold nan; it keeps " << floatText(variable(command).value()) << '\n';
      }
      break;
    case CommandKind::show: {
      // Looked up before anything is printed, so that an unknown name prints no half line.
      const float value = variable(command).value();
      out_ << command.name << '=' << floatText(value) << '\n';
      break;
    }
    case CommandKind::draw:
    case CommandKind::window:
    case CommandKind::type:
    case CommandKind::clear:
    case CommandKind::hover:
      executeOnPanel(command);
      break;
  }
}

void Session::executeOnPanel(const Command& command) {
  // An empty function would throw std::bad_function_call when called, so it is refused here,
  // before the plug-in is looked at.
  if (command.kind == CommandKind::window && !showWindow) {
    throw ScriptError(command.line, "this corvanhost was built without a window");
  }
  // A plug-in with settings must be loaded, for the window too.
  PanelDriver& driver = panel(command.line);
  // The driver throws std::invalid_argument for a label the panel does not have; the catch below
  // adds the script line.
  try {
    switch (command.kind) {
      case CommandKind::draw:
        for (const std::string& text : driver.draw()) out_ << "| " << text << '\n';
        break;
      case CommandKind::window:
        showWindow(*plugin_->settings());
        break;
      case CommandKind::type:
        driver.type(command.name, command.text);
        break;
      case CommandKind::clear:
        driver.clear(command.name);
        break;
      case CommandKind::hover:
        // Printed with the same leading bar as drawn texts, which sets panel text apart from the
        // NAME=VALUE lines of `show`.
        for (const std::string& text : driver.hover(command.name)) out_ << "| " << text << '\n';
        break;
      default:
        break;
    }
  } catch (const std::invalid_argument& error) {
    throw ScriptError(command.line, error.what());
  }
}
