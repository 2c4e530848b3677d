# Dear ImGui 1.86 as the `imgui` target: Debian's static library and headers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui=1.86)
add_library(imgui ALIAS PkgConfig::IMGUI)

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
