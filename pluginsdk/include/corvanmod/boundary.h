// What crosses the boundary between a host and a plug-in module, held to one layout. The host reads
// the descriptor by layout and hands the rank by value, in every build. In a build for Microsoft's
// x64 ABI (Visual C++, or clang-cl with Microsoft's C++ library) the standard library's types cross
// too, inside the classes of the interface: a host made with Visual C++ and the module players get
// must agree on each size and alignment below, which are the values of that ABI. The library's
// members are private, so their offsets are held by the sizes and by the library's one release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "corvanmod/plugin.h"

namespace CorvanMod::Plugin {

static_assert(sizeof(PluginDescriptor) == 64, "the descriptor is 64 bytes");
static_assert(alignof(PluginDescriptor) == 8);
static_assert(offsetof(PluginDescriptor, revision) == 0);
static_assert(offsetof(PluginDescriptor, sourcePath) == 8);
static_assert(offsetof(PluginDescriptor, typeName) == 16);
static_assert(offsetof(PluginDescriptor, title) == 24);
static_assert(offsetof(PluginDescriptor, versionText) == 32);
static_assert(offsetof(PluginDescriptor, kind) == 40);
static_assert(offsetof(PluginDescriptor, createEntry) == 48);
static_assert(offsetof(PluginDescriptor, releaseEntry) == 56);

static_assert(sizeof(SkillRank) == 12 && alignof(SkillRank) == 4);
static_assert(offsetof(SkillRank, tier) == 0);
static_assert(offsetof(SkillRank, division) == 4);
static_assert(offsetof(SkillRank, matchCount) == 8);
static_assert(sizeof(UniqueIDWrapper) == 8 && alignof(UniqueIDWrapper) == 8);

#if defined(_MSC_VER) && defined(_WIN64)
static_assert(sizeof(std::string) == 32 && alignof(std::string) == 8);
static_assert(sizeof(std::function<void(std::string)>) == 64 && alignof(std::function<void(std::string)>) == 8);
static_assert(sizeof(std::shared_ptr<CorvanModPlugin>) == 16 && alignof(std::shared_ptr<CorvanModPlugin>) == 8);
static_assert(sizeof(std::filesystem::path) == 32 && alignof(std::filesystem::path) == 8);
static_assert(sizeof(std::exception) == 24 && alignof(std::exception) == 8);
static_assert(sizeof(std::type_info) == 24 && alignof(std::type_info) == 8);
// The plug-in's base: its table of virtual functions, then `console` and `game`.
static_assert(sizeof(CorvanModPlugin) == 40 && alignof(CorvanModPlugin) == 8);
#endif

}  // namespace CorvanMod::Plugin
