// Paths as UTF-8 text, whatever the platform's own encoding, for logs and messages. Shared by the
// plug-in, corvanhost and highwater-history.
#pragma once

#include <filesystem>
#include <string>

inline std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
