// Start-up registration: the log line, the two hooked events and the seven variables.
#include <gtest/gtest.h>

#include "PluginHarness.h"

namespace {

TEST(Registration, OnLoadAnnouncesHooksRegistersThenLoads) {
  PluginHarness h;
  h.host.startTrace();
  h.plugin->onLoad();
  std::vector<std::string> trace = h.host.takeTrace();
  std::vector<std::string> start = {"log HighWater loaded!", "HookEvent " + expected::kCountdownEvent,
                                    "HookEvent " + expected::kMatchEndedEvent};
  // With no data folder yet, the load pass that follows registration begins by making one, which
  // gives the last two lines.
  for (const char* name : expected::kRegistrationOrder) start.push_back(std::string("registerCvar ") + name);
  start.push_back("GetCorvanModPath");
  start.push_back("log HighWater directory created!");
  // The trace goes on past these lines, so just its beginning is compared; this check keeps the
  // end iterator inside the trace.
  ASSERT_GE(trace.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
}

TEST(Registration, VariablesStartAtZeroWithinZeroAndTenThousand) {
  PluginHarness h;
  h.plugin->onLoad();
  const auto& variables = h.host.variables();
  // The loop indexes both lists by position, so a differing count must end the test first.
  ASSERT_EQ(variables.size(), kModeCount);
  for (std::size_t i = 0; i < kModeCount; ++i) {
    const char* name = expected::kRegistrationOrder[i];
    EXPECT_EQ(variables[i]->name(), name);
    EXPECT_EQ(variables[i]->description(), expected::modeNamed(name).varDescription);
    EXPECT_EQ(variables[i]->defaultText(), "0");
    EXPECT_TRUE(variables[i]->hasMin());
    EXPECT_TRUE(variables[i]->hasMax());
    EXPECT_EQ(variables[i]->min(), 0.0f);
    EXPECT_EQ(variables[i]->max(), 10000.0f);
    EXPECT_EQ(variables[i]->value(), 0.0f);
  }
}

TEST(Registration, BothEventsLeadToThePeakCheck) {
  PluginHarness h;
  h.plugin->onLoad();
  for (const std::string& event : {expected::kCountdownEvent, expected::kMatchEndedEvent}) {
    EXPECT_EQ(h.host.hookOwners(event), std::vector<PluginId>{1});
    h.host.startTrace();
    h.host.deliverEvent(event);
    // A fresh harness is not in an online game, so the check stops after its first question; that
    // one call shows the event reached it.
    EXPECT_EQ(h.host.takeTrace(), std::vector<std::string>{"IsInOnlineGame"}) << event;
  }
  h.host.startTrace();
  // An event that was not hooked must cause no host call.
  h.host.deliverEvent("Function TAGame.Car_TA.SetVehicleInput");
  EXPECT_TRUE(h.host.takeTrace().empty());
}

}  // namespace
