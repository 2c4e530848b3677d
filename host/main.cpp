// corvanhost: loads a plug-in module and replays a game session from a script.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "HostRuntime.h"
#include "ModuleLoader.h"
#include "ProgramStart.h"
#include "Session.h"
#include "SystemMessage.h"
#include "Utf8.h"
#if defined(CORVANHOST_WINDOW)
#include "Window.h"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: corvanhost [--module PATH] [--data DIR] [--keep] [--log FILE] [--gui] [--screenshot PNG] [SCRIPT | -]\n";

struct Options {
  fs::path module;
  fs::path data;
  bool keep = false;  // keeps the data folder corvanhost made
  fs::path log;
  bool gui = false;
  fs::path screenshot;
  std::string script;  // empty: no script; "-": standard input
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

fs::path executableFolder() {
#if defined(_WIN32)
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(length);
  return fs::path(buffer).parent_path();
#else
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
#endif
}

fs::path defaultModule() {
#if defined(_WIN32)
  return executableFolder() / "HighWater.dll";
#else
  return executableFolder() / "HighWater.so";
#endif
}

// The usage line first, as the README shows it, then CLI11's list of the options, then the
// script's commands.
class UsageLine : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
};

// The options of `words` (the program's name first). Throws UsageError for options it cannot
// take; --help prints the usage and ends the program.
Options parseOptions(std::vector<std::string> words) {
  Options options;
  CLI::App app{"Loads a plug-in module and replays a game session from a script."};
  app.name("corvanhost");
  app.formatter(std::make_shared<UsageLine>());
  const auto path = [](fs::path& into) { return [&into](const std::string& text) { into = pathFromText(text); }; };
  app.add_option_function<std::string>("--module", path(options.module), "the plug-in module")->type_name("PATH");
  app.add_option_function<std::string>("--data", path(options.data),
                                       "the host data path; by default a new folder, removed at exit")
      ->type_name("DIR");
  app.add_flag("--keep", options.keep, "keep the new data folder made without --data");
  app.add_option_function<std::string>("--log", path(options.log), "also write the plug-in's log lines to FILE")
      ->type_name("FILE");
  app.add_flag("--gui", options.gui, "after the script, show the settings panel in a window");
  app.add_option_function<std::string>("--screenshot", path(options.screenshot),
                                       "after the script, save that window once as a PNG")
      ->type_name("PNG");
  app.add_option("SCRIPT", options.script, "the session to replay; - for standard input");
  app.footer(scriptCommandsHelp());
  words.erase(words.begin());
  // CLI11 takes the words last first, and uses them up.
  std::reverse(words.begin(), words.end());
  try {
    app.parse(words);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    std::exit(0);
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  if (options.module.empty()) options.module = defaultModule();
#if !defined(CORVANHOST_WINDOW)
  if (options.gui || !options.screenshot.empty()) throw UsageError("this corvanhost was built without a window");
#endif
  return options;
}

// A fresh folder under the system's temporary folder.
fs::path makeDataFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path folder = fs::temp_directory_path() / ("corvanhost-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(folder)) return folder;
  }
  throw std::runtime_error("cannot make a data folder under " + pathText(fs::temp_directory_path()));
}

std::string readScript(const std::string& script) {
  if (script == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream file(pathFromText(script), std::ios::binary);
  if (!file) throw UsageError("cannot read script " + script);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the command line asks: the options and the script's commands, read before anything runs.
struct Invocation {
  Options options;
  std::vector<Command> commands;
  std::string scriptName;  // as messages name it
};

// Reads the command line and the script; on a bad option or script line says why and returns
// nothing.
std::optional<Invocation> readInvocation(int argc, char** argv) {
  Invocation invocation;
  try {
    invocation.options = parseOptions(commandLineWords(argc, argv));
    const std::string& script = invocation.options.script;
    invocation.scriptName = script == "-" ? "<stdin>" : script;
    if (!script.empty()) invocation.commands = parseScript(readScript(script));
  } catch (const UsageError& error) {
    std::cerr << "corvanhost: " << error.what() << '\n' << kUsage;
    return std::nullopt;
  } catch (const ScriptError& error) {
    std::cerr << invocation.scriptName << ':' << error.line << ": " << error.what() << '\n';
    return std::nullopt;
  }
  return invocation;
}

// The data folder corvanhost made for this run, removed when this goes: last of all, once the
// plug-in has unloaded and written its files.
class MadeDataFolder {
 public:
  MadeDataFolder() = default;
  MadeDataFolder(const MadeDataFolder&) = delete;
  MadeDataFolder& operator=(const MadeDataFolder&) = delete;
  ~MadeDataFolder() {
    if (path.empty()) return;
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
      std::cerr << "corvanhost: cannot remove data path " << pathText(path) << ": " << errorText(error) << '\n';
  }

  fs::path path;  // empty: nothing to remove
};

// The data path asked for, or a new folder, named; one that --keep does not keep is `made`'s.
void chooseDataPath(Options& options, MadeDataFolder& made) {
  if (!options.data.empty()) return;
  options.data = makeDataFolder();
  std::cerr << "corvanhost: data path " << pathText(options.data) << '\n';
  if (!options.keep) made.path = options.data;
}

void useDataPath(HostRuntime& host, const Options& options) {
  host.game.dataPath = options.data;
  if (std::error_code error; !fs::is_directory(options.data, error)) {
    std::cerr << "corvanhost: warning: data path " << pathText(options.data) << " is not a folder\n";
  }
}

// Loads the module, or replays the script; the exit status when that ends the run.
std::optional<int> replay(Session& session, const Invocation& invocation) {
  try {
    if (invocation.options.script.empty()) {
      session.load();
    } else {
      session.run(invocation.commands);
    }
  } catch (const ScriptError& error) {
    session.unload();
    std::cout.flush();
    std::cerr << invocation.scriptName << ':' << error.line << ": " << error.what() << '\n';
    return 2;
  } catch (const ModuleError& error) {
    std::cout.flush();
    std::cerr << "corvanhost: " << error.what() << '\n';
    return 1;
  }
  return std::nullopt;
}

#if defined(CORVANHOST_WINDOW)
// After the script, the window --gui or --screenshot asks for; the exit status when that fails.
std::optional<int> showAfterScript(HostRuntime& host, Session& session, const Options& options) {
  if (!options.gui && options.screenshot.empty()) return std::nullopt;
  if (session.plugin() == nullptr || session.plugin()->settings() == nullptr) {
    std::cerr << "corvanhost: the window shows a loaded plug-in's settings; the script ends with none loaded\n";
    return 2;
  }
  WindowOptions window{options.gui, std::nullopt};
  if (!options.screenshot.empty()) window.screenshot = options.screenshot;
  try {
    runWindow(host, *session.plugin()->settings(), window);
  } catch (const std::runtime_error& error) {
    session.unload();
    std::cerr << "corvanhost: " << error.what() << '\n';
    return 1;
  }
  return std::nullopt;
}
#endif

int run(int argc, char** argv) {
  std::optional<Invocation> invocation = readInvocation(argc, argv);
  if (!invocation) return 2;
  Options& options = invocation->options;
  MadeDataFolder made;
  chooseDataPath(options, made);
  HostRuntime host;
  useDataPath(host, options);

  std::ofstream logFile;
  if (!options.log.empty()) {
    logFile.open(options.log, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      std::cerr << "corvanhost: cannot write log file " << pathText(options.log) << '\n';
      return 2;
    }
  }
  host.setLogSink([&](const std::string& line) {
    std::cout << line << '\n';
    if (logFile.is_open()) logFile << line << '\n';
  });

  Session session(host, options.module, std::cout);
#if defined(CORVANHOST_WINDOW)
  session.showWindow = [&](CorvanMod::Plugin::PluginSettingsWindow& settings) {
    std::cout.flush();
    runWindow(host, settings, WindowOptions{true, std::nullopt});
  };
#endif
  if (const std::optional<int> status = replay(session, *invocation)) return *status;
#if defined(CORVANHOST_WINDOW)
  if (const std::optional<int> status = showAfterScript(host, session, options)) return *status;
#endif
  session.unload();
  std::cout.flush();
  if (logFile.is_open() && !logFile.flush()) {
    std::cerr << "corvanhost: cannot write log file " << pathText(options.log) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  useBinaryStandardStreams();
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "corvanhost: " << error.what() << '\n';
    return 1;
  }
}
