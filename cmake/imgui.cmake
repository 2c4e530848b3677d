# Dear ImGui 1.86 as the `imgui` target: compiled here from the sources named by
# IMGUI_SOURCE_DIR (any checkout of 1.86, or Debian's imgui source package, which scripts/test
# fetches for the Windows build); without it, on Linux, Debian's static library and headers.
if(WIN32)
  set(IMGUI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/third_party/imgui" CACHE PATH "Dear ImGui 1.86 sources")
else()
  set(IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui 1.86 sources; empty for Debian's libimgui-dev")
endif()

if(IMGUI_SOURCE_DIR)
  if(NOT EXISTS "${IMGUI_SOURCE_DIR}/imgui.cpp")
    message(FATAL_ERROR "No Dear ImGui sources in ${IMGUI_SOURCE_DIR}: run scripts/test, which fetches "
                        "Debian's imgui source package, or set IMGUI_SOURCE_DIR to a checkout of 1.86.")
  endif()
  add_library(imgui STATIC ${IMGUI_SOURCE_DIR}/imgui.cpp ${IMGUI_SOURCE_DIR}/imgui_draw.cpp
                           ${IMGUI_SOURCE_DIR}/imgui_tables.cpp ${IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
  target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_SOURCE_DIR})
  # Third-party code: built as it comes, without our warnings.
  set_target_properties(imgui PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  if(NOT MSVC)
    target_compile_options(imgui PRIVATE -w)
  endif()
  set(IMGUI_BACKENDS_DIR ${IMGUI_SOURCE_DIR}/backends)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui=1.86)
  add_library(imgui ALIAS PkgConfig::IMGUI)
  # Debian ships the backends' sources with the library's examples, their headers with its own.
  set(IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
  set(IMGUI_BACKENDS_INCLUDE_DIR ${IMGUI_INCLUDEDIR}/backends)
endif()

# The GLFW and OpenGL 3 backends for corvanhost's window.
function(add_imgui_window_backends)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
  find_package(OpenGL REQUIRED)
  add_library(imgui_window STATIC ${IMGUI_BACKENDS_DIR}/imgui_impl_glfw.cpp ${IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.cpp)
  if(IMGUI_BACKENDS_INCLUDE_DIR)
    target_include_directories(imgui_window SYSTEM PUBLIC ${IMGUI_BACKENDS_INCLUDE_DIR})
  else()
    target_include_directories(imgui_window SYSTEM PUBLIC ${IMGUI_BACKENDS_DIR})
  endif()
  target_link_libraries(imgui_window PUBLIC imgui PkgConfig::GLFW OpenGL::GL ${CMAKE_DL_LIBS})
  set_target_properties(imgui_window PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  # The backend's OpenGL loader fills its function table through a union whose array is one slot
  # shorter than the table: in bounds of the union, yet an index fault to the bounds checker.
  # That is third-party code we do not change, so the checker leaves it out.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
    target_compile_options(imgui_window PRIVATE -fno-sanitize=bounds)
  endif()
endfunction()
