#!/usr/bin/env bash
# Sourced by run.sh and test.sh: installs the Debian packages that are missing, then
# configures and builds Sorvane in build/. A second run installs nothing and rebuilds only
# what changed.
set -euo pipefail

SORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SORVANE_BUILD="$SORVANE_ROOT/build"

sorvane_packages=(
  g++ cmake make pkg-config ccache
  qt6-base-dev qt6-qpa-plugins libcups2-dev
  libgtest-dev libgmock-dev
  fontconfig fonts-dejavu-core
  poppler-utils
  qt6-svg-dev
  libmount-dev libblkid-dev
  libsqlite3-dev
  libsimdjson-dev
  ncdu gdu
  desktop-file-utils appstream man-db groff-base bash-completion
  dpkg-dev file lintian
  clang libclang-rt-14-dev
)
# Installed without what they recommend: a bare X server and window manager for the tests
# that use the window as a user does (ImageMagick to capture and compare what it shows), a
# session bus with the accessibility bus and the Python bindings a screen reader uses, the
# print tests' own spooler, a CUPS daemon and its PDF queue (without avahi and colord,
# services the tests neither need nor start), the tools that make the drive accounting
# test's btrfs image, and the XTEST headers for the benchmark that clicks in a real window.
sorvane_lean_packages=(
  xvfb openbox xdotool x11-utils imagemagick
  dbus-daemon at-spi2-core python3-pyatspi
  cups printer-driver-cups-pdf
  btrfs-progs libxtst-dev
)

sorvane_install_missing() {  # [apt-get option]... -- package...
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Packages missing (${missing[*]}) and not root." >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${options[@]}" "${missing[@]}"
}

# Work trees of one clone share the compiler cache: paths below the root hash alike.
export CCACHE_BASEDIR="$SORVANE_ROOT" CCACHE_NOHASHDIR=1

sorvane_build() {
  if [ ! -f "$SORVANE_BUILD/CMakeCache.txt" ]; then
    cmake -S "$SORVANE_ROOT" -B "$SORVANE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$SORVANE_BUILD" -j"$(nproc)" >&2
}

sorvane_install_missing -- "${sorvane_packages[@]}"
sorvane_install_missing --no-install-recommends -- "${sorvane_lean_packages[@]}"
sorvane_build
