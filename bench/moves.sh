#!/usr/bin/env bash
# Click-to-painted-chart times of the main window on a tree scanned once: a descend into
# the largest subdirectory and a move back to the root, served from the retained tree,
# beside the same moves as full rescans. Runs the window on the offscreen platform.
# Then the same moves in a real window (Xvfb and openbox, when installed), on a tree of
# 400,000 files in 4,000 folders below one folder big: a click on big's slice and
# Backspace back, timed from the input event to the window's first changed pixel
# (bench_window_moves_x11), while the refresh of the move before still runs and after it
# has finished.
#
#   bench/moves.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixtures live; kept for the next run when given
#   BENCH_RUNS          runs (default 5); the median is printed
#   BENCH_KIND          fixture kind for bench_make_tree (default: home if it knows it, else tree)
#   BENCH_DISPLAY       X display number for the real window (default: the first free from 90)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-5}
# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
PROBE=$SORVANE_BUILD/bench_move_probe
MAKE=$SORVANE_BUILD/bench_make_tree

WINDOW_PROBE=$SORVANE_BUILD/bench_window_moves_x11

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -z "${SORVANE_BENCH_DIR:-}" ]; then
    echo "Removing the fixtures" >&2
    rm -rf "$FIXTURES"
  fi
}
if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench.XXXXXX")
fi
trap cleanup EXIT
fixture() {  # KIND: builds it once
  if [ ! -f "$FIXTURES/.$1.done" ]; then
    echo "Building the $1 fixture" >&2
    rm -rf "${FIXTURES:?}/$1"
    "$MAKE" "$1" "$FIXTURES/$1"
    touch "$FIXTURES/.$1.done"
  fi
}
KIND=${BENCH_KIND:-}
if [ -z "$KIND" ]; then
  if "$MAKE" 2>&1 | grep -q home; then KIND=home; else KIND=tree; fi
fi
DIR=$FIXTURES/$KIND
fixture "$KIND"
entries=$(find "$DIR" | wc -l)
du -sx "$DIR" >/dev/null  # warm the cache

for _ in $(seq "$RUNS"); do QT_QPA_PLATFORM=offscreen "$PROBE" "$DIR" 2>/dev/null; done >"$FIXTURES/moves.txt"
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ms() { awk -v s="$1" 'BEGIN {printf "%.1f", s * 1000}'; }
col() { cut -f"$1" "$FIXTURES/moves.txt" | median; }

echo
echo "Moves on a tree of $((entries - 1)) entries after one full scan, $(nproc) cores: median of $RUNS runs."
echo
echo "| Move | From the retained tree (ms) | As a full rescan (ms) |"
echo "|---|---:|---:|"
echo "| descend into the largest folder | $(ms "$(col 1)") | $(ms "$(col 3)") |"
echo "| back to the root | $(ms "$(col 2)") | $(ms "$(col 4)") |"

# The real window: a click and a key as a user gives them, on the big-folder tree.
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo; echo "No real-window figures: $tool is not installed."; exit 0; }
done
[ -x "$WINDOW_PROBE" ] || { echo; echo "No real-window figures: $WINDOW_PROBE was not built (libxtst-dev)."; exit 0; }
fixture moves
MOVES=$FIXTURES/moves
du -sx "$MOVES" >/dev/null
for _ in $(seq "$RUNS"); do QT_QPA_PLATFORM=offscreen "$PROBE" "$MOVES" 2>/dev/null; done >"$FIXTURES/moves-offscreen.txt"

DISPLAY_NUMBER=${BENCH_DISPLAY:-}
if [ -z "$DISPLAY_NUMBER" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUMBER=$n; break; }
  done
fi
export DISPLAY=:$DISPLAY_NUMBER
Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >"$FIXTURES/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
openbox >"$FIXTURES/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5
mkdir -p "$FIXTURES/config" "$FIXTURES/state"
# pause: how long each move is left alone before the next (0: the refresh still runs).
window_moves() {  # OUT PAUSE
  local trace=$FIXTURES/trace-$2.log window="" app
  XDG_CONFIG_HOME=$FIXTURES/config XDG_STATE_HOME=$FIXTURES/state SORVANE_MOVE_TRACE=1 \
    "$SORVANE_BUILD/sorvane" "$MOVES" 2>"$trace" &
  app=$!
  for _ in $(seq 1200); do grep -q "rebuild delivered" "$trace" && break; sleep 0.1; done
  for _ in $(seq 50); do
    window=$(xdotool search --name '^Sorvane V' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  xdotool windowsize "$window" 800 600
  sleep 1.5
  "$WINDOW_PROBE" --rounds "$RUNS" --pause "$2" >"$1"
  kill "$app"
  wait "$app" 2>/dev/null || true
}
window_moves "$FIXTURES/window-running.txt" 0
# Long enough for a refresh of the whole tree to end even on a busy machine; the trace
# tells whether one was still cut short.
window_moves "$FIXTURES/window-idle.txt" 8000
cut_short=$(grep -c "refresh abandoned" "$FIXTURES/trace-8000.log" || true)
running=$(grep -c "refresh abandoned" "$FIXTURES/trace-0.log" || true)

firstpx() { awk -v m="$2" '$1 == m {print $2}' "$1" | median; }
offcol() { cut -f"$1" "$FIXTURES/moves-offscreen.txt" | median; }
echo
echo "The real window (Xvfb, openbox, 800 x 600) on the moves fixture, $(($(find "$MOVES" | wc -l) - 1)) entries:"
echo "400,000 files in 4,000 folders below big, ten small folders beside it. From the click on"
echo "big's slice, or the Backspace back, to the window's first changed pixel: median of $RUNS."
echo
echo "| Move | Offscreen, retained tree (ms) | Real window, refresh running (ms) | Real window, refresh done (ms) |"
echo "|---|---:|---:|---:|"
echo "| click on big | $(ms "$(offcol 1)") | $(firstpx "$FIXTURES/window-running.txt" descend) | $(firstpx "$FIXTURES/window-idle.txt" descend) |"
echo "| Backspace back | $(ms "$(offcol 2)") | $(firstpx "$FIXTURES/window-running.txt" back) | $(firstpx "$FIXTURES/window-idle.txt" back) |"
echo
echo "Moves that cut a running refresh short: $running of $((2 * RUNS)) with no pause (all but the first click, which"
echo "follows the first scan), $cut_short with the pause."
