// Paths as UTF-8 text and back, whatever the platform's own encoding, for logs, messages and
// command lines. Shared by the plug-in, corvanhost and highwater-history.
#pragma once

#include <filesystem>
#include <string>

inline std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path that UTF-8 text names (what std::filesystem::u8path did before C++20 deprecated it).
inline std::filesystem::path pathFromText(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
