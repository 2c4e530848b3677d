// The settings panel before a host hands it a GUI context.
#include <gtest/gtest.h>
#include <imgui.h>

#include "PluginHarness.h"

namespace {

TEST(PanelWithoutContext, WithoutAContextDrawsNothingAndAsksNothing) {
  PluginHarness h;
  h.registerVariables();
  ImGui::SetCurrentContext(nullptr);
  h.host.startTrace();
  h.plugin->DrawSettings();
  EXPECT_TRUE(h.host.takeTrace().empty());
  EXPECT_EQ(h.plugin->SettingsName(), "HighWater");
}

}  // namespace
