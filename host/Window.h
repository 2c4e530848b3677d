// corvanhost's window front end: the settings panel and the host log in a real window.
#pragma once

#include <filesystem>
#include <optional>

#include "HostRuntime.h"
#include "corvanmod/plugin.h"

struct WindowOptions {
  // Keep the window open until the user closes it.
  bool interactive = false;
  // Save the first fully drawn frame as a PNG.
  std::optional<std::filesystem::path> screenshot;
};

// Shows the panel in a window of its own GUI context. Throws std::runtime_error when no window
// can be opened or the screenshot cannot be written.
void runWindow(HostRuntime& host, CorvanMod::Plugin::PluginSettingsWindow& settings, const WindowOptions& options);
