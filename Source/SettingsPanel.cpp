// The settings panel: the seven peaks as integer fields in the host's GUI.
#include <imgui.h>

#include "HighWater.h"
#include "corvanmod/imgui_layout.h"

void HighWater::DrawSettings() {
  // The host owns the GUI context; until it hands one over there is nothing to draw into.
  if (ImGui::GetCurrentContext() == nullptr) return;

  // Read afresh every frame, so a peak changed anywhere else shows at once.
  std::array<int, kModeCount> values{};
  const auto& registration = modesInRegistrationOrder();
  for (std::size_t i = 0; i < kModeCount; ++i) {
    values[tableIndex(*registration[i])] = console->getCvar(registration[i]->varName).getIntValue();
  }

  const char* group = nullptr;
  for (const TrackedMode* mode : modesInPanelOrder()) {
    if (group == nullptr || std::string_view(group) != mode->panelGroup) {
      if (group != nullptr) ImGui::Separator();
      group = mode->panelGroup;
      ImGui::TextUnformatted(group);
    }
    drawField(*mode, values[tableIndex(*mode)]);
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Developed by @quillmere");
}

void HighWater::drawField(const TrackedMode& mode, int& value) {
  if (ImGui::InputInt(mode.panelLabel, &value, 0)) {
    // The value goes to the file as typed; the host applies the variable's bounds on its side.
    console->getCvar(mode.varName).setValue(value);
    saveModeFile(mode, static_cast<float>(value), ValueSource::typed);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mode.panelTooltip);
}

std::string HighWater::SettingsName() { return "HighWater"; }

void HighWater::AttachUiContext(uintptr_t context) {
  ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
}

// The Dear ImGui the panel is built against, which a host checks against its own before it makes
// the plug-in.
extern "C" {
CORVANMOD_PLUGIN_API CorvanMod::Plugin::DearImGuiLayout dearImGuiLayout =
    CorvanMod::Plugin::dearImGuiLayoutOfThisBuild();
}
