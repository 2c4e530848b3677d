# Shared by scripts/run and scripts/test: installs the Debian packages a step needs.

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

# What the Linux build needs: compilers, CMake, Dear ImGui and the window toolkit.
LINUX_BUILD_PACKAGES=(cmake g++ make pkg-config libimgui-dev libstb-dev libglfw3-dev libgl-dev)
# What the tests need besides: GoogleTest and a virtual display for the window tests.
LINUX_TEST_PACKAGES=(googletest libgtest-dev xvfb xauth libgl1-mesa-dri)

JOBS=$(nproc 2>/dev/null || echo 2)
