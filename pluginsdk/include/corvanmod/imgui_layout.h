// The Dear ImGui a module's settings panel is built against, as a host compares it with its own.
// The panel works directly on the host's context object, with the module's own copy of the
// library's code, so both must be one version of Dear ImGui in one configuration (imconfig.h and
// the defines that change its types). A module with a settings side exports the record below,
// undecorated, as `dearImGuiLayout`; the host reads it before it makes the plug-in, and refuses a
// module whose record differs from its own, or that has a settings side and exports none.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace CorvanMod::Plugin {

// IMGUI_VERSION_NUM, the sizes that IMGUI_CHECKVERSION compares, and the sizes of the types a
// configuration changes; each in 64 bits, so that the record has one layout in every build.
struct DearImGuiLayout {
  uint64_t versionNumber;  // IMGUI_VERSION_NUM
  uint64_t io;             // sizeof(ImGuiIO)
  uint64_t style;          // sizeof(ImGuiStyle)
  uint64_t vec2;           // sizeof(ImVec2)
  uint64_t vec4;           // sizeof(ImVec4)
  uint64_t drawVert;       // sizeof(ImDrawVert)
  uint64_t drawIdx;        // sizeof(ImDrawIdx)
  uint64_t wchar;          // sizeof(ImWchar): 4 with IMGUI_USE_WCHAR32
  uint64_t textureId;      // sizeof(ImTextureID)
  uint64_t context;        // sizeof(ImGuiContext), the object the panel works on
};

// The record of the Dear ImGui that the including file is compiled against.
constexpr DearImGuiLayout dearImGuiLayoutOfThisBuild() {
  return {IMGUI_VERSION_NUM,  sizeof(ImGuiIO),   sizeof(ImGuiStyle), sizeof(ImVec2),      sizeof(ImVec4),
          sizeof(ImDrawVert), sizeof(ImDrawIdx), sizeof(ImWchar),    sizeof(ImTextureID), sizeof(ImGuiContext)};
}

}  // namespace CorvanMod::Plugin
