// The classes a plug-in derives from, and the record by which the host finds its entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "corvanmod/wrappers.h"

// A plug-in module exports its entry points, its descriptor and the members of its plug-in base;
// everything else stays inside the module.
#if defined(CORVANMOD_PLUGIN_BUILD)
#if defined(_WIN32)
#define CORVANMOD_PLUGIN_API __declspec(dllexport)
#else
#define CORVANMOD_PLUGIN_API __attribute__((visibility("default")))
#endif
#else
#define CORVANMOD_PLUGIN_API
#endif

namespace CorvanMod::Plugin {

// The plug-in as the host drives it. The host fills both handles before it calls onLoad.
// There is deliberately no virtual destructor: the host never deletes through this class, the
// owning shared handle is made from the concrete class.
class CORVANMOD_PLUGIN_API CorvanModPlugin {
 public:
  std::shared_ptr<CVarManagerWrapper> console;
  std::shared_ptr<GameWrapper> game;

  CorvanModPlugin();
  CorvanModPlugin(const CorvanModPlugin& other);
  CorvanModPlugin(CorvanModPlugin&& other) noexcept;
  ~CorvanModPlugin();
  CorvanModPlugin& operator=(const CorvanModPlugin& other);
  CorvanModPlugin& operator=(CorvanModPlugin&& other) noexcept;

  virtual void onLoad();
  virtual void onUnload();
};

// The settings side of a plug-in, drawn by the host inside its own GUI.
class PluginSettingsWindow {
 public:
  virtual ~PluginSettingsWindow() = default;
  virtual void DrawSettings() = 0;
  virtual std::string SettingsName() = 0;
  // `context` designates the host's GUI context.
  virtual void AttachUiContext(uintptr_t context) = 0;
};

using CreateEntry = std::shared_ptr<CorvanModPlugin>* (*)();
using ReleaseEntry = void (*)();

// The record a module exports as `exports`; the host reads it by layout.
struct PluginDescriptor {
  uint64_t revision;
  const char* sourcePath;
  const char* typeName;
  const char* title;
  const char* versionText;
  uint64_t kind;
  CreateEntry createEntry;
  ReleaseEntry releaseEntry;
};

static_assert(sizeof(PluginDescriptor) == 64, "the descriptor is 64 bytes");
static_assert(offsetof(PluginDescriptor, revision) == 0);
static_assert(offsetof(PluginDescriptor, sourcePath) == 8);
static_assert(offsetof(PluginDescriptor, typeName) == 16);
static_assert(offsetof(PluginDescriptor, title) == 24);
static_assert(offsetof(PluginDescriptor, versionText) == 32);
static_assert(offsetof(PluginDescriptor, kind) == 40);
static_assert(offsetof(PluginDescriptor, createEntry) == 48);
static_assert(offsetof(PluginDescriptor, releaseEntry) == 56);

// The values a host of this interface accepts.
inline constexpr uint64_t kPluginRevision = 95;
inline constexpr uint64_t kPluginKind = 1;

}  // namespace CorvanMod::Plugin

// The members of CorvanModPlugin. Every binary that uses the class (the host and each plug-in
// module) defines CORVANMOD_PLUGIN_BASE_IMPLEMENTATION in exactly one of its source files before
// including this header; a plug-in module then exports them.
#if defined(CORVANMOD_PLUGIN_BASE_IMPLEMENTATION)
namespace CorvanMod::Plugin {
CorvanModPlugin::CorvanModPlugin() = default;
CorvanModPlugin::CorvanModPlugin(const CorvanModPlugin& other) = default;
CorvanModPlugin::CorvanModPlugin(CorvanModPlugin&& other) noexcept = default;
// Members go in reverse order of declaration: `game`, then `console`.
CorvanModPlugin::~CorvanModPlugin() = default;
CorvanModPlugin& CorvanModPlugin::operator=(const CorvanModPlugin& other) = default;
CorvanModPlugin& CorvanModPlugin::operator=(CorvanModPlugin&& other) noexcept = default;
void CorvanModPlugin::onLoad() {}
void CorvanModPlugin::onUnload() {}
}  // namespace CorvanMod::Plugin
#endif
