# Dear ImGui 1.86 as the `imgui` target: Debian's static library and headers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui=1.86)
add_library(imgui ALIAS PkgConfig::IMGUI)
