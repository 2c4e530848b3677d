// The host runtime itself: variables clamped to their bounds, hooks dropped at unload, calls traced.
#include <gtest/gtest.h>

#include <cmath>

#include "HostRuntime.h"

namespace {

// Clamping comes first and the integer read truncates what is left: 12000 is stored as 10000, and
// 1500.7 reads as 1500. Infinities go to the nearer bound.
TEST(HostRuntime, VariablesSetValuesAreClampedAndIntegerReadsTruncate) {
  HostRuntime host;
  CVarWrapper peak = host.makeConsole()->registerCvar("peak", "0", "a peak", true, true, 0.0f, true, 10000.0f, true);
  const std::pair<float, std::pair<float, int>> cases[] = {
      {1500.7f, {1500.7f, 1500}},    {-5.0f, {0.0f, 0}},     {12000.0f, {10000.0f, 10000}}, {0.9f, {0.9f, 0}},
      {INFINITY, {10000.0f, 10000}}, {-INFINITY, {0.0f, 0}},
  };
  for (const auto& [set, read] : cases) {
    peak.setValue(set);
    EXPECT_EQ(peak.getFloatValue(), read.first) << set;
    EXPECT_EQ(peak.getIntValue(), read.second) << set;
  }
  // Whole numbers are clamped like floats.
  peak.setValue(-40);
  EXPECT_EQ(peak.getIntValue(), 0);
  peak.setValue(2000000000);
  EXPECT_EQ(peak.getIntValue(), 10000);
  // No bound can place a value that is not a number: it is refused, the value stays.
  peak.setValue(NAN);
  EXPECT_EQ(peak.getFloatValue(), 10000.0f);
  // The refusal shows in the result of assign; setValue gives no sign of it.
  EXPECT_FALSE(host.findVariable("peak")->assign(-NAN));
  EXPECT_EQ(host.findVariable("peak")->value(), 10000.0f);
}

TEST(HostRuntime, VariablesUnboundedVariablesTruncateTowardZero) {
  HostRuntime host;
  // Both bounds are switched off, so the zeros given for them do not count and -2.5 is kept.
  CVarWrapper free = host.makeConsole()->registerCvar("free", "-2.5", "", true, false, 0.0f, false, 0.0f, true);
  EXPECT_EQ(free.getFloatValue(), -2.5f);
  EXPECT_EQ(free.getIntValue(), -2);
  // The float is far above the int range, so the integer read saturates.
  free.setValue(3e10f);
  EXPECT_EQ(free.getIntValue(), INT32_MAX);
}

// The second call gets a handle to the existing variable: its value 700 and first description
// stay, and the new default 5 is not applied.
TEST(HostRuntime, VariablesRegisteringAgainKeepsTheVariable) {
  HostRuntime host;
  auto console = host.makeConsole();
  console->registerCvar("peak", "0", "first", true, true, 0.0f, true, 10000.0f, true).setValue(700);
  CVarWrapper again = console->registerCvar("peak", "5", "second", true, false, 0.0f, false, 0.0f, true);
  EXPECT_EQ(again.getIntValue(), 700);
  EXPECT_EQ(host.findVariable("peak")->description(), "first");
  EXPECT_EQ(host.variables().size(), 1u);
}

// A null handle can still be used: writing to it does nothing and reading gives 0.
TEST(HostRuntime, VariablesAnUnknownNameGivesANullHandle) {
  HostRuntime host;
  CVarWrapper missing = host.makeConsole()->getCvar("nothing");
  EXPECT_TRUE(missing.IsNull());
  missing.setValue(5);
  EXPECT_EQ(missing.getIntValue(), 0);
}

// Hooks run in the order they were added, two of them for plug-in 1. The first delivery makes
// three calls; after the drop only plug-in 2 is called, and "other" has no hook.
TEST(HostRuntime, HooksEachHookKnowsItsPluginAndUnloadDropsOnlyThose) {
  HostRuntime host;
  std::vector<std::string> calls;
  auto first = host.makeGame(1);
  auto second = host.makeGame(2);
  first->HookEvent("tick", [&](std::string name) { calls.push_back("1 " + name); });
  first->HookEvent("tick", [&](std::string name) { calls.push_back("1b " + name); });
  second->HookEvent("tick", [&](std::string name) { calls.push_back("2 " + name); });
  EXPECT_EQ(host.hookOwners("tick"), (std::vector<PluginId>{1, 1, 2}));
  host.deliverEvent("tick");
  host.dropHooks(1);
  host.deliverEvent("tick");
  host.deliverEvent("other");
  EXPECT_EQ(calls, (std::vector<std::string>{"1 tick", "1b tick", "2 tick", "2 tick"}));
}

TEST(HostRuntime, TraceRecordsOnlyWhileRunning) {
  HostRuntime host;
  auto game = host.makeGame(1);
  game->IsInOnlineGame();
  host.startTrace();
  game->GetMMRWrapper().GetCurrentPlaylist();
  // Taking the trace also ends it, so the call after this leaves tracing off. The call made before
  // startTrace is not in the list.
  EXPECT_EQ(host.takeTrace(), (std::vector<std::string>{"GetMMRWrapper", "GetCurrentPlaylist"}));
  game->IsInOnlineGame();
  EXPECT_FALSE(host.tracing());
}

}  // namespace
