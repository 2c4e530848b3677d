# Shared by the scripts: installs the Debian and npm packages a step needs.

# require_packages PKG...: installs those not yet installed (as root through apt-get);
# otherwise prints the exact command to run and stops.
require_packages() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

# What the Linux build needs: compilers, CMake, the compiler cache, Dear ImGui, the window toolkit,
# stb (screenshots) and CLI11 (both programs' command lines).
LINUX_BUILD_PACKAGES=(cmake g++ make pkg-config ccache libimgui-dev libstb-dev libglfw3-dev libgl-dev libcli11-dev)
# What the tests need besides: GoogleTest; a virtual display, xdotool and Xlib to drive the
# window as a person does; strace to fail and kill the plug-in's file calls one by one; Chromium
# to look at the history report as a person does; Graphviz, and the font the docs' pictures
# name, to draw those pictures again.
LINUX_TEST_PACKAGES=(googletest libgtest-dev xvfb xauth libgl1-mesa-dri xdotool libx11-dev strace chromium graphviz fonts-liberation2)

JOBS=$(nproc 2>/dev/null || echo 2)

# configure_preset PRESET: configures PRESET's build with every compiler, the MinGW and clang-cl
# ones included, going through one compiler cache outside the checkout (ccache, or for clang-cl
# msvc-abi/ccache-cl), so that a fresh clone on this machine compiles only what changed. Paths
# are relative to the checkout, and the checkout's own folder is left out of what is compared,
# so that a clone in another folder finds what an earlier one compiled (the debug information of
# a test build then names the earlier folder). Run from the top of the checkout.
configure_preset() {
  local preset=$1 launcher=ccache
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/highwater-ccache}
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  # clang-cl's command lines, as CMake writes them, need their source file shown to ccache.
  [ "$preset" = msvc-abi ] && launcher=$PWD/msvc-abi/ccache-cl
  cmake --preset "$preset" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
}

# What the Windows cross build needs: the MinGW-w64 compilers (posix threads), GoogleTest's
# sources and the Debian tools that fetch a source package. Its tests run under Wine besides.
MINGW_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
                        dpkg-dev)
MINGW_PACKAGES=("${MINGW_BUILD_PACKAGES[@]}" wine wine64 eatmydata)

# What the build for Microsoft's ABI needs: clang-16 with LLVM's linker and tools, Wine's
# MSVC-compatible headers and DLLs (from which the import libraries are made, by a Python script),
# GoogleTest's and Dear ImGui's sources. Its tests run under Wine besides, and hold its imports to
# mingw-w64's lists of Microsoft's exports.
MSVC_ABI_PACKAGES=(clang-16 lld-16 llvm-16 libwine-dev python3 googletest dpkg-dev wine wine64 mingw-w64-x86-64-dev eatmydata)

# Microsoft's C++ library for that build: the release pinned in msvc-abi/library.pin, from the
# workplace's third-party folder (shared/third_party beside or above the checkout, or beside or
# above the repository a clone was made from) or else from its public repository.
source "$(dirname "${BASH_SOURCE[0]}")/../msvc-abi/library.pin"

# fetch_msvc_stl DIR: unpacks Microsoft's C++ library (stl/inc, stl/src and its licence) into DIR.
fetch_msvc_stl() {
  local dest=$1
  [ -f "$dest/stl/inc/yvals_core.h" ] && return 0
  local archive="" folder start origin
  origin=$(git remote get-url origin 2>/dev/null || true)
  for start in "$(pwd)" "$origin"; do
    [ -d "$start" ] || continue
    folder=$(cd "$start" && pwd)
    while [ -z "$archive" ] && [ "$folder" != / ]; do
      folder=$(dirname "$folder")
      [ -f "$folder/shared/third_party/msvc-stl-$MSVC_STL_TAG.tar.gz" ] &&
        archive="$folder/shared/third_party/msvc-stl-$MSVC_STL_TAG.tar.gz"
    done
  done
  rm -rf "$dest"
  mkdir -p "$dest"
  if [ -n "$archive" ]; then
    if ! echo "$MSVC_STL_SHA256  $archive" | sha256sum -c --quiet; then
      echo "$archive is not the pinned release $MSVC_STL_TAG (sha256 differs)" >&2
      exit 1
    fi
    tar xzf "$archive" -C "$dest" --strip-components=1
  else
    local work
    work=$(mktemp -d)
    if ! git clone --quiet --depth 1 --branch "$MSVC_STL_TAG" https://github.com/microsoft/STL "$work/STL"; then
      echo "No shared/third_party/msvc-stl-$MSVC_STL_TAG.tar.gz found, and its repository cannot be reached" >&2
      exit 1
    fi
    if [ "$(git -C "$work/STL" rev-parse HEAD)" != "$MSVC_STL_COMMIT" ]; then
      echo "Microsoft's C++ library at $MSVC_STL_TAG is not commit $MSVC_STL_COMMIT" >&2
      exit 1
    fi
    cp -r "$work/STL/stl" "$work/STL/LICENSE.txt" "$work/STL/NOTICE.txt" "$dest"/
    rm -rf "$work"
  fi
}

# fetch_imgui_source DIR: unpacks Debian's imgui source package, the same version as the
# installed libimgui-dev, into DIR. Adds a deb-src entry mirroring the machine's Debian entry
# when there is none.
fetch_imgui_source() {
  local dest=$1
  [ -f "$dest/imgui.cpp" ] && return 0
  local version
  version=$(dpkg-query -W -f='${source:Version}' libimgui-dev)
  if ! apt-get source --print-uris -qq "imgui=$version" >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Fetching Dear ImGui's sources needs a deb-src entry in /etc/apt/sources.list.d; as root run scripts/test once" >&2
      exit 1
    fi
    local list=/etc/apt/sources.list.d/debian.sources
    if [ -f "$list" ]; then
      sed 's/^Types: deb$/Types: deb-src/' "$list" >/etc/apt/sources.list.d/highwater-deb-src.sources
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/highwater-deb-src.list
    fi
    apt-get update -qq
  fi
  local work
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq "imgui=$version" >/dev/null 2>&1)
  mkdir -p "$(dirname "$dest")"
  rm -rf "$dest"
  mv "$work"/imgui-*/ "$dest"
  rm -rf "$work"
}

# npm_ci DIR: installs the npm packages that DIR's package-lock.json names, exactly, unless they
# are there already; Node.js and npm come from Debian's packages when missing.
npm_ci() {
  local dir=$1
  command -v node >/dev/null || require_packages nodejs
  command -v npm >/dev/null || require_packages npm
  [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ] && return 0
  npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error >/dev/null
}
