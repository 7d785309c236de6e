#!/usr/bin/env bash
# The chart area as a screen reader meets it: the window under a real X server, on a session
# bus with at-spi2-core's accessibility bus, read and driven through AT-SPI (pyatspi).
#   accessibility_test.sh SORVANE
set -euo pipefail
SORVANE=$1
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }

if [ "${2:-}" != --on-session-bus ]; then
  for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
  launcher=""
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && { launcher=$candidate; break; }
  done
  [ -n "$launcher" ] || skip "at-spi2-core's bus launcher is not installed"

  WORK=$(mktemp -d)
  xvfb=""
  cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
  }
  trap cleanup EXIT
  source "$HERE/x_session.sh"
  start_xvfb 150 199 "$WORK/xvfb.log" || exit 1
  xvfb=$XVFB_PID
  export A11Y_TEST_WORK=$WORK A11Y_TEST_LAUNCHER=$launcher
  status=0
  dbus-run-session -- bash "${BASH_SOURCE[0]}" "$SORVANE" --on-session-bus || status=$?
  exit "$status"
fi

# On the session bus.
WORK=$A11Y_TEST_WORK
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_all EXIT
"$A11Y_TEST_LAUNCHER" --launch-immediately >"$WORK/bus.log" 2>&1 &
pids+=($!)

mkdir -p "$WORK/tree/big/inner" "$WORK/tree/small" "$WORK/config"
head -c 3000000 /dev/zero >"$WORK/tree/big/inner/a.bin"
head -c 300000 /dev/zero >"$WORK/tree/small/b.bin"
head -c 100000 /dev/zero >"$WORK/tree/top.bin"

unset QT_QPA_PLATFORM
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME=$WORK/config "$SORVANE" "$WORK/tree" >"$WORK/sorvane.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 200); do
  window=$(xdotool search --name '^Sorvane V' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window"; cat "$WORK/sorvane.log"; exit 1; }
status=0
/usr/bin/python3 "$HERE/read_chart_tree.py" "$WORK/tree" "$window" || status=$?
[ "$status" -eq 0 ] || { echo "sorvane's output:"; cat "$WORK/sorvane.log"; }
exit "$status"
