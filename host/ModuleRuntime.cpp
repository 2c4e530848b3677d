// Which C++ run time a Windows module was built against, read from its PE import table.
#include "ModuleRuntime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// Little-endian fields of the image at `offset`; zero past its end, so that a truncated or
// hostile image reads as one without imports instead of reading out of bounds.
template <typename T>
T field(std::string_view image, std::size_t offset) {
  T value{};
  if (offset <= image.size() && image.size() - offset >= sizeof value)
    std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

struct Section {
  uint32_t address;
  uint32_t size;
  uint32_t fileOffset;
};

// The file offset of a relative virtual address, or 0 when no section holds it.
std::size_t fileOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& section : sections) {
    if (rva >= section.address && rva - section.address < section.size)
      return std::size_t{section.fileOffset} + (rva - section.address);
  }
  return 0;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

std::vector<std::string> importedDllNames(std::string_view image) {
  if (field<uint16_t>(image, 0) != 0x5A4D) return {};  // "MZ"
  const std::size_t pe = field<uint32_t>(image, 0x3C);
  if (field<uint32_t>(image, pe) != 0x00004550) return {};  // "PE\0\0"
  const uint16_t sectionCount = field<uint16_t>(image, pe + 6);
  const uint16_t optionalSize = field<uint16_t>(image, pe + 20);
  const std::size_t optional = pe + 24;
  // The data directories follow the optional header's fixed part, which PE32+ makes longer.
  const uint16_t magic = field<uint16_t>(image, optional);
  const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
  const uint32_t importRva = field<uint32_t>(image, directories + 8);
  if (importRva == 0) return {};

  std::vector<Section> sections;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const std::size_t header = optional + optionalSize + 40u * i;
    const uint32_t virtualSize = field<uint32_t>(image, header + 8);
    const uint32_t rawSize = field<uint32_t>(image, header + 16);
    sections.push_back(
        {field<uint32_t>(image, header + 12), std::max(virtualSize, rawSize), field<uint32_t>(image, header + 20)});
  }

  std::vector<std::string> names;
  std::size_t descriptor = fileOffset(sections, importRva);
  // Each import descriptor is 20 bytes; the list ends with one whose name is 0.
  for (; descriptor != 0 && names.size() < 4096; descriptor += 20) {
    const uint32_t nameRva = field<uint32_t>(image, descriptor + 12);
    if (nameRva == 0) break;
    const std::size_t name = fileOffset(sections, nameRva);
    if (name == 0 || name >= image.size()) break;
    const std::size_t end = image.find('\0', name);
    names.push_back(lowerCase(
        std::string(image.substr(name, end == std::string_view::npos ? std::string_view::npos : end - name))));
  }
  return names;
}

CxxRuntime runtimeOfImports(const std::vector<std::string>& dllNames) {
  bool msvcrt = false;
  for (const std::string& name : dllNames) {
    // No module built by Microsoft's toolchain since 2015 imports msvcrt.dll; MinGW's all do.
    if (name.starts_with("vcruntime") || name.starts_with("msvcp1") || name == "ucrtbase.dll" ||
        name.starts_with("api-ms-win-crt-")) {
      return CxxRuntime::microsoft;
    }
    if (name.starts_with("libstdc++") || name == "msvcrt.dll") msvcrt = true;
  }
  return msvcrt ? CxxRuntime::mingw : CxxRuntime::unknown;
}

std::string_view runtimeName(CxxRuntime runtime) {
  switch (runtime) {
    case CxxRuntime::microsoft:
      return "Microsoft's C++ run time (vcruntime140.dll, msvcp140.dll)";
    case CxxRuntime::mingw:
      return "MinGW's C++ run time (libstdc++ over msvcrt.dll)";
    case CxxRuntime::unknown:
      break;
  }
  return "an unknown C++ run time";
}

CxxRuntime hostRuntime() {
#if defined(_MSC_VER)
  return CxxRuntime::microsoft;
#elif defined(__MINGW32__)
  return CxxRuntime::mingw;
#else
  return CxxRuntime::unknown;
#endif
}

#if defined(_WIN32)
namespace {

// A file mapped read only: the import table is read from the pages that hold it, not from a copy
// of a module that, with its debug information, is megabytes, and that a host checks at every load.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || size.QuadPart == 0) return;
    // An empty file cannot be mapped: it reads as no image.
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping_ == nullptr) return;
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
    if (view_ != nullptr) size_ = static_cast<std::size_t>(size.QuadPart);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  // The whole file; empty when it could not be opened or mapped.
  std::string_view bytes() const { return {static_cast<const char*>(view_), size_}; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  const void* view_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

std::string runtimeMismatch(const std::filesystem::path& path) {
  if (hostRuntime() == CxxRuntime::unknown) return {};
  const MappedFile image(path);
  const CxxRuntime module = runtimeOfImports(importedDllNames(image.bytes()));
  if (module == CxxRuntime::unknown || module == hostRuntime()) return {};
  return "built against " + std::string(runtimeName(module)) + ", but this corvanhost was built against " +
         std::string(runtimeName(hostRuntime())) + "; a module and its host must use the same C++ run time";
}
#else
// A host outside Windows loads no Windows image.
std::string runtimeMismatch(const std::filesystem::path&) { return {}; }
#endif
