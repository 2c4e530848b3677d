# Cross build for 64-bit Windows in the ABI of Microsoft's compiler: Debian's clang-16 in cl mode,
# Microsoft's open-source C++ library, Wine's MSVC-compatible C headers and, at run time, Wine's
# (or Windows') vcruntime140, msvcp140 and ucrtbase. What the static run time would add is built
# from msvc-abi/. The test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LLVM_BIN /usr/lib/llvm-16/bin)
set(MSVC_ABI_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_C_COMPILER ${MSVC_ABI_DIR}/clang-cl)
set(CMAKE_CXX_COMPILER ${MSVC_ABI_DIR}/clang-cl)
set(CMAKE_LINKER ${LLVM_BIN}/lld-link)
set(CMAKE_AR ${LLVM_BIN}/llvm-lib)
set(CMAKE_RC_COMPILER ${LLVM_BIN}/llvm-rc)
set(CMAKE_MT ${LLVM_BIN}/llvm-mt)

# Microsoft's C++ library, release vs-2022-17.9, unpacked here by scripts/test.
set(MSVC_STL_DIR ${CMAKE_CURRENT_LIST_DIR}/../build/third_party/msvc-stl CACHE PATH "Microsoft's C++ library (stl/inc, stl/src)")
if(NOT EXISTS ${MSVC_STL_DIR}/stl/inc/yvals_core.h)
  message(FATAL_ERROR "No Microsoft C++ library in ${MSVC_STL_DIR}: run scripts/test msvc-abi, which unpacks it.")
endif()
set(WINE_INCLUDE_DIR /usr/include/wine/wine)

# Our wrappers come first and reach Wine's headers through #include_next.
set(msvc_abi_flags "--target=x86_64-pc-windows-msvc -fms-compatibility-version=19.39 /X \
/imsvc ${MSVC_ABI_DIR}/include /imsvc ${MSVC_STL_DIR}/stl/inc /imsvc ${WINE_INCLUDE_DIR}/msvcrt \
/imsvc ${WINE_INCLUDE_DIR}/windows /DWINE_UNICODE_NATIVE /D_USE_STD_VECTOR_ALGORITHMS=0 /EHsc")
set(CMAKE_C_FLAGS_INIT "${msvc_abi_flags}")
set(CMAKE_CXX_FLAGS_INIT "${msvc_abi_flags}")
set(CMAKE_RC_FLAGS_INIT "/I ${WINE_INCLUDE_DIR}/windows")
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)

# Only the libraries named here, in this order: the start-up code and the library's static part
# (built by msvc-abi/) before the import libraries, so that their atexit is the module's own.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries every C target links")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries every C++ target links")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/nodefaultlib /manifest:no")
endforeach()
# Compiler checks only compile: nothing to link against exists before msvc-abi/ is built.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(HIGHWATER_MSVC_ABI ON)

find_program(WINE_PROGRAM NAMES wine wine64)
if(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
