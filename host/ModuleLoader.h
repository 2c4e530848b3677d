// Loading a plug-in module at run time and driving its lifetime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "HostRuntime.h"
#include "corvanmod/imgui_layout.h"
#include "corvanmod/plugin.h"

// A module that cannot be loaded, or whose descriptor the host refuses.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open shared library; closed when destroyed.
class SharedLibrary {
 public:
  explicit SharedLibrary(const std::filesystem::path& path);

  void* symbol(const char* name) const;
  void close() { handle_.reset(); }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Closer> handle_;
};

// The descriptor's fields, read from the module's memory by offset rather than through the
// compiler's idea of the struct, so a module built differently is still read correctly.
struct DescriptorFields {
  uint64_t revision = 0;
  const char* sourcePath = nullptr;
  const char* typeName = nullptr;
  const char* title = nullptr;
  const char* versionText = nullptr;
  uint64_t kind = 0;
  void* createEntry = nullptr;
  void* releaseEntry = nullptr;
};

DescriptorFields readDescriptor(const void* address);
// What is wrong with a descriptor, or empty when the host accepts it.
std::string descriptorProblem(const DescriptorFields& fields);

// The record a module exports as `dearImGuiLayout`.
CorvanMod::Plugin::DearImGuiLayout readDearImGuiLayout(const void* address);
// How the module's Dear ImGui differs from the host's, each difference named, or empty when they
// are alike.
std::string dearImGuiProblem(const CorvanMod::Plugin::DearImGuiLayout& module,
                             const CorvanMod::Plugin::DearImGuiLayout& host);

// A plug-in loaded from its module, from `load` to `unload`.
class LoadedPlugin {
 public:
  // Opens the module, checks its descriptor and its Dear ImGui, creates the plug-in, hands it its
  // host handles and calls onLoad. Throws ModuleError naming the module and what is wrong: a
  // module built against another C++ run time (refused before it is loaded), a module it cannot
  // open, a descriptor it refuses, a Dear ImGui other than the host's, a create entry that gives
  // no plug-in, a plug-in with settings from a module that exports no `dearImGuiLayout` (refused
  // before onLoad), an onLoad that throws (whose hooks are dropped again).
  LoadedPlugin(HostRuntime& host, const std::filesystem::path& modulePath, PluginId id);
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  // Unloads: onUnload, the plug-in's hooks dropped, the host's share released, releaseEntry,
  // the module closed.
  ~LoadedPlugin();

  CorvanMod::Plugin::CorvanModPlugin& plugin() { return *share_; }
  // The settings side, or nullptr for a plug-in without one.
  CorvanMod::Plugin::PluginSettingsWindow* settings() { return settings_; }
  const DescriptorFields& descriptor() const { return descriptor_; }

 private:
  [[noreturn]] void refuseCreated(const std::filesystem::path& modulePath, const std::string& problem);

  HostRuntime& host_;
  PluginId id_;
  SharedLibrary library_;
  DescriptorFields descriptor_;
  std::shared_ptr<CorvanMod::Plugin::CorvanModPlugin> share_;
  CorvanMod::Plugin::PluginSettingsWindow* settings_ = nullptr;
};
