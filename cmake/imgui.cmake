# Dear ImGui 1.86 as the `imgui` target. On Linux: Debian's static library and headers. On
# Windows: compiled here from the sources of Debian's imgui source package (the same version),
# which scripts/test fetches, or from any checkout of 1.86 named by IMGUI_SOURCE_DIR.
if(WIN32)
  set(IMGUI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/third_party/imgui"
      CACHE PATH "Dear ImGui 1.86 sources")
  if(NOT EXISTS "${IMGUI_SOURCE_DIR}/imgui.cpp")
    message(FATAL_ERROR "No Dear ImGui sources in ${IMGUI_SOURCE_DIR}: run scripts/test, which fetches "
                        "Debian's imgui source package, or set IMGUI_SOURCE_DIR to a checkout of 1.86.")
  endif()
  add_library(imgui STATIC ${IMGUI_SOURCE_DIR}/imgui.cpp ${IMGUI_SOURCE_DIR}/imgui_draw.cpp
                           ${IMGUI_SOURCE_DIR}/imgui_tables.cpp ${IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
  target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_SOURCE_DIR})
  # Third-party code: built as it comes, without our warnings.
  if(NOT MSVC)
    target_compile_options(imgui PRIVATE -w)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui=1.86)
  add_library(imgui ALIAS PkgConfig::IMGUI)
endif()

# The GLFW and OpenGL 3 backends for corvanhost's window, from the sources Debian ships with
# the library's examples.
function(add_imgui_window_backends)
  pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
  find_package(OpenGL REQUIRED)
  set(backends /usr/share/doc/libimgui-dev/examples/backends)
  add_library(imgui_window STATIC ${backends}/imgui_impl_glfw.cpp ${backends}/imgui_impl_opengl3.cpp)
  target_include_directories(imgui_window PUBLIC ${IMGUI_INCLUDEDIR}/backends)
  target_link_libraries(imgui_window PUBLIC imgui PkgConfig::GLFW OpenGL::GL ${CMAKE_DL_LIBS})
  # The backend's OpenGL loader fills its function table through a union whose array is one slot
  # shorter than the table: in bounds of the union, yet an index fault to the bounds checker.
  # That is third-party code we do not change, so the checker leaves it out.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
    target_compile_options(imgui_window PRIVATE -fno-sanitize=bounds)
  endif()
endfunction()
