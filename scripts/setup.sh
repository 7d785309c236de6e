#!/usr/bin/env bash
# Sourced by run.sh and test.sh: installs the Debian packages that are missing, then
# configures and builds Sorvane in build/. A second run installs nothing and rebuilds only
# what changed.
set -euo pipefail

SORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SORVANE_BUILD="$SORVANE_ROOT/build"

sorvane_packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins libcups2-dev
  libgtest-dev libgmock-dev
  fontconfig fonts-dejavu-core
  poppler-utils
  qt6-svg-dev
  desktop-file-utils appstream man-db groff-base bash-completion
  dpkg-dev file lintian
)
# The print tests' own spooler: a CUPS daemon and its PDF queue, installed without what
# cups recommends (avahi, colord), services that the tests neither need nor start.
sorvane_spooler_packages=(cups printer-driver-cups-pdf)

# Prints the packages of the list that are not installed, one a line.
sorvane_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

sorvane_install_missing() {
  local missing spooler
  mapfile -t missing < <(sorvane_missing "${sorvane_packages[@]}")
  mapfile -t spooler < <(sorvane_missing "${sorvane_spooler_packages[@]}")
  [ ${#missing[@]} -eq 0 ] && [ ${#spooler[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]} ${spooler[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Packages missing (${missing[*]} ${spooler[*]}) and not root." >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
  fi
  if [ ${#spooler[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${spooler[@]}"
  fi
}

sorvane_build() {
  if [ ! -f "$SORVANE_BUILD/CMakeCache.txt" ]; then
    cmake -S "$SORVANE_ROOT" -B "$SORVANE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$SORVANE_BUILD" -j"$(nproc)" >&2
}

sorvane_install_missing
sorvane_build
