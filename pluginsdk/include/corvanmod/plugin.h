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

// The plug-in as the host drives it.
//
// Lifetime, all on the host's thread, one call at a time:
//   1. The host opens the module, reads `exports` and calls its `createEntry`.
//   2. It fills `console` and `game` with handles of its own, then calls `onLoad` once.
//   3. It delivers hooked events and, for a plug-in that is also a PluginSettingsWindow, calls
//      the settings operations from its GUI.
//   4. At the end it calls `onUnload`, drops every hook the plug-in registered, releases its own
//      share of the plug-in, calls `releaseEntry` and closes the module.
//
// There is deliberately no virtual destructor: the host never deletes through this class; the
// module makes the owning shared handle from its concrete class, so the last share destroys the
// plug-in as what it is.
class CORVANMOD_PLUGIN_API CorvanModPlugin {
 public:
  // The host's variable manager and game. Empty when the plug-in is made; filled by the host
  // before `onLoad`, and valid until the plug-in is released. The plug-in may keep copies.
  std::shared_ptr<CVarManagerWrapper> console;
  std::shared_ptr<GameWrapper> game;

  // Both handles empty.
  CorvanModPlugin();
  // Copies share the source's handles; moves take them over and leave the source's empty.
  CorvanModPlugin(const CorvanModPlugin& other);
  CorvanModPlugin(CorvanModPlugin&& other) noexcept;
  // Releases `game`, then `console`.
  ~CorvanModPlugin();
  // Assignments release the handles the target held before.
  CorvanModPlugin& operator=(const CorvanModPlugin& other);
  CorvanModPlugin& operator=(CorvanModPlugin&& other) noexcept;

  // Called once, after both handles are filled: register variables, hook events, restore state.
  // A plug-in that throws from here is refused: the host drops the hooks it registered so far,
  // releases it and closes the module. Does nothing in this class.
  virtual void onLoad();
  // Called once, before the host drops the plug-in's hooks and releases it; the handles are still
  // valid. The last chance to store what must outlive the session. Does nothing in this class.
  virtual void onUnload();
};

// The settings side of a plug-in, drawn by the host inside its own GUI. The host finds it on the
// plug-in object it was given and calls it only between `onLoad` and `onUnload`.
class PluginSettingsWindow {
 public:
  // Destroys the whole plug-in object; the host never calls it directly.
  virtual ~PluginSettingsWindow() = default;
  // Called whenever the host draws the settings, inside a window the host has begun on the
  // attached context. Draws widgets and applies edits; keeps nothing from one call to the next
  // that the GUI library does not keep.
  virtual void DrawSettings() = 0;
  // The name under which the host lists the settings.
  virtual std::string SettingsName() = 0;
  // Hands over the host's GUI context, before the first DrawSettings and whenever the host
  // changes it. `context` designates the host's Dear ImGui context, which stays the host's: the
  // plug-in makes it current and never destroys it.
  virtual void AttachUiContext(uintptr_t context) = 0;
};

// `createEntry`: makes the plug-in when the module holds none, and returns the address of the
// module's own shared handle of it. The handle, and the plug-in while the module holds it, stay
// the module's; the host copies the handle to hold a share of its own. A host refuses a module
// whose create entry returns no address or an empty handle.
using CreateEntry = std::shared_ptr<CorvanModPlugin>* (*)();
// `releaseEntry`: the module gives up its share; the plug-in goes when the last share does.
// Harmless when the module holds none.
using ReleaseEntry = void (*)();

// The record a module exports, undecorated, as `exports`. The host reads it by layout (64 bytes,
// little-endian, 64-bit addresses into the module) and refuses a module whose revision or kind
// differs from its own or whose fields are missing.
struct PluginDescriptor {
  uint64_t revision;          // kPluginRevision, at the start of its 8 bytes
  const char* sourcePath;     // the source file that defines the descriptor, as the build saw it
  const char* typeName;       // the plug-in's class name
  const char* title;          // one line saying what the plug-in does
  const char* versionText;    // the plug-in's version, e.g. "1.2.0.7"
  uint64_t kind;              // kPluginKind, at the start of its 8 bytes
  CreateEntry createEntry;    // see above
  ReleaseEntry releaseEntry;  // see above
};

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
