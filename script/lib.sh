# Shared by the scripts: the project root and installing what a step needs.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the native build and its tests need.
NATIVE_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev)

# Installs the Debian packages given that are missing. As root it runs
# apt-get; otherwise it prints the exact command and fails.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}" >&2
    if [ -z "${R326_APT_UPDATED:-}" ]; then
      apt-get update
      export R326_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# Configures and builds one CMake preset.
build_preset() {
  cmake --preset "$1" -S "$ROOT" >/dev/null
  cmake --build --preset "$1"
}
