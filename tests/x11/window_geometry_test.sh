#!/usr/bin/env bash
# The main window under a real X server with a window manager: the first start opens an
# outer 500 x 400 rectangle, Save Windows Position gives back the same outer rectangle at
# every restart, and a saved rectangle off every screen opens on the screen.
#   window_geometry_test.sh SORVANE
set -euo pipefail
SORVANE=$1
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
for tool in Xvfb openbox xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb 90 140 "$WORK/xvfb.log"
pids+=("$XVFB_PID")
openbox >"$WORK/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

mkdir -p "$WORK/tree/d" "$WORK/config"
head -c 100000 /dev/zero >"$WORK/tree/d/file"
export XDG_CONFIG_HOME=$WORK/config

app=""
start() {
  "$SORVANE" "$WORK/tree" >"$WORK/sorvane.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Sorvane V' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "no window"; cat "$WORK/sorvane.log"; exit 1; }
  sleep 1.5  # the frame arrives, the size settles
}
stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
}
# The frame's rectangle as "x y width height".
outer() {
  local frame
  frame=$(xwininfo -id "$window" -tree | awk '/Parent window id/ {print $4}')
  xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                               /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
save_position() {
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers alt+o
  sleep 0.3
  xdotool key s
  sleep 0.5
}

start
read -r _ _ w h <<<"$(outer)"
[ "$w $h" = "500 400" ] || { echo "first start: outer $w x $h, not 500 x 400"; exit 1; }
xdotool windowsize "$window" 702 500
xdotool windowmove "$window" 100 120
sleep 0.5
saved=$(outer)
save_position
stop
for round in 1 2 3; do
  start
  now=$(outer)
  [ "$now" = "$saved" ] || { echo "restart $round: outer $now, saved $saved"; exit 1; }
  save_position
  stop
done
grep -q "^MainWinPos=$(echo "$saved" | tr ' ' ',')$" "$XDG_CONFIG_HOME/sorvane/sorvane.ini" ||
  { echo "saved text:"; grep MainWinPos "$XDG_CONFIG_HOME/sorvane/sorvane.ini"; exit 1; }

sed -i 's/^MainWinPos=.*/MainWinPos=99999,99999,99999,99999/' "$XDG_CONFIG_HOME/sorvane/sorvane.ini"
start
read -r x y w h <<<"$(outer)"
stop
if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1280 ] || [ $((y + h)) -gt 900 ]; then
  echo "off-screen placement opened at $x $y $w $h"; exit 1
fi
grep -q '^MainWinPos=99999,99999,99999,99999$' "$XDG_CONFIG_HOME/sorvane/sorvane.ini" ||
  { echo "the saved placement was rewritten"; exit 1; }
echo "outer rectangle kept: $saved"
