# Release packages, made by CPack (scripts/package): a zip for Windows players with the module,
# highwater-history and a README, and a Linux tarball that also holds corvanhost to run it. Each
# also holds HighWater's licence and the notices of the third-party code inside its files.
install(TARGETS HighWater LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS highwater-history RUNTIME DESTINATION .)
if(NOT WIN32)
  install(TARGETS corvanhost RUNTIME DESTINATION .)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)

# The text files of the package, written with CR LF line ends as the README is: `text` to `name`.
function(write_package_text name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/${name} "${text}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${name} DESTINATION .)
endfunction()

file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
write_package_text(LICENSE.txt "${licence}")

# The third-party notices: for each piece of code the package's files hold, its name and licence,
# the files it is in, and its licence text, taken from the sources the build uses (a Debian
# package's copyright file, or the licence file of the sources a build compiles).
set(notice_list "")
set(notice_texts "")
# ARGN: the licence files to try, in order; the first that exists is the piece's licence text.
function(add_notice title in_files)
  foreach(candidate ${ARGN})
    if(EXISTS ${candidate})
      set(licence_file ${candidate})
      break()
    endif()
  endforeach()
  if(NOT licence_file)
    message(FATAL_ERROR "No licence text for ${title} in the package's notices; looked for: ${ARGN}")
  endif()
  file(READ ${licence_file} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
  set(rule "========================================================================")
  set(notice_list "${notice_list}- ${title}, in ${in_files}\n" PARENT_SCOPE)
  set(notice_texts "${notice_texts}\n${rule}\n${title}\n${rule}\n\n${text}" PARENT_SCOPE)
endfunction()

if(WIN32)
  set(module_file HighWater.dll)
  set(history_file highwater-history.exe)
else()
  set(module_file HighWater.so)
  set(history_file highwater-history)
endif()
if(WIN32)
  add_notice("Dear ImGui 1.86 (MIT; its stb parts public domain or MIT)" ${module_file}
             ${IMGUI_SOURCE_DIR}/debian/copyright ${IMGUI_SOURCE_DIR}/LICENSE.txt)
  add_notice("CLI11 (BSD-3-Clause)" ${history_file} ${CLI11_HEADERS}/../LICENSE
             /usr/share/doc/libcli11-dev/copyright)
else()
  # corvanhost's window adds Dear ImGui's GLFW and OpenGL 3 backends, under the same licence.
  add_notice("Dear ImGui 1.86 (MIT; its stb parts public domain or MIT)" "${module_file} and corvanhost"
             /usr/share/doc/libimgui-dev/copyright ${IMGUI_SOURCE_DIR}/debian/copyright ${IMGUI_SOURCE_DIR}/LICENSE.txt)
  add_notice("CLI11 (BSD-3-Clause)" "${history_file} and corvanhost" /usr/share/doc/libcli11-dev/copyright
             ${CLI11_HEADERS}/../LICENSE)
endif()
if(HIGHWATER_MSVC_ABI)
  file(STRINGS ${PROJECT_SOURCE_DIR}/msvc-abi/library.pin stl_tag REGEX "^MSVC_STL_TAG=")
  string(REPLACE "MSVC_STL_TAG=" "" stl_tag "${stl_tag}")
  add_notice("Microsoft's C++ Standard Library, release ${stl_tag} (Apache-2.0 WITH LLVM-exception)"
             "${module_file} and ${history_file}" ${MSVC_STL_DIR}/LICENSE.txt)
  file(READ ${MSVC_STL_DIR}/NOTICE.txt stl_notice)
  set(notice_texts "${notice_texts}\n${stl_notice}")
elseif(MINGW)
  # Both files are linked statically: the GCC run-time libraries and MinGW-w64's, winpthreads
  # among them.
  add_notice("The GCC run-time libraries: libstdc++ and libgcc (GPL-3.0-or-later WITH GCC-exception-3.1)"
             "${module_file} and ${history_file}" /usr/share/doc/gcc-mingw-w64-base/copyright)
  add_notice("The MinGW-w64 run time and winpthreads (ZPL-2.1, MIT and others, below)"
             "${module_file} and ${history_file}" /usr/share/doc/mingw-w64-x86-64-dev/copyright)
endif()
# (The Visual Studio build, with Microsoft's own run time, is not packaged.)

set(notices "HighWater ${PROJECT_VERSION}: third-party notices\n\n")
string(APPEND notices "HighWater's own code is under the MIT licence (LICENSE.txt). The files of this package also\n"
                      "hold code of the projects below, each under its own licence, whose full text follows.\n\n"
                      "${notice_list}")
if(NOT WIN32)
  string(APPEND notices "\nThe module and the programs also use these libraries of the system, which this package does\n"
                        "not hold; each one's licence is in /usr/share/doc/PACKAGE/copyright: GLFW 3 (libglfw3,\n"
                        "zlib), stb (libstb0, public domain or MIT), OpenGL (libopengl0, MIT), the GNU C++\n"
                        "library (libstdc++6, GPL-3.0-or-later WITH GCC-exception-3.1).\n")
endif()
write_package_text(THIRD-PARTY-NOTICES.txt "${notices}${notice_texts}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux)
endif()
set(CPACK_PACKAGE_NAME HighWater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME HighWater-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
