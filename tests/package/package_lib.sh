# Sourced by the package tests: their arguments, a scratch folder removed on exit, a small
# fixture tree and the environment the program runs in.
set -euo pipefail

BUILD=$1
VERSION=$2
APP_ID=$3
WORK=$(mktemp -d)
trap 'chmod -R u+rwX "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# No display and a settings folder of our own: what a test sees does not depend on the
# machine's session or on the settings of whoever runs it.
export XDG_CONFIG_HOME=$WORK/config
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# A folder with two subfolders and a file of its own, every size different.
make_fixture() {
  mkdir -p "$1/big" "$1/small"
  head -c 300000 /dev/urandom >"$1/big/data"
  head -c 40000 /dev/urandom >"$1/small/data"
  head -c 9000 /dev/urandom >"$1/own"
  sync
}

# Checks the --version and the --list of a fixture against du of the command after the
# fixture (the program, maybe behind a wrapper).
check_runs() {
  local fixture=$1
  shift
  local version
  version=$("$@" --version) || fail "$* --version failed"
  [ "$version" = "Sorvane V$VERSION" ] || fail "$* --version printed '$version'"
  local listing
  listing=$("$@" --list "$fixture") || fail "$* --list failed"
  local names total
  names=$(printf '%s\n' "$listing" | awk -F'\t' '$1 != "total" { print $2 }' | paste -sd' ')
  [ "$names" = "big small <files>" ] || fail "--list names: $names"
  total=$(printf '%s\n' "$listing" | awk -F'\t' '$1 == "total" { print $2 }')
  [ "$total" = "$(du -sxB1 "$fixture" | cut -f1)" ] || fail "--list total $total is not du's"
}
