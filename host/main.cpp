// corvanhost: loads a plug-in module and replays a game session from a script.
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "HostRuntime.h"
#include "ModuleLoader.h"
#include "Session.h"
#if defined(CORVANHOST_WINDOW)
#include "Window.h"
#endif

#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: corvanhost [--module PATH] [--data DIR] [--log FILE] [--gui] [--screenshot PNG] [SCRIPT | -]\n";

struct Options {
  fs::path module;
  fs::path data;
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

// The command line as UTF-8 words, whatever the platform's own encoding of it.
std::vector<std::string> commandLine(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::u8string word = fs::path(wide[i]).u8string();
    words.emplace_back(word.begin(), word.end());
  }
  LocalFree(wide);
  return words;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

Options parseOptions(const std::vector<std::string>& words) {
  Options options;
  const std::size_t count = words.size();
  for (std::size_t i = 1; i < count; ++i) {
    const std::string& word = words[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= count) throw UsageError(word + " needs a value");
      return words[++i];
    };
    if (word == "--module") {
      options.module = fs::u8path(value());
    } else if (word == "--data") {
      options.data = fs::u8path(value());
    } else if (word == "--log") {
      options.log = fs::u8path(value());
    } else if (word == "--gui") {
      options.gui = true;
    } else if (word == "--screenshot") {
      options.screenshot = fs::u8path(value());
    } else if (word == "--help" || word == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (word.size() > 1 && word[0] == '-' && word != "-") {
      throw UsageError("unknown option " + word);
    } else if (!options.script.empty()) {
      throw UsageError("only one script can be given");
    } else {
      options.script = word;
    }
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
  std::ifstream file(fs::u8path(script), std::ios::binary);
  if (!file) throw UsageError("cannot read script " + script);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

int run(int argc, char** argv) {
  Options options;
  std::vector<Command> commands;
  std::string scriptName;
  try {
    options = parseOptions(commandLine(argc, argv));
    scriptName = options.script == "-" ? "<stdin>" : options.script;
    if (!options.script.empty()) commands = parseScript(readScript(options.script));
  } catch (const UsageError& error) {
    std::cerr << "corvanhost: " << error.what() << '\n' << kUsage;
    return 2;
  } catch (const ScriptError& error) {
    std::cerr << scriptName << ':' << error.line << ": " << error.what() << '\n';
    return 2;
  }

  HostRuntime host;
  if (options.data.empty()) {
    options.data = makeDataFolder();
    std::cerr << "corvanhost: data path " << pathText(options.data) << '\n';
  }
  host.game.dataPath = options.data;
  if (std::error_code error; !fs::is_directory(options.data, error)) {
    std::cerr << "corvanhost: warning: data path " << pathText(options.data) << " is not a folder\n";
  }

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
  try {
    if (options.script.empty()) {
      session.load();
    } else {
      session.run(commands);
    }
  } catch (const ScriptError& error) {
    session.unload();
    std::cout.flush();
    std::cerr << scriptName << ':' << error.line << ": " << error.what() << '\n';
    return 2;
  } catch (const ModuleError& error) {
    std::cout.flush();
    std::cerr << "corvanhost: " << error.what() << '\n';
    return 1;
  }
#if defined(CORVANHOST_WINDOW)
  if (options.gui || !options.screenshot.empty()) {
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
  }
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
#if defined(_WIN32)
  // The same bytes on every platform: lines end with LF, scripts may end theirs with CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "corvanhost: " << error.what() << '\n';
    return 1;
  }
}
