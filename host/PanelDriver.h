// Drives a plug-in's settings panel the way a user does: frames of a Dear ImGui context owned by
// the host, with the pointer, clicks and keystrokes fed through ImGuiIO.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

#include "corvanmod/plugin.h"

// The host's settings window with the plug-in's panel in it: one frame's content, shared by the
// headless driver and the real window. With `logText`, Dear ImGui's log records the text drawn.
void drawSettingsWindow(CorvanMod::Plugin::PluginSettingsWindow& settings, const std::string& title, bool logText,
                        ImVec2 pos, ImVec2 size);

// The host's windows stay where it puts them, as large as it makes them.
inline constexpr ImGuiWindowFlags kFixedWindow = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// corvanhost's real window: its size, and the part the settings take at its top (the host log
// has the rest).
inline const ImVec2 kWindowSize(640.0f, 480.0f);
inline const ImVec2 kWindowPanelSize(640.0f, 480.0f * 0.62f);

class PanelDriver {
 public:
  // Creates the host's context, hands it to the plug-in and builds the font atlas. The settings
  // window fills a display of `displaySize`, by default that of a small settings window.
  explicit PanelDriver(CorvanMod::Plugin::PluginSettingsWindow& settings, ImVec2 displaySize = ImVec2(480.0f, 360.0f));
  PanelDriver(const PanelDriver&) = delete;
  PanelDriver& operator=(const PanelDriver&) = delete;
  ~PanelDriver();

  ImGuiContext* context() const { return context_; }
  const std::string& title() const { return title_; }

  // Draws one frame and gives the panel's texts, one line each.
  std::vector<std::string> draw();
  // Clicks the field `label`, types `text` one character a frame, and clicks away.
  void type(const std::string& label, const std::string& text);
  // Clicks the field `label`, deletes its text and clicks away.
  void clear(const std::string& label);
  // Rests the pointer on the field `label` and gives the tooltip shown, if any.
  std::vector<std::string> hover(const std::string& label);
  // One frame with the pointer and keys as they are.
  void frame();
  // A point on the field `label`, in display coordinates: where a person clicks to edit it.
  ImVec2 locate(const std::string& label);

 private:
  // Moves the pointer onto the item `label` of the host window, found by its identity;
  // throws std::invalid_argument when the window has no such item.
  void pointAt(const std::string& label);
  void click();
  void clickAway();
  void pressKey(int key);

  CorvanMod::Plugin::PluginSettingsWindow& settings_;
  ImGuiContext* context_;
  std::string title_;
  std::string captured_;
  bool capturing_ = false;
};
