// The start-up code of the msvc-abi build (msvc-abi/startup/), held to what Microsoft's start-up
// does for a program and a DLL, through a fixture library and program built with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ImportTable.h"
#include "Process.h"
#include "StartupInterface.h"
#include "TestFiles.h"

namespace {

std::vector<std::string> gEvents;

}  // namespace

extern "C" __declspec(dllexport) void recordStartupEvent(const char* event) { gEvents.emplace_back(event); }

namespace {

using Events = std::vector<std::string>;

// The events recorded since the last call.
Events takeEvents() {
  Events taken;
  taken.swap(gEvents);
  return taken;
}

std::wstring wide(const std::string& path) { return pathFromText(path).wstring(); }

// A fixture of the build: where the build put it, or, where HIGHWATER_STARTUP_FIXTURES names a
// folder (a Windows runner that was handed the test programs), the file of that name there.
std::string fixture(const char* built) {
  const char* folder = std::getenv("HIGHWATER_STARTUP_FIXTURES");
  if (folder == nullptr || *folder == '\0') return built;
  return pathText(pathFromText(folder) / pathFromText(built).filename());
}
const std::string kLibrary = fixture(STARTUP_LIBRARY);
const std::string kThrowingLibrary = fixture(STARTUP_THROWING_LIBRARY);
const std::string kProgram = fixture(STARTUP_PROGRAM);

// A program's output as lines ending in LF: its standard output is in text mode.
std::string lfLines(std::string text) {
  std::erase(text, '\r');
  return text;
}

template <typename Function>
Function exported(HMODULE library, const char* name) {
  auto function = reinterpret_cast<Function>(GetProcAddress(library, name));
  if (!function) ADD_FAILURE() << "the library exports no " << name;
  return function;
}

TEST(Startup, InitializersRunInOrderAndStaticsGoInReverseAtUnloadAndAtExit) {
  takeEvents();
  HMODULE library = LoadLibraryW(wide(kLibrary).c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(takeEvents(), (Events{"A made", "B made", "C made"}));
  exported<TouchLocalStatic>(library, "touchLocalStatic")();
  EXPECT_EQ(takeEvents(), (Events{"L made"}));
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(takeEvents(), (Events{"L gone", "C gone", "B gone", "A gone"}));

  // A library still loaded when the program ends: the program's own static objects go first
  // (exit), then the library's, at its detach.
  TempDir scratch;
  const ProcessResult run = runProcess({kProgram, "keep", kLibrary}, scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(
      lfLines(run.out).ends_with("A made\nB made\nC made\nmain returns\nprogram's static object gone\nC gone\nB gone\n"
                                 "A gone\n"))
      << run.out;
}

TEST(Startup, AStaticInitializerThatThrowsFailsTheLoadAndTheHostGoesOn) {
  takeEvents();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(wide(kThrowingLibrary).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // What was made before the throw stays: the detach after a failed attach runs none of the
  // half-attached library's exit table.
  EXPECT_EQ(takeEvents(), (Events{"A made", "B throws"}));
  HMODULE library = LoadLibraryW(wide(kLibrary).c_str());
  ASSERT_NE(library, nullptr) << "the host goes on loading";
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(takeEvents(), (Events{"A made", "B made", "C made", "C gone", "B gone", "A gone"}));
}

TEST(Startup, AThreadSafeStaticIsMadeOnceForThreadsStartedBeforeTheLoad) {
  // The threads exist before the library, and with them its thread-local epoch must exist too.
  constexpr int kThreads = 8;
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<const void*> seen(kThreads);
  std::atomic<SharedInstance> shared = nullptr;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      WaitForSingleObject(go, INFINITE);
      seen[static_cast<std::size_t>(i)] = shared.load()();
    });
  }
  HMODULE library = LoadLibraryW(wide(kLibrary).c_str());
  ASSERT_NE(library, nullptr);
  shared = exported<SharedInstance>(library, "sharedInstance");
  SetEvent(go);
  for (std::thread& thread : threads) thread.join();
  CloseHandle(go);
  EXPECT_EQ(exported<Constructions>(library, "constructionCount")(), 1);
  for (const void* instance : seen) EXPECT_EQ(instance, seen.front());
  EXPECT_NE(seen.front(), nullptr);
  FreeLibrary(library);
  takeEvents();
}

TEST(Startup, ACxxExceptionCrossesTheBoundaryBothWaysAndAPluginCastsAcrossIt) {
  HMODULE library = LoadLibraryW(wide(kLibrary).c_str());
  ASSERT_NE(library, nullptr);
  try {
    exported<ThrowFromLibrary>(library, "throwFromLibrary")();
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "from the library");
  }
  EXPECT_STREQ(exported<CatchFromHost>(library, "catchFromHost")([] { throw std::logic_error("from the host"); }),
               "from the host");
  Plugin* plugin = exported<MakePlugin>(library, "makePlugin")();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->name(), "both");
  const Settings* settings = dynamic_cast<const Settings*>(plugin);
  ASSERT_NE(settings, nullptr) << "the host finds the settings side of the library's object";
  EXPECT_EQ(settings->value(), 42);
  exported<DestroyPlugin>(library, "destroyPlugin")(plugin);
  FreeLibrary(library);
  takeEvents();
}

// operator new asks the run time for the new handler through _callnewh, which calls the handler
// and says whether it freed anything. On Windows std::set_new_handler (msvcp140's) installs the
// handler there; Wine's run time keeps none, so the test stands in for _callnewh itself, in the
// import tables of the program and the library: a handler that frees nothing.
int gNewHandlerCalls = 0;

int __cdecl newHandlerFreeingNothing(std::size_t) {
  ++gNewHandlerCalls;
  return 0;
}

TEST(Startup, AFailedNewCallsTheNewHandlerThenThrowsInTheProgramAndTheLibrary) {
  HMODULE library = LoadLibraryW(wide(kLibrary).c_str());
  ASSERT_NE(library, nullptr);
  for (HMODULE module : {GetModuleHandleW(nullptr), library}) {
    ASSERT_EQ(patchImport(module, "_callnewh", reinterpret_cast<void*>(&newHandlerFreeingNothing)), 1);
  }
  gNewHandlerCalls = 0;
  EXPECT_THROW(static_cast<void>(::operator new(SIZE_MAX / 2)), std::bad_alloc);
  EXPECT_EQ(gNewHandlerCalls, 1);
  gNewHandlerCalls = 0;
  EXPECT_TRUE(exported<AllocateTooMuch>(library, "allocateTooMuch")());
  EXPECT_EQ(gNewHandlerCalls, 1);
  FreeLibrary(library);
  takeEvents();
}

TEST(Startup, AConsoleProgramsStaticObjectsFindItsWordsAndEnvironment) {
  TempDir scratch;
  SetEnvironmentVariableW(L"HIGHWATER_STARTUP_PROBE", L"probe-value");
  const ProcessResult run = runProcess({kProgram, "words", "one two"}, scratch.path());
  SetEnvironmentVariableW(L"HIGHWATER_STARTUP_PROBE", nullptr);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(lfLines(run.out),
            "words before main: program words one two\nenvironment before main: probe-value\n"
            "program's static object gone\n");
}

TEST(Startup, AnExceptionThatLeavesMainEndsInTerminate) {
  TempDir scratch;
  const ProcessResult run = runProcess({kProgram, "throw"}, scratch.path());
  EXPECT_TRUE(lfLines(run.out).ends_with("terminate called\n")) << run.out;
  EXPECT_EQ(run.exitCode, 3) << "abort's exit code";
}

}  // namespace
