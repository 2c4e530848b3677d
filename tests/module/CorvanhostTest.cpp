// corvanhost run as a person runs it: a process with a command line, a script and exit codes.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include "HostRuntime.h"
#include "ModuleLoader.h"
#include "PanelDriver.h"
#include "Png.h"
#endif

#include <algorithm>
#include <cstdlib>

#include "Documents.h"
#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

// Runs corvanhost with `arguments`, and `script` as its session file when there is one; with
// `virtualDisplay`, under a display of its own so that it can open a window.
ProcessResult corvanhost(const TempDir& scratch, Arguments arguments, const std::string& script = "",
                         bool virtualDisplay = false, const fs::path& input = {}) {
  // The command is put together front to back: the display wrapper if wanted, then the program,
  // then its options, then the script path. Each test thus names only what it is about, and the
  // ways of starting a process stay in one place.
  Arguments command;
  if (virtualDisplay) {
    // The system's software OpenGL driver leaves a few bytes behind when the window closes and
    // it is unloaded; the leak checker cannot tell them from ours, so it stays off for windowed
    // runs. The module and its panel are leak-checked in the headless runs.
    command = {"env", "ASAN_OPTIONS=detect_leaks=0", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24"};
  }
  // The order matters: the program has to follow the wrapper, and the script path goes last so
  // that an option such as --data keeps its value directly behind it.
  command.push_back(CORVANHOST);
  command.insert(command.end(), arguments.begin(), arguments.end());
  // With no script, neither a file nor a path is added, so a case can name its own script file,
  // "-" or nothing at all in `arguments`. A second run in the same scratch folder overwrites the
  // session.txt of the first.
  if (!script.empty()) {
    writeBytes(scratch.path() / "session.txt", script);
    command.push_back(pathText(scratch.path() / "session.txt"));
  }
  return runProcess(command, scratch.path(), input);
}

// The option and its value stay two separate arguments, so a path with spaces needs no quoting.
// Most tests start from this pair and add to it with the operator below.
Arguments data(const fs::path& path) { return {"--data", pathText(path)}; }

// The data folder a run without --data made and named on stderr; empty when it named none.
fs::path namedDataPath(const ProcessResult& run) {
  // The line has to open stderr. For "corvanhost: data path /tmp/x" and a newline, the prefix is
  // 22 characters and the newline stands at 28, so the 6 characters between them are the path.
  // With no newline the count is huge and substr stops at the end of the text.
  const std::string prefix = "corvanhost: data path ";
  if (!run.err.starts_with(prefix)) return {};
  return pathFromText(run.err.substr(prefix.size(), run.err.find('\n') - prefix.size()));
}

// The left side is taken by value, so the list it came from stays as it was and can be used for
// further runs. Arguments is only an alias, so within this namespace the operator joins any two
// vectors of strings.
Arguments operator+(Arguments a, const Arguments& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Both loads happen in one process, so the second proves that the peaks went through the files and
// were not just left in memory. Playlist 13 gets a whole match and must be recorded; playlist 12
// gets a rating of 3000 and a rank but no matchend, and must leave no row in the history.
TEST(Corvanhost, ReplaysASeasonAndRestoresItOnTheNextLoad) {
  TempDir scratch;
  ProcessResult run = corvanhost(scratch, data(scratch.path()),
                                 "load\n"
                                 "online on\n"
                                 "playlist 13\n"
                                 "rank 13 16 1 40\n"
                                 "rating 13 1234.5\n"
                                 "event matchend\n"
                                 "playlist 12\n"
                                 "rating 12 3000\n"
                                 "rank 12 16 1 40\n"
                                 "event countdown\n"
                                 "show standardMMR\n"
                                 "unload\n"
                                 "load # the peaks come back from their files\n"
                                 "show standardMMR\n"
                                 "show hoopsMMR\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("HighWater loaded!\nHighWater directory created!\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("standardMMR=1234.5\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Attempting to pull mmr from: standardMMR.txt\nMMR value found: 1234\n"), std::string::npos);
  // The fraction lives only as long as the session: 1234.5 was shown before the unload, but the
  // file holds a whole number, so 1234 comes back. Hoops was never rated and stays at 0.
  EXPECT_TRUE(run.out.ends_with("===== Loading saved MMR END =====\nstandardMMR=1234\nhoopsMMR=0\n")) << run.out;
  const std::string history = readBytes(expected::historyFile(scratch.path()));
  // The comparison stops before the date, which changes with the day of the run. Divisions are
  // counted from zero in the script and from one in the history: "rank 13 16 1 40" is written as
  // "Champion I Div 2".
  EXPECT_TRUE(history.starts_with("GameMode,PeakMMR,Rank,DateAchieved\r\nStandard,1234,Champion I Div 2,")) << history;
  // One line end for the header and one for the Standard row; a third would mean that playlist 12
  // had been recorded too.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2);
}

TEST(Corvanhost, TheLogFileHoldsThePluginLinesOnly) {
  TempDir scratch;
  const fs::path log = scratch.path() / "plugin.log";
  ProcessResult run =
      corvanhost(scratch, data(scratch.path()) + Arguments{"--log", pathText(log)}, "load\nshow duelMMR\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string lines = readBytes(log);
  EXPECT_TRUE(lines.starts_with("HighWater loaded!\nHighWater directory created!\n")) << lines;
  EXPECT_TRUE(lines.ends_with("===== Create default files END =====\n")) << lines;
  // Whatever the plug-in logs goes to both places, in the same order, while the answer to `show`
  // is corvanhost's own and appears on stdout alone.
  EXPECT_EQ(run.out, lines + "duelMMR=0\n");
}

TEST(Corvanhost, ABadScriptLineStopsBeforeAnythingRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {"load\nplaylist twelve\n", ":2: playlist must be a whole number: twelve"},
      {"load\nrating 13\n", ":2: usage: rating N VALUE"},
      {"load\nrating 13 fast\n", ":2: rating must be a number, nan, inf or -inf: fast"},
      {"load\njump\n", ":2: unknown command: jump"},
      {"\n\nevent \"unterminated\n", ":3: unterminated quote"},
      {"online maybe\n", ":1: usage: online on|off"},
      {"rank 13 1 2\n", ":1: usage: rank N TIER DIVISION MATCHES"},
      {"playlist 99999999999\n", ":1: playlist out of range: 99999999999"},
  };
  for (const auto& [script, message] : cases) {
    TempDir scratch;
    ProcessResult run = corvanhost(scratch, data(scratch.path()), script);
    EXPECT_EQ(run.exitCode, 2) << script;
    EXPECT_NE(run.err.find("session.txt" + message + "\n"), std::string::npos) << run.err;
    // Several of these scripts start with a good `load`, which would print at once. That it does
    // not shows that the whole script is checked before its first command is carried out.
    EXPECT_EQ(run.out, "") << "nothing ran";
  }
}

TEST(Corvanhost, ACommandThatCannotRunUnloadsCleanly) {
  // These lines are well formed, so they pass the check of the script and fail only when their
  // turn comes. What stands before them has already run by then, which is why stdout is searched
  // here for what must be absent instead of being expected empty.
  const std::pair<std::string, std::string> cases[] = {
      {"load\nshow nothing\nshow duelMMR\n", ":2: no console variable named nothing"},
      {"load\nload\n", ":2: the plug-in is already loaded"},
      {"unload\n", ":1: no plug-in is loaded"},
      {"load\nset nothing 5\n", ":2: no console variable named nothing"},
  };
  for (const auto& [script, message] : cases) {
    TempDir scratch;
    ProcessResult run = corvanhost(scratch, data(scratch.path()), script);
    // The same code as for a line that cannot be parsed: 2 stands for a bad script or bad options,
    // whereas a module that will not load gives 1.
    EXPECT_EQ(run.exitCode, 2) << script;
    EXPECT_NE(run.err.find("session.txt" + message + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("duelMMR="), std::string::npos) << "nothing after the bad line runs";
    EXPECT_EQ(run.out.find("nothing="), std::string::npos) << "the bad line prints no half line";
  }
}

TEST(Corvanhost, BadOptionsAreRefused) {
  TempDir scratch;
  // An unknown option, an option without its value, and two scripts where one is allowed. No list
  // is empty, so arguments[0] can be used to tell the cases apart in a failure.
  for (const Arguments& arguments : {Arguments{"--frobnicate"}, Arguments{"--data"}, Arguments{"a", "b"}}) {
    ProcessResult run = corvanhost(scratch, arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments[0];
    EXPECT_NE(run.err.find("usage: corvanhost"), std::string::npos) << run.err;
  }
  // The options are well formed here and only the file is absent, so the message is about the
  // script while the exit code stays 2.
  ProcessResult missing = corvanhost(scratch, {pathText(scratch.path() / "none.session")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read script"), std::string::npos) << missing.err;
}

// What the README shows of corvanhost, held to what corvanhost does: each case quotes the README
// and runs what the quote says.
TEST(Corvanhost, DoesWhatTheReadmeShows) {
  const std::vector<std::string> usage = codeBlockAfter(documentText("README.md"), "## Using corvanhost");
  ASSERT_EQ(usage.size(), 1u);
  const std::string readme = documentProse("README.md");
  const std::string kUnloadable =
      "A module that cannot be loaded, whose descriptor is wrong, or that was built against another C++ run time or "
      "another Dear ImGui than corvanhost's exits with 1.";
  TempDir scratch;
  const Arguments inScratch = data(scratch.path());
  struct Case {
    std::string says;
    Arguments arguments;
    std::string script;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"a bad option prints what is wrong with the usage line; both exit with 2",
       {"--frobnicate"},
       "",
       2,
       "",
       "usage: " + usage[0] + "\n"},
      {"Without one, corvanhost loads the module and unloads it.", inScratch, "", 0,
       "HighWater loaded!\nHighWater directory created!\n", ""},
      {"print `NAME=VALUE`", inScratch, "load\nset duelMMR 1234\nshow duelMMR\n", 0, "duelMMR=1234\n", ""},
      {"draw one settings frame and print its texts", inScratch, "load\ndraw\n", 0, "| Standard Modes\n| { 0 } 3v3\n",
       ""},
      {"rest the pointer on a field and print its tooltip", inScratch, "load\nhover Hoops\n", 0,
       "| Manually update Hoops peak\n", ""},
      {"A bad script line prints `SCRIPT:LINE: what is wrong`", inScratch, "load\njump\n", 2, "",
       "session.txt:2: unknown command: jump\n"},
      {kUnloadable, inScratch + Arguments{"--module", pathText(scratch.path() / "no-module")}, "load\n", 1, "",
       pathText(scratch.path() / "no-module")},
      {kUnloadable, inScratch + Arguments{"--module", FIXTURE_REVISION_94}, "load\n", 1, "", ""},
      {kUnloadable, inScratch + Arguments{"--module", FIXTURE_WIDE_IMGUI}, "load\n", 1, "", "Dear ImGui"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(readme.find(c.says), std::string::npos) << "the README no longer says: " << c.says;
    ProcessResult run = corvanhost(scratch, c.arguments, c.script);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.says << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.says << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.says << "\n" << run.err;
  }
}

TEST(Corvanhost, AModuleItCannotLoadExitsWithOne) {
  TempDir scratch;
  // This file exists but holds plain text, so it fails at a later point than missing.so, which
  // cannot even be opened.
  writeBytes(scratch.path() / "text.so", "not a module");
  for (const fs::path& module : {scratch.path() / "missing.so", scratch.path() / "text.so",
                                 fs::path(FIXTURE_NO_EXPORTS), fs::path(FIXTURE_REVISION_94), fs::path(FIXTURE_KIND_2),
                                 fs::path(FIXTURE_NO_HANDLE), fs::path(FIXTURE_EMPTY_HANDLE)}) {
    ProcessResult run = corvanhost(scratch, data(scratch.path()) + Arguments{"--module", pathText(module)}, "load\n");
    EXPECT_EQ(run.exitCode, 1) << module;
    // The path is part of the message in each case, so a person can tell which module was refused,
    // whatever the reason.
    EXPECT_NE(run.err.find(pathText(module)), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A plug-in with settings draws on corvanhost's own Dear ImGui context: a module whose Dear ImGui
// differs, or cannot be told, is refused before the plug-in starts.
TEST(Corvanhost, RefusesAModuleWhoseDearImGuiIsNotItsOwn) {
  TempDir scratch;
  const std::pair<std::string, std::string> cases[] = {
      {FIXTURE_WIDE_IMGUI,
       " refused: its Dear ImGui is not this corvanhost's (sizeof(ImWchar) 4 where corvanhost has 2"},
      {FIXTURE_NO_IMGUI_LAYOUT, " refused: it has a settings panel but exports no \"dearImGuiLayout\""},
  };
  for (const auto& [module, refusal] : cases) {
    ProcessResult run = corvanhost(scratch, data(scratch.path()) + Arguments{"--module", module}, "load\ndraw\n");
    EXPECT_EQ(run.exitCode, 1) << module;
    EXPECT_NE(run.err.find(pathText(fs::path(module)) + refusal), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the plug-in started";
  }
}

TEST(Corvanhost, ABoundedVariableRefusesNan) {
  TempDir scratch;
  // An infinity still has an order and is brought to the nearer bound: inf becomes 10000 and -inf
  // becomes 0. Nan compares false with everything, so no bound is nearer, and the value set before
  // it has to stay.
  ProcessResult run = corvanhost(scratch, data(scratch.path()),
                                 "load\nset standardMMR 1234\nset standardMMR nan\nshow standardMMR\n"
                                 "set standardMMR inf\nshow standardMMR\nset standardMMR -inf\nshow standardMMR\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("standardMMR=1234\nstandardMMR=10000\nstandardMMR=0\n")) << run.out;
  EXPECT_NE(run.err.find("line 3: standardMMR is bounded and cannot hold nan; it keeps 1234"), std::string::npos)
      << run.err;
}

TEST(Corvanhost, RunsAnyPlugInAndRefusesOneWhoseStartUpFails) {
  TempDir scratch;
  // The event's name holds a space, so it needs quotes to count as one argument. The same script
  // serves both modules, which leaves the start-up as the only difference.
  const std::string script = "load\nevent \"Function Echo.Ping\"\nunload\n";
  ProcessResult echo = corvanhost(scratch, data(scratch.path()) + Arguments{"--module", FIXTURE_ECHO}, script);
  EXPECT_EQ(echo.exitCode, 0) << echo.err;
  EXPECT_EQ(echo.out, "Echo loaded\nEcho heard Function Echo.Ping\n");
  ProcessResult failing =
      corvanhost(scratch, data(scratch.path()) + Arguments{"--module", FIXTURE_THROWING_LOAD}, script);
  // A plug-in that throws from onLoad is treated like a module that cannot be loaded: exit code 1,
  // with the module's path and the text of the exception on stderr.
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.err.find(pathText(fs::path(FIXTURE_THROWING_LOAD)) + " refused: onLoad failed: Echo cannot start"),
            std::string::npos)
      << failing.err;
}

TEST(Corvanhost, WithoutDataItMakesAFreshFolderAndRemovesItUnlessKept) {
  const std::string readme = documentProse("README.md");
  EXPECT_NE(readme.find("by default a new folder under the system's temporary folder, named on stderr and removed "
                        "at exit"),
            std::string::npos);
  EXPECT_NE(readme.find("`--keep`: keep that folder"), std::string::npos);
  TempDir scratch;
  ProcessResult run = corvanhost(scratch, {}, "load\nunload\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const fs::path removed = namedDataPath(run);
  ASSERT_FALSE(removed.empty()) << run.err;
  EXPECT_FALSE(fs::exists(removed)) << removed;

  // A run that ends on a bad script line removes it too.
  ProcessResult failed = corvanhost(scratch, {}, "load\nshow nothing\n");
  EXPECT_EQ(failed.exitCode, 2) << failed.err;
  ASSERT_FALSE(namedDataPath(failed).empty()) << failed.err;
  EXPECT_FALSE(fs::exists(namedDataPath(failed)));

  ProcessResult kept = corvanhost(scratch, {"--keep"}, "load\n");
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  const fs::path folder = namedDataPath(kept);
  ASSERT_FALSE(folder.empty()) << kept.err;
  EXPECT_NE(folder, removed);
  EXPECT_TRUE(fs::is_regular_file(expected::historyFile(folder)));
  fs::remove_all(folder);

  // A folder given with --data is the person's own, --keep or not.
  ProcessResult given = corvanhost(scratch, data(scratch.path()), "load\n");
  EXPECT_EQ(given.exitCode, 0) << given.err;
  EXPECT_TRUE(fs::is_regular_file(expected::historyFile(scratch.path())));
}

// --help lists every command of the script, each as the README's table of commands names it.
TEST(Corvanhost, HelpListsEveryScriptCommand) {
  TempDir scratch;
  ProcessResult help = corvanhost(scratch, {"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  const std::vector<std::string> usage = codeBlockAfter(documentText("README.md"), "## Using corvanhost");
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_NE(help.out.find("usage: " + usage[0] + "\n"), std::string::npos) << help.out;
  const auto rows = tableRows(documentText("README.md"), "| Command | Effect |");
  ASSERT_GE(rows.size(), 10u);
  for (const auto& row : rows) {
    // Each `command ...` in the first cell: its first word starts a line of the help.
    for (std::size_t open = row[0].find('`'); open != std::string::npos; open = row[0].find('`', open + 1)) {
      const std::size_t close = row[0].find('`', open + 1);
      const std::string command = row[0].substr(open + 1, close - open - 1);
      const std::string verb = command.substr(0, command.find(' '));
      EXPECT_NE(help.out.find("\n  " + verb + " "), std::string::npos) << verb << " is not in:\n" << help.out;
      open = close;
    }
  }
}

TEST(Corvanhost, ScriptsComeFromStandardInputToo) {
  TempDir scratch;
  writeBytes(scratch.path() / "in.txt", "load\nset duelMMR 99999\nshow duelMMR\n");
  // The helper's `script` stays empty because a session file would add a second positional
  // argument beside "-". The script reaches the process as its standard input instead. 99999 is
  // above the upper bound, so 10000 is what gets shown.
  ProcessResult run = corvanhost(scratch, data(scratch.path()) + Arguments{"-"}, "", false, scratch.path() / "in.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("duelMMR=10000\n")) << run.out;
}

TEST(Corvanhost, DrivesTheSettingsPanel) {
  TempDir scratch;
  ProcessResult run = corvanhost(scratch, data(scratch.path()),
                                 "load\n"
                                 "type \"Snow Day\" 640\n"
                                 "clear 3v3\n"
                                 "hover Dropshot\n"
                                 "draw\n"
                                 "show snowdayMMR\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(
      run.out.ends_with("===== Create default files END =====\n"
                        "| Manually update Dropshot peak\n"
                        "| Standard Modes\n"
                        "| { 0 } 3v3\n"
                        "| { 0 } 2v2\n"
                        "| { 0 } 1v1\n"
                        "| --------------------------------\n"
                        "| Extra Modes\n"
                        "| { 0 } Rumble\n"
                        "| { 640 } Snow Day\n"
                        "| { 0 } Dropshot\n"
                        "| { 0 } Hoops\n"
                        "| --------------------------------\n"
                        "| Developed by @quillmere\n"
                        "snowdayMMR=640\n"))
      << run.out;
  EXPECT_EQ(readBytes(expected::valueFile(scratch.path(), "snowdayMMR")), "640");

  ProcessResult unknown = corvanhost(scratch, data(scratch.path()), "load\nhover Standard\n");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("session.txt:2: the settings panel has no field \"Standard\"\n"), std::string::npos)
      << unknown.err;
  ProcessResult unloaded = corvanhost(scratch, data(scratch.path()), "draw\n");
  EXPECT_EQ(unloaded.exitCode, 2);
  EXPECT_NE(unloaded.err.find("session.txt:1: no plug-in is loaded\n"), std::string::npos) << unloaded.err;
}

#if !defined(_WIN32)
// The README's own command for its picture of the settings panel, the picture written here.
TEST(Corvanhost, TheScreenshotIsARealImageOfTheWindow) {
  TempDir scratch;
  const std::vector<std::string> shown = codeBlockAfter(documentText("README.md"), "The picture above was made with:");
  ASSERT_EQ(shown.size(), 1u);
  // The software OpenGL driver's leftovers, as in the windowed runs above.
  Arguments command = {"env", "ASAN_OPTIONS=detect_leaks=0"};
  command = command + documentedCommand(shown[0], CORVANHOST, scratch.path());
  const ProcessResult run = runProcess(command, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const PngPicture picture = readPng(scratch.path() / "settings-panel.png");
  ASSERT_EQ(picture.failure, "");
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  EXPECT_GT(picture.colours.size(), 4u) << "the panel draws text and fields, not one flat colour";
}

TEST(Corvanhost, TheWindowTakesAPersonsClicksAndKeys) {
  TempDir scratch;
  const fs::path dataPath = scratch.path() / "data";
  fs::create_directory(dataPath);
  // Where a person finds the 2v2 field in the window: the same panel, laid out alike, headless.
  ImVec2 field;
  {
    HostRuntime host;
    host.game.dataPath = scratch.path() / "layout";
    LoadedPlugin plugin(host, HIGHWATER_MODULE, 1);
    field = PanelDriver(*plugin.settings(), kWindowPanelSize).locate("2v2");
  }
  writeBytes(scratch.path() / "session.txt", "load\nwindow\nshow doublesMMR\nunload\n");
  const fs::path valueFile = expected::valueFile(dataPath, "doublesMMR");
  // Point at the field, click it, type, press Enter, and wait until the value file shows it; a
  // window still starting up (slowly, under the sanitizers) may miss the first try. Then close it.
  const std::string drive =
      "\"$CORVANHOST\" --data \"$DATA\" \"$SESSION\" >\"$OUT\" 2>\"$ERR\" &\n"
      "host=$!\n"
      "window=$(xdotool search --sync --onlyvisible --name '^corvanhost - HighWater settings$' | head -n 1)\n"
      "for attempt in 1 2 3 4 5; do\n"
      "  xdotool mousemove --sync --window \"$window\" $X $Y\n"
      "  sleep 0.5\n"
      "  xdotool click 1\n"
      "  sleep 0.3\n"
      "  xdotool type --delay 60 777\n"
      "  xdotool key Return\n"
      "  for i in $(seq 30); do [ \"$(cat \"$VALUE\" 2>/dev/null)\" = 777 ] && break 2; sleep 0.1; done\n"
      "done\n"
      "\"$CLOSE\" \"$window\"\n"
      "wait $host\n";
  writeBytes(scratch.path() / "drive.sh", drive);
  const std::vector<std::string> environment = {
      "CORVANHOST=" + std::string(CORVANHOST),
      "DATA=" + pathText(dataPath),
      "SESSION=" + pathText(scratch.path() / "session.txt"),
      "OUT=" + pathText(scratch.path() / "host-out.txt"),
      "ERR=" + pathText(scratch.path() / "host-err.txt"),
      "VALUE=" + pathText(valueFile),
      "CLOSE=" + std::string(CLOSE_WINDOW),
      "X=" + std::to_string(static_cast<int>(field.x)),
      "Y=" + std::to_string(static_cast<int>(field.y)),
      // The system's software OpenGL driver leaves a few bytes behind when it is unloaded.
      "ASAN_OPTIONS=detect_leaks=0",
  };
  Arguments command = {"env"};
  command.insert(command.end(), environment.begin(), environment.end());
  command.insert(command.end(),
                 {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", pathText(scratch.path() / "drive.sh")});
  ProcessResult run = runProcess(command, scratch.path());
  EXPECT_EQ(run.exitCode, 0) << "closing the window ends the program cleanly\n"
                             << run.err << readBytes(scratch.path() / "host-err.txt");
  EXPECT_EQ(readBytes(valueFile), "777");
  EXPECT_TRUE(readBytes(scratch.path() / "host-out.txt").ends_with("doublesMMR=777\n"))
      << readBytes(scratch.path() / "host-out.txt");
}
// highwater-history's restore while a game has the plug-in loaded on the folder: refused, since the
// plug-in would write its own value over it; once the game is closed, it goes ahead. Meanwhile the
// game's waiting file is its own, whatever its time says: another start leaves it alone.
TEST(Corvanhost, RestoreWaitsUntilTheGameIsClosed) {
  TempDir scratch;
  const fs::path dataPath = scratch.path() / "data";
  fs::create_directories(expected::dataFolder(dataPath));
  fs::copy(expected::dataFolder(fs::path(HISTORY_FIXTURE)), expected::dataFolder(dataPath));
  const fs::path valueFile = expected::valueFile(dataPath, "doublesMMR");
  writeBytes(scratch.path() / "session.txt", "load\nwindow\nunload\n");
  const std::string drive =
      "\"$CORVANHOST\" --data \"$DATA\" \"$SESSION\" >\"$OUT\" 2>\"$ERR\" &\n"
      "host=$!\n"
      "window=$(xdotool search --sync --onlyvisible --name '^corvanhost - HighWater settings$' | head -n 1)\n"
      "printf 'Duel,100,Champion I Div 2,05/03/2021\\r\\n' >\"$FOLDER/HighWater-waiting.$host.csv\"\n"
      "touch -d '1 hour ago' \"$FOLDER/HighWater-waiting.$host.csv\"\n"
      "\"$CORVANHOST\" --data \"$DATA\" >/dev/null 2>&1\n"
      "\"$HISTORY\" restore \"$DATA\" >\"$RESTORE_OUT\" 2>\"$RESTORE_ERR\"\n"
      "echo $? >\"$RESTORE_CODE\"\n"
      "\"$CLOSE\" \"$window\"\n"
      "wait $host\n";
  writeBytes(scratch.path() / "drive.sh", drive);
  Arguments command = {"env",
                       "CORVANHOST=" + std::string(CORVANHOST),
                       "HISTORY=" + std::string(HIGHWATER_HISTORY),
                       "DATA=" + pathText(dataPath),
                       "FOLDER=" + pathText(expected::dataFolder(dataPath)),
                       "SESSION=" + pathText(scratch.path() / "session.txt"),
                       "OUT=" + pathText(scratch.path() / "host-out.txt"),
                       "ERR=" + pathText(scratch.path() / "host-err.txt"),
                       "RESTORE_OUT=" + pathText(scratch.path() / "restore-out.txt"),
                       "RESTORE_ERR=" + pathText(scratch.path() / "restore-err.txt"),
                       "RESTORE_CODE=" + pathText(scratch.path() / "restore-code.txt"),
                       "CLOSE=" + std::string(CLOSE_WINDOW),
                       "ASAN_OPTIONS=detect_leaks=0",
                       "xvfb-run",
                       "-a",
                       "-s",
                       "-screen 0 1024x768x24",
                       "sh",
                       pathText(scratch.path() / "drive.sh")};
  const ProcessResult run = runProcess(command, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err << readBytes(scratch.path() / "host-err.txt");
  EXPECT_EQ(readBytes(scratch.path() / "restore-code.txt"), "1\n");
  EXPECT_NE(documentProse("README.md").find("`restore` refuses, with exit code 1, while a host has the plug-in loaded"),
            std::string::npos);
  EXPECT_NE(readBytes(scratch.path() / "restore-err.txt").find("close the game first"), std::string::npos)
      << readBytes(scratch.path() / "restore-err.txt");
  EXPECT_EQ(readBytes(scratch.path() / "restore-out.txt"), "");
  EXPECT_EQ(readBytes(valueFile), "1100") << "nothing written while the game runs";
  EXPECT_EQ(readBytes(expected::historyFile(dataPath)), readBytes(expected::historyFile(fs::path(HISTORY_FIXTURE))))
      << "the running game's waiting row left to it";

  const ProcessResult closed = runProcess({HIGHWATER_HISTORY, "restore", pathText(dataPath)}, scratch.path());
  EXPECT_EQ(closed.exitCode, 0) << closed.err;
  EXPECT_EQ(readBytes(valueFile), "1216");
}
#endif

std::string withDateMasked(std::string text, const std::string& date) {
  // Each round searches from the start again and ends when no date is left. That works because the
  // mask holds no digits and so can never match the date itself. `date` must not be empty, since
  // an empty text is found everywhere.
  for (std::size_t at; (at = text.find(date)) != std::string::npos;) text.replace(at, date.size(), "DD/MM/YYYY");
  return text;
}

TEST(Corvanhost, LoadingAndUnloadingThousandsOfTimesKeepsItsSize) {
  // Each load and unload of the plug-in logs about 1.6 KB; the window keeps only the last lines.
  // A MinGW DLL, its C++ run time linked in, leaves a thread-local slot and some 70 KB behind at
  // each unload, whatever the host does, and a process has about a thousand slots: that build goes
  // a thousand times round and its sizes are not compared; the others go three thousand times.
#if defined(__MINGW32__)
  constexpr int kMany = 1000;
  constexpr bool kSizesCompared = false;
#elif defined(__SANITIZE_ADDRESS__)
  // (AddressSanitizer holds freed memory back on purpose.)
  constexpr int kMany = 3000;
  constexpr bool kSizesCompared = false;
#else
  constexpr int kMany = 3000;
  constexpr bool kSizesCompared = true;
#endif
  auto cycles = [](int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += "load\nunload\n";
    TempDir scratch;
    const ProcessResult run = corvanhost(scratch, data(scratch.path()), script);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.peakMemory;
  };
  const std::size_t many = cycles(kMany);
  // Where sizes are not compared, the many cycles are the test; the few are only their measure.
  if (!kSizesCompared) return;
  const std::size_t few = cycles(kMany / 10);
  // Kept whole, the log alone would grow by 1.6 KB a cycle; the loader may keep a little of its
  // own (a few hundred bytes a cycle under Wine).
  const std::size_t wholeLogGrowth = std::size_t{kMany - kMany / 10} * 1600;
  ASSERT_GT(few, 0u);
  const std::size_t limit = few + wholeLogGrowth / 2;
  // Under Wine a process's peak wanders by up to a megabyte from run to run, as its heap happens to
  // be laid out, while a log kept whole grows in every run: a run over the limit is made once more,
  // and the smaller peak counts.
  const std::size_t measured = many < limit ? many : std::min(many, cycles(kMany));
  EXPECT_LT(measured, limit) << kMany / 10 << " cycles: " << few << " bytes at most; " << kMany << ": " << measured;
}

// The example season gives, in every build, the output and the files the Linux build gave when
// the fixture was made, byte for byte but for the date of the rows.
TEST(Corvanhost, TheExampleSeasonGivesTheSameOutputAndFilesInEveryBuild) {
  TempDir scratch;
  // The date is taken on both sides of the run, which may pass midnight. A file is accepted if
  // masking either day makes it equal to the fixture.
  const std::string before = localDate("%d/%m/%Y");
  ProcessResult run =
      corvanhost(scratch, data(scratch.path()) + Arguments{pathText(fs::path(EXAMPLES_DIR) / "season.session")});
  const std::string after = localDate("%d/%m/%Y");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path fixture = fs::path(SEASON_FIXTURE);
  EXPECT_EQ(run.out, readBytes(fixture / "stdout.txt"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixture / "HighWater")) {
    const std::string name = pathText(entry.path().filename());
    names.push_back(name);
    const std::string made = readBytes(expected::dataFolder(scratch.path()) / name);
    const std::string wanted = readBytes(entry.path());
    EXPECT_TRUE(withDateMasked(made, before) == wanted || withDateMasked(made, after) == wanted) << name << ":\n"
                                                                                                 << made;
  }
  // The count keeps the loop above from passing on a fixture folder that is empty or has lost
  // files.
  EXPECT_EQ(names.size(), 8u);
  // The loop above finds files that are missing or differ; this one goes the other way and finds
  // files the run made that the fixture does not have.
  for (const auto& entry : fs::directory_iterator(expected::dataFolder(scratch.path()))) {
    EXPECT_TRUE(fs::exists(fixture / "HighWater" / entry.path().filename())) << "also made: " << entry.path();
  }
}

TEST(Corvanhost, TheExampleSessionsReplay) {
  int sessions = 0;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".session") continue;
    ++sessions;
    // Each session gets a fresh folder, so the peaks of one cannot change how the next one runs,
    // and the order in which the directory is listed does not matter.
    TempDir scratch;
    ProcessResult run = corvanhost(scratch, data(scratch.path()) + Arguments{pathText(entry.path())});
    EXPECT_EQ(run.exitCode, 0) << entry.path() << run.err;
  }
  // Without this, a wrong or empty examples folder would let the test pass with nothing replayed.
  EXPECT_GT(sessions, 0) << "no example session in " << EXAMPLES_DIR;
}

}  // namespace
