// Loading a plug-in module at run time: its descriptor checked, its instance taken and driven
// through load and unload, and the module released.
#define CORVANMOD_PLUGIN_BASE_IMPLEMENTATION
#include "ModuleLoader.h"

#include <cstring>
#include <utility>

#include "ModuleRuntime.h"
#include "corvanmod/boundary.h"

#if defined(_WIN32)
#include "SystemMessage.h"
#else
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;
using CorvanMod::Plugin::CorvanModPlugin;
using CorvanMod::Plugin::CreateEntry;
using CorvanMod::Plugin::PluginSettingsWindow;
using CorvanMod::Plugin::ReleaseEntry;

// Tests the file itself before the system loader sees it, so a missing path or a directory gets
// the same "no such file" message on each platform. The error_code overload keeps is_regular_file
// from throwing: a path it cannot query counts as missing too.
SharedLibrary::SharedLibrary(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    throw ModuleError("cannot load module " + pathText(path) + ": no such file");
  }
#if defined(_WIN32)
  handle_.reset(LoadLibraryW(path.c_str()));
  if (!handle_) throw ModuleError("cannot load module " + pathText(path) + ": " + systemMessage(GetLastError()));
#else
  // RTLD_NOW resolves the module's references here, so an unresolved one fails with a ModuleError
  // rather than at some later call. RTLD_LOCAL keeps its symbols out of the lookup for other
  // modules, which all export the same names, such as `exports`.
  handle_.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) throw ModuleError("cannot load module " + pathText(path) + ": " + dlerror());
#endif
}

// unique_ptr calls this only for a non-null handle, so a constructor that throws closes nothing.
void SharedLibrary::Closer::operator()(void* handle) const {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

// Null when the module has no such export. The address lies inside the module and is good only
// until close().
void* SharedLibrary::symbol(const char* name) const {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_.get()), name));
#else
  return dlsym(handle_.get(), name);
#endif
}

// ---------------------------------------------------------------------------------------------

DescriptorFields readDescriptor(const void* address) {
  // Eight fields of 8 bytes each, 64 in all, which takes pointers to be 64 bits wide. Only the
  // pointers are copied: the strings and entries they lead to stay in the module's memory, so the
  // result must not be used after the module is closed.
  const auto* bytes = static_cast<const unsigned char*>(address);
  DescriptorFields fields;
  std::memcpy(&fields.revision, bytes + 0, 8);
  std::memcpy(&fields.sourcePath, bytes + 8, 8);
  std::memcpy(&fields.typeName, bytes + 16, 8);
  std::memcpy(&fields.title, bytes + 24, 8);
  std::memcpy(&fields.versionText, bytes + 32, 8);
  std::memcpy(&fields.kind, bytes + 40, 8);
  std::memcpy(&fields.createEntry, bytes + 48, 8);
  std::memcpy(&fields.releaseEntry, bytes + 56, 8);
  return fields;
}

// The revision comes first, so a descriptor of another revision is reported as that and not by
// whichever later field happens to differ. Pointers are tested for null only, not followed.
std::string descriptorProblem(const DescriptorFields& fields) {
  if (fields.revision != CorvanMod::Plugin::kPluginRevision) {
    return "descriptor revision " + std::to_string(fields.revision) + ", this host takes revision " +
           std::to_string(CorvanMod::Plugin::kPluginRevision);
  }
  if (fields.kind != CorvanMod::Plugin::kPluginKind) {
    return "descriptor kind " + std::to_string(fields.kind) + ", this host takes kind " +
           std::to_string(CorvanMod::Plugin::kPluginKind);
  }
  if (fields.createEntry == nullptr) return "descriptor has no create entry";
  if (fields.releaseEntry == nullptr) return "descriptor has no release entry";
  if (fields.sourcePath == nullptr) return "descriptor has no source path";
  if (fields.typeName == nullptr) return "descriptor has no type name";
  if (fields.title == nullptr) return "descriptor has no title";
  if (fields.versionText == nullptr) return "descriptor has no version";
  return {};
}

CorvanMod::Plugin::DearImGuiLayout readDearImGuiLayout(const void* address) {
  CorvanMod::Plugin::DearImGuiLayout layout;
  std::memcpy(&layout, address, sizeof layout);
  return layout;
}

std::string dearImGuiProblem(const CorvanMod::Plugin::DearImGuiLayout& module,
                             const CorvanMod::Plugin::DearImGuiLayout& host) {
  using Layout = CorvanMod::Plugin::DearImGuiLayout;
  // Only fields with a row here are compared, so a field added to DearImGuiLayout needs a row as
  // well.
  const std::pair<uint64_t Layout::*, const char*> fields[] = {
      {&Layout::versionNumber, "IMGUI_VERSION_NUM"},
      {&Layout::io, "sizeof(ImGuiIO)"},
      {&Layout::style, "sizeof(ImGuiStyle)"},
      {&Layout::vec2, "sizeof(ImVec2)"},
      {&Layout::vec4, "sizeof(ImVec4)"},
      {&Layout::drawVert, "sizeof(ImDrawVert)"},
      {&Layout::drawIdx, "sizeof(ImDrawIdx)"},
      {&Layout::wchar, "sizeof(ImWchar)"},
      {&Layout::textureId, "sizeof(ImTextureID)"},
      {&Layout::context, "sizeof(ImGuiContext)"},
  };
  std::string differences;
  for (const auto& [field, name] : fields) {
    if (module.*field == host.*field) continue;
    if (!differences.empty()) differences += ", ";
    // The module's value comes first. With 4 in the module and 2 in the host, the entry reads
    // "sizeof(ImDrawIdx) 4 where corvanhost has 2".
    differences += std::string(name) + " " + std::to_string(module.*field) + " where corvanhost has " +
                   std::to_string(host.*field);
  }
  if (differences.empty()) return {};
  return "its Dear ImGui is not this corvanhost's (" + differences +
         "); a module must be built against the host's Dear ImGui version and configuration";
}

// ---------------------------------------------------------------------------------------------

namespace {

// A module built against the other C++ run time would crash in the first std::string it was
// handed, so it is refused before it is loaded.
SharedLibrary openPluginModule(const fs::path& modulePath) {
  std::error_code error;
  // A missing file skips the run time check and falls through to SharedLibrary, which reports it.
  if (fs::is_regular_file(modulePath, error)) {
    if (std::string mismatch = runtimeMismatch(modulePath); !mismatch.empty()) {
      throw ModuleError("module " + pathText(modulePath) + " refused: " + mismatch);
    }
  }
  return SharedLibrary(modulePath);
}

}  // namespace

// A throw from this body does not run ~LoadedPlugin, only the members' destructors, and library_
// then closes the module. That is enough until the create entry has been called; after that, the
// release entry must be called before throwing.
LoadedPlugin::LoadedPlugin(HostRuntime& host, const fs::path& modulePath, PluginId id)
    : host_(host), id_(id), library_(openPluginModule(modulePath)) {
  const void* exported = library_.symbol("exports");
  if (exported == nullptr) throw ModuleError("module " + pathText(modulePath) + " exports no descriptor \"exports\"");
  descriptor_ = readDescriptor(exported);
  if (std::string problem = descriptorProblem(descriptor_); !problem.empty()) {
    throw ModuleError("module " + pathText(modulePath) + " refused: " + problem);
  }
  // A settings panel works on the host's own Dear ImGui context: a library of another version or
  // configuration would misread it. Nothing of the module has run yet.
  const void* layout = library_.symbol("dearImGuiLayout");
  // A missing layout is let through for now: whether the plug-in has a settings panel is known
  // only once it has been created.
  if (layout != nullptr) {
    const std::string problem =
        dearImGuiProblem(readDearImGuiLayout(layout), CorvanMod::Plugin::dearImGuiLayoutOfThisBuild());
    if (!problem.empty()) throw ModuleError("module " + pathText(modulePath) + " refused: " + problem);
  }
  const auto release = reinterpret_cast<ReleaseEntry>(descriptor_.releaseEntry);
  std::shared_ptr<CorvanModPlugin>* handle = reinterpret_cast<CreateEntry>(descriptor_.createEntry)();
  // The release entry is called even when nothing was created, so a module's release must cope
  // with that. The message afterwards tests the handle's address without reading through it.
  if (handle == nullptr || *handle == nullptr) {
    release();
    throw ModuleError("module " + pathText(modulePath) + " refused: its create entry returned " +
                      (handle == nullptr ? "no handle" : "an empty handle"));
  }
  // The copy makes the host a second owner beside the module, whose own share goes with the
  // release entry.
  share_ = *handle;
  settings_ = dynamic_cast<PluginSettingsWindow*>(share_.get());
  if (settings_ != nullptr && layout == nullptr) {
    refuseCreated(modulePath,
                  "it has a settings panel but exports no \"dearImGuiLayout\", so its Dear ImGui cannot be checked "
                  "against this corvanhost's");
  }
  // Both handles are set before onLoad, which may already use them to register variables or hooks.
  share_->console = host_.makeConsole();
  share_->game = host_.makeGame(id_);
  try {
    share_->onLoad();
  } catch (const std::exception& error) {
    refuseCreated(modulePath, std::string("onLoad failed: ") + error.what());
  } catch (...) {
    refuseCreated(modulePath, "onLoad failed");
  }
}

// Undoes a creation in the order ~LoadedPlugin uses, but without onUnload. The module is still
// open when this throws; library_ closes it as the exception leaves the constructor.
void LoadedPlugin::refuseCreated(const fs::path& modulePath, const std::string& problem) {
  // Whatever the plug-in set up before it was refused must not outlive it.
  host_.dropHooks(id_);
  settings_ = nullptr;
  share_.reset();
  reinterpret_cast<ReleaseEntry>(descriptor_.releaseEntry)();
  throw ModuleError("module " + pathText(modulePath) + " refused: " + problem);
}

LoadedPlugin::~LoadedPlugin() {
  // Runs first, while the plug-in still has its hooks and host handles.
  share_->onUnload();
  // No event may reach the plug-in once its instance can be gone.
  host_.dropHooks(id_);
  settings_ = nullptr;
  share_.reset();
  reinterpret_cast<ReleaseEntry>(descriptor_.releaseEntry)();
  // Comes last because the plug-in's destructor and the release entry are code inside the module.
  // share_ is already empty, so its own destructor, which runs after this body, touches nothing in
  // the unloaded module.
  library_.close();
}
