// The built module, loaded at run time and reached only through its exports.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <regex>

#include "Expected.h"
#include "ModuleLoader.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using CorvanMod::Plugin::CorvanModPlugin;
using CorvanMod::Plugin::CreateEntry;
using CorvanMod::Plugin::ReleaseEntry;

namespace {

using PluginHandle = std::shared_ptr<CorvanModPlugin>;

using expected::kCountdownEvent;
using expected::kMatchEndedEvent;

// The module opened by hand, with its two entry points.
struct RawModule {
  // Members are initialised in the order they are declared, so the library stands first: both
  // lookups below need it open. The entry points are code inside the module and can be called only
  // while this object keeps it loaded.
  SharedLibrary library{HIGHWATER_MODULE};
  CreateEntry getPlugin = reinterpret_cast<CreateEntry>(library.symbol("getPlugin"));
  ReleaseEntry deleteMe = reinterpret_cast<ReleaseEntry>(library.symbol("deleteMe"));
};

TEST(Module, DescriptorReadByLayout) {
  RawModule module;
  const auto* bytes = static_cast<const unsigned char*>(module.library.symbol("exports"));
  ASSERT_NE(bytes, nullptr);
  // The revision starts at byte 0 and the kind at byte 40, which is 8 bytes for the revision and
  // four pointers of 8 (source path, type name, title, version). Each holds a small number with
  // its lowest byte first, so 95 is stored as 95 followed by seven zeros, and 1 as 1 followed by
  // seven zeros. A field moved, or one added before the kind, breaks this check.
  for (int offset : {1, 2, 3, 4, 5, 6, 7, 41, 42, 43, 44, 45, 46, 47}) EXPECT_EQ(bytes[offset], 0) << offset;
  EXPECT_EQ(bytes[0], 95);
  EXPECT_EQ(bytes[40], 1);

  DescriptorFields fields = readDescriptor(bytes);
  EXPECT_EQ(fields.revision, 95u);
  // The full path of the source file as the module's own build saw it, which is not this tree's
  // when the module was built elsewhere (as the shipped DLL is): a Unix or a drive's path.
  ASSERT_NE(fields.sourcePath, nullptr);
  // regex_match must consume the whole path. "D:/work/Source/HighWater.cpp" passes; a relative
  // path or one with backslashes does not.
  EXPECT_TRUE(std::regex_match(fields.sourcePath, std::regex("(/|[A-Za-z]:/).*/Source/HighWater\\.cpp")))
      << fields.sourcePath;
  EXPECT_STREQ(fields.typeName, "HighWater");
  EXPECT_STREQ(fields.title, "Track Peak MMR across various game-modes");
  EXPECT_STREQ(fields.versionText, HIGHWATER_VERSION);
  EXPECT_EQ(fields.kind, 1u);
  // The addresses in the descriptor must be those found by symbol name, so a host going through
  // either reaches the same two functions.
  EXPECT_EQ(fields.createEntry, reinterpret_cast<void*>(module.getPlugin));
  EXPECT_EQ(fields.releaseEntry, reinterpret_cast<void*>(module.deleteMe));
  EXPECT_EQ(descriptorProblem(fields), "");
}

TEST(Module, GetPluginTwiceGivesTheSameInstance) {
  RawModule module;
  HostRuntime host;
  PluginHandle* first = module.getPlugin();
  ASSERT_TRUE(*first);
  CorvanModPlugin* instance = first->get();
  std::shared_ptr<CVarManagerWrapper> console = host.makeConsole();
  (*first)->console = console;
  PluginHandle* second = module.getPlugin();
  // getPlugin gives the address of the module's one handle, not a copy of it. Two calls therefore
  // yield equal pointers, and the use count stays at 1 however often it is asked.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->get(), instance);
  EXPECT_EQ(first->use_count(), 1);
  EXPECT_EQ((*second)->console, console) << "the second call leaves the handles alone";
  module.deleteMe();
}

// Calls deleteMe in three states: before any instance exists, with one alive, and again after it
// is gone. The handle belongs to the module, so it can still be read after the release, and is
// then empty.
TEST(Module, DeleteMeIsHarmlessWithoutAnInstance) {
  RawModule module;
  module.deleteMe();
  PluginHandle* handle = module.getPlugin();
  module.deleteMe();
  module.deleteMe();
  EXPECT_FALSE(*handle);
}

TEST(Module, GetPluginAfterDeleteMeMakesAFreshInstance) {
  RawModule module;
  HostRuntime host;
  PluginHandle* handle = module.getPlugin();
  (*handle)->console = host.makeConsole();
  (*handle)->game = host.makeGame(1);
  module.deleteMe();
  handle = module.getPlugin();
  ASSERT_TRUE(*handle);
  // Null handles show that this is a new object: the console and game set on the first instance
  // did not carry over.
  EXPECT_EQ((*handle)->console, nullptr);
  EXPECT_EQ((*handle)->game, nullptr);

  // The fresh instance carries the seven names: start-up walks them in table order.
  TempDir data;
  // The data path must be set before onLoad, which creates its files below it.
  host.game.dataPath = data.path();
  (*handle)->console = host.makeConsole();
  (*handle)->game = host.makeGame(1);
  (*handle)->onLoad();
  // The section stops short of its end marker, so the seven value files are listed and
  // HighWater.csv is not.
  EXPECT_EQ(expected::section(host.logLines(), "Created file: duelMMR.txt", "Created file: HighWater.csv"),
            (std::vector<std::string>{"Created file: duelMMR.txt", "Created file: doublesMMR.txt",
                                      "Created file: standardMMR.txt", "Created file: rumbleMMR.txt",
                                      "Created file: dropshotMMR.txt", "Created file: snowdayMMR.txt",
                                      "Created file: hoopsMMR.txt"}));
  // onLoad was called here by hand, without LoadedPlugin, so the test must also drop the hooks of
  // id 1 itself, and does so while the instance that registered them still exists.
  host.dropHooks(1);
  module.deleteMe();
}

TEST(Module, AHostShareOutlivesDeleteMe) {
  RawModule module;
  HostRuntime host;
  // Copying the shared pointer makes a second owner beside the module's handle, so deleteMe takes
  // away just one of two.
  PluginHandle share = *module.getPlugin();
  std::shared_ptr<CVarManagerWrapper> console = host.makeConsole();
  std::weak_ptr<CVarManagerWrapper> watch = console;
  // Moved, not copied: a console kept in the local variable would stay alive by itself, and the
  // weak pointer could no longer tell when the instance dies.
  share->console = std::move(console);
  module.deleteMe();
  EXPECT_FALSE(watch.expired()) << "the host's share keeps the instance";
  share.reset();
  EXPECT_TRUE(watch.expired()) << "the last share destroys the instance";
}

TEST(Module, ClosingTheModuleWithoutDeleteMeDestroysTheInstance) {
  HostRuntime host;
  std::weak_ptr<GameWrapper> watch;
  {
    // The module lives in the inner block while the host and the weak pointer lie outside it, so
    // the watch can be read after the library closes. The game is moved into the instance for the
    // same reason as the console above: its end then marks the instance's end.
    RawModule module;
    std::shared_ptr<GameWrapper> game = host.makeGame(1);
    watch = game;
    (*module.getPlugin())->game = std::move(game);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

TEST(Module, LoadingRunsTheWholeStartUpAndUnloadingDropsTheHooks) {
  TempDir data;
  HostRuntime host;
  host.game.dataPath = data.path();
  {
    LoadedPlugin loaded(host, HIGHWATER_MODULE, 7);
    ASSERT_NE(loaded.settings(), nullptr);
    EXPECT_EQ(loaded.settings()->SettingsName(), "HighWater");
    EXPECT_EQ(host.hookOwners(kMatchEndedEvent), std::vector<PluginId>{7});
    EXPECT_EQ(host.logLines().front(), "HighWater loaded!");
    EXPECT_EQ(host.logLines().back(), "===== Create default files END =====");
  }
  EXPECT_TRUE(host.hookOwners(kMatchEndedEvent).empty());
  EXPECT_TRUE(host.hookOwners(kCountdownEvent).empty());
  // Counted after the unload, this is the index of the second load's first line. That line is
  // "HighWater loaded!", so firstRun + 1 is the one on the directory, found this time because the
  // first load made it.
  std::size_t firstRun = host.logLines().size();
  {
    // A second load repeats every step on a fresh instance.
    host.startTrace();
    LoadedPlugin again(host, HIGHWATER_MODULE, 8);
    std::vector<std::string> trace = host.takeTrace();
    EXPECT_EQ(trace[0], "log HighWater loaded!");
    EXPECT_EQ(
        std::count_if(trace.begin(), trace.end(), [](const std::string& s) { return s.starts_with("registerCvar"); }),
        7);
    EXPECT_EQ(host.hookOwners(kCountdownEvent), std::vector<PluginId>{8});
  }
  EXPECT_EQ(host.logLines()[firstRun + 1], "HighWater directory found!");
}

TEST(Module, TheLoaderRefusesWhatIsNoPlugInModule) {
  TempDir dir;
  writeBytes(dir.path() / "notes.so", "plain text, not a module");
  struct Case {
    fs::path module;
    const char* reason;
  };
  // The cases run in the order of the loading stages: finding the file, opening it, finding the
  // descriptor, checking its revision and kind, then calling the create entry.
  const Case cases[] = {
      {dir.path() / "missing.so", "no such file"},
      {dir.path() / "notes.so", "cannot load module"},
      {FIXTURE_NO_EXPORTS, "exports no descriptor \"exports\""},
      {FIXTURE_REVISION_94, "descriptor revision 94, this host takes revision 95"},
      {FIXTURE_KIND_2, "descriptor kind 2, this host takes kind 1"},
      {FIXTURE_NO_HANDLE, "its create entry returned no handle"},
      {FIXTURE_EMPTY_HANDLE, "its create entry returned an empty handle"},
  };
  for (const Case& c : cases) {
    // A new host for each case, so the empty log at the end speaks for that module alone. The
    // message must name both the module's path and the reason.
    HostRuntime host;
    try {
      LoadedPlugin loaded(host, c.module, 1);
      ADD_FAILURE() << "loaded " << c.module;
    } catch (const ModuleError& error) {
      std::string message = error.what();
      EXPECT_NE(message.find(c.module.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_TRUE(host.logLines().empty());
  }
}

TEST(Module, APlugInWhoseStartUpThrowsIsRefusedWithItsHooks) {
  HostRuntime host;
  try {
    LoadedPlugin loaded(host, FIXTURE_THROWING_LOAD, 3);
    ADD_FAILURE() << "loaded";
  } catch (const ModuleError& error) {
    EXPECT_NE(std::string(error.what()).find("refused: onLoad failed: Echo cannot start"), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(host.hookOwners("Function Echo.Ping").empty());
  // Delivered after the refusal: a hook left registered could still answer it, and the log must
  // hold no more than the line written before the throw.
  host.deliverEvent("Function Echo.Ping");
  EXPECT_EQ(host.logLines(), std::deque<std::string>{"Echo loaded"});
}

TEST(Module, AnyPlugInBuiltAgainstTheInterfaceLoads) {
  HostRuntime host;
  {
    LoadedPlugin loaded(host, FIXTURE_ECHO, 4);
    EXPECT_STREQ(loaded.descriptor().typeName, "Echo");
    // A plug-in without a settings page is accepted, and settings() is then null.
    EXPECT_EQ(loaded.settings(), nullptr);
    host.deliverEvent("Function Echo.Ping");
  }
  EXPECT_EQ(host.logLines(), (std::deque<std::string>{"Echo loaded", "Echo heard Function Echo.Ping"}));
}

TEST(Module, DescriptorChecks) {
  static const char text[] = "x";
  // One string fills the pointers whose content does not matter, the two entries included. That
  // works because the check never calls the entries.
  DescriptorFields good{95, text, "HighWater", text, text, 1, const_cast<char*>(text), const_cast<char*>(text)};
  EXPECT_EQ(descriptorProblem(good), "");
  const std::pair<void (*)(DescriptorFields&), const char*> cases[] = {
      {[](DescriptorFields& f) { f.revision = 96; }, "descriptor revision 96, this host takes revision 95"},
      {[](DescriptorFields& f) { f.kind = 0; }, "descriptor kind 0, this host takes kind 1"},
      {[](DescriptorFields& f) { f.createEntry = nullptr; }, "descriptor has no create entry"},
      {[](DescriptorFields& f) { f.releaseEntry = nullptr; }, "descriptor has no release entry"},
      {[](DescriptorFields& f) { f.sourcePath = nullptr; }, "descriptor has no source path"},
      {[](DescriptorFields& f) { f.typeName = nullptr; }, "descriptor has no type name"},
      {[](DescriptorFields& f) { f.title = nullptr; }, "descriptor has no title"},
      {[](DescriptorFields& f) { f.versionText = nullptr; }, "descriptor has no version"},
  };
  for (const auto& [spoil, problem] : cases) {
    // Each case spoils a fresh copy of the good descriptor, so the problem reported can come from
    // that one field alone.
    DescriptorFields fields = good;
    spoil(fields);
    EXPECT_EQ(descriptorProblem(fields), problem);
  }
}

// The module records the Dear ImGui it is built against, the host's own; each field that differs
// is named, with the module's number and the host's.
TEST(Module, DearImGuiChecks) {
  using CorvanMod::Plugin::DearImGuiLayout;
  RawModule module;
  const void* exported = module.library.symbol("dearImGuiLayout");
  ASSERT_NE(exported, nullptr);
  // The host's numbers come from this test's own build. Sizes vary with platform and
  // configuration, so the expected messages below are put together from them, not written out.
  const DearImGuiLayout host = CorvanMod::Plugin::dearImGuiLayoutOfThisBuild();
  const DearImGuiLayout recorded = readDearImGuiLayout(exported);
  EXPECT_EQ(recorded.versionNumber, 18600u) << "Dear ImGui 1.86";
  EXPECT_EQ(dearImGuiProblem(recorded, host), "");

  const std::pair<uint64_t DearImGuiLayout::*, const char*> fields[] = {
      {&DearImGuiLayout::versionNumber, "IMGUI_VERSION_NUM"},
      {&DearImGuiLayout::io, "sizeof(ImGuiIO)"},
      {&DearImGuiLayout::style, "sizeof(ImGuiStyle)"},
      {&DearImGuiLayout::vec2, "sizeof(ImVec2)"},
      {&DearImGuiLayout::vec4, "sizeof(ImVec4)"},
      {&DearImGuiLayout::drawVert, "sizeof(ImDrawVert)"},
      {&DearImGuiLayout::drawIdx, "sizeof(ImDrawIdx)"},
      {&DearImGuiLayout::wchar, "sizeof(ImWchar)"},
      {&DearImGuiLayout::textureId, "sizeof(ImTextureID)"},
      {&DearImGuiLayout::context, "sizeof(ImGuiContext)"},
  };
  for (const auto& [field, name] : fields) {
    // Starts from the host's own layout and shifts one field by 2, so that no other field may be
    // named. For the version this gives "IMGUI_VERSION_NUM 18602 where corvanhost has 18600".
    DearImGuiLayout other = host;
    other.*field += 2;
    EXPECT_EQ(dearImGuiProblem(other, host),
              "its Dear ImGui is not this corvanhost's (" + std::string(name) + " " + std::to_string(host.*field + 2) +
                  " where corvanhost has " + std::to_string(host.*field) +
                  "); a module must be built against the host's Dear ImGui version and configuration");
  }
  // Two differences share one message, separated by a comma and in the order of the table above.
  // This needs a host whose ImWchar is not 4 bytes, else the second would be no difference; Dear
  // ImGui's default is 2.
  DearImGuiLayout both = host;
  both.versionNumber = 18700;
  both.wchar = 4;
  EXPECT_EQ(dearImGuiProblem(both, host),
            "its Dear ImGui is not this corvanhost's (IMGUI_VERSION_NUM 18700 where corvanhost has 18600, "
            "sizeof(ImWchar) 4 where corvanhost has " +
                std::to_string(host.wchar) +
                "); a module must be built against the host's Dear ImGui version and configuration");
}

}  // namespace
