// A plug-in module in one file: it counts the matches that end in a console variable, logs each
// count, and shows it in its settings panel.

// The members of the plug-in base, defined in exactly one file of the module.
#define CORVANMOD_PLUGIN_BASE_IMPLEMENTATION
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "corvanmod/imgui_layout.h"
#include "corvanmod/plugin.h"

using CorvanMod::Plugin::CorvanModPlugin;
using CorvanMod::Plugin::PluginSettingsWindow;

namespace {

class MatchCounter : public CorvanModPlugin, public PluginSettingsWindow {
 public:
  void onLoad() override {
    console->registerCvar("matchesEnded", "0", "Matches ended since the game started", true, true, 0.0f, false, 0.0f,
                          false);
    game->HookEvent(kMatchEndedEvent, [this](std::string) {
      CVarWrapper count = console->getCvar("matchesEnded");
      count.setValue(count.getIntValue() + 1);
      console->log("MatchCounter: a match ended, " + std::to_string(count.getIntValue()) + " so far");
    });
    console->log("MatchCounter loaded");
  }

  void DrawSettings() override { ImGui::Text("Matches ended: %d", console->getCvar("matchesEnded").getIntValue()); }
  std::string SettingsName() override { return "MatchCounter"; }
  // The host's context stays the host's: made current here, never destroyed.
  void AttachUiContext(uintptr_t context) override {
    ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
  }
};

std::shared_ptr<CorvanModPlugin> gPlugin;

// The host finds the entry points through the descriptor, so their names are the module's own.
std::shared_ptr<CorvanModPlugin>* createPlugin() {
  if (!gPlugin) gPlugin = std::make_shared<MatchCounter>();
  return &gPlugin;
}

void releasePlugin() { gPlugin.reset(); }

}  // namespace

extern "C" {
CORVANMOD_PLUGIN_API CorvanMod::Plugin::PluginDescriptor exports = {
    CorvanMod::Plugin::kPluginRevision, __FILE__,      "MatchCounter", "Counts the matches that end", "1.0",
    CorvanMod::Plugin::kPluginKind,     &createPlugin, &releasePlugin,
};
// The Dear ImGui this module is built against, which the host checks against its own.
CORVANMOD_PLUGIN_API CorvanMod::Plugin::DearImGuiLayout dearImGuiLayout =
    CorvanMod::Plugin::dearImGuiLayoutOfThisBuild();
}
