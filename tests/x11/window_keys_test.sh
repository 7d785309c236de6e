#!/usr/bin/env bash
# The window from the keyboard under a real X server with a window manager, where focus,
# frames and painting are real: the legend's keyboard selection shows, Esc closes the help
# window, and the Files window can be resized from its template size up (never below) and
# its size saved with Save Windows Position.
#   window_keys_test.sh SORVANE
set -euo pipefail
SORVANE=$1
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
for tool in Xvfb openbox xdotool xwininfo import compare; do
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

start_xvfb 141 190 "$WORK/xvfb.log"
pids+=("$XVFB_PID")
openbox >"$WORK/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

# The shown directory's own files are its largest entry: the legend reads Root Directory,
# Parent Directory, <files>, sub.
mkdir -p "$WORK/tree/sub" "$WORK/config"
head -c 300000 /dev/zero >"$WORK/tree/first.bin"
head -c 200000 /dev/zero >"$WORK/tree/second.bin"
head -c 50000 /dev/zero >"$WORK/tree/sub/inner.bin"
export XDG_CONFIG_HOME=$WORK/config

"$SORVANE" "$WORK/tree" >"$WORK/sorvane.log" 2>&1 &
app=$!
pids+=($app)
find_window() {  # name pattern; prints the first window id, waiting up to 5 s
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}
gone() {  # window id; true once it is no longer mapped, waiting up to 2 s
  for _ in $(seq 40); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  return 1
}
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }

window=$(find_window '^Sorvane V')
[ -n "$window" ] || { echo "no window"; cat "$WORK/sorvane.log"; exit 1; }
sleep 1.5
xdotool windowactivate --sync "$window"

# The legend: Tab past the drive box, then Down moves the selection; the legend's third of
# the window must change by about a highlighted row, not stay as it was.
xdotool key --clearmodifiers Tab Tab
sleep 0.4
read -r width height <<<"$(size_of "$window")"
legend_area="$((width / 3))x${height}+0+0"
import -window "$window" -crop "$legend_area" +repage "$WORK/before.png"
xdotool key --clearmodifiers Down Down
sleep 0.4
import -window "$window" -crop "$legend_area" +repage "$WORK/after.png"
changed=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
changed=${changed%% *}
[ "${changed%.*}" -ge 800 ] || { echo "the selection does not show: $changed legend pixels changed"; exit 1; }

# Enter on <files> opens the Files window at its template size, which is also its least.
xdotool key --clearmodifiers Return
files=$(find_window '^Sorvane: Files$')
[ -n "$files" ] || { echo "no Files window"; exit 1; }
sleep 1
read -r w0 h0 <<<"$(size_of "$files")"
xdotool windowsize "$files" $((w0 + 300)) $((h0 + 200))
sleep 0.6
[ "$(size_of "$files")" = "$((w0 + 300)) $((h0 + 200))" ] ||
  { echo "the Files window did not grow: $(size_of "$files"), template $w0 $h0"; exit 1; }
import -window "$files" "$WORK/files.png"
xdotool windowsize "$files" 60 40
sleep 0.6
[ "$(size_of "$files")" = "$w0 $h0" ] || { echo "the Files window went below its template: $(size_of "$files")"; exit 1; }
xdotool windowsize "$files" $((w0 + 100)) $((h0 + 50))
sleep 0.6

# Save Windows Position keeps its size beside the main window's placement.
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers alt+o
sleep 0.3
xdotool key s
sleep 0.5
grep -q "^FilesWinSize=$((w0 + 100)),$((h0 + 50))$" "$XDG_CONFIG_HOME/sorvane/sorvane.ini" ||
  { echo "saved:"; cat "$XDG_CONFIG_HOME/sorvane/sorvane.ini"; exit 1; }

# Help > Contents, then Esc in the page closes it.
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key c
help=$(find_window '^Sorvane Help$')
[ -n "$help" ] || { echo "no help window"; exit 1; }
xdotool windowactivate --sync "$help"
sleep 0.3
xdotool key --clearmodifiers Escape
gone "$help" || { echo "Esc left the help window open"; exit 1; }

echo "legend selection shows ($changed pixels), Files window $w0 x $h0 and up, help closes on Esc"
