#!/usr/bin/env bash
# Times the Files window's listing on a directory of 1,000,000 files: `sorvane --files`
# beside `ls -f | wc -l` and `find -maxdepth 1 -printf '%s\n'` (the floor: names alone, and
# names with sizes), in one hyperfine run with a warm cache; then opens the Files window on
# the offscreen platform (listing, ordering and first paint) and reads its peak memory.
# Prints a markdown table.
#
#   bench/files.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixture lives; kept for the next run when given
#                       (default: a new temporary folder, removed at the end)
#   BENCH_RUNS          timed runs per command (default 5)
#   BENCH_FILES         files in the folder (default 1000000)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-5}
COUNT=${BENCH_FILES:-1000000}

need=()
for p in hyperfine time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${need[@]}" >&2
fi

# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
SORVANE=$SORVANE_BUILD/sorvane
PROBE=$SORVANE_BUILD/bench_files_window_probe
MAKE=$SORVANE_BUILD/bench_make_tree

RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench-results.XXXXXX")
if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
  trap 'rm -rf "$RESULTS"' EXIT
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench.XXXXXX")
  trap 'rm -rf "$RESULTS"; echo "Removing the fixture" >&2; rm -rf "$FIXTURES"' EXIT
fi
DIR=$FIXTURES/files$COUNT
if [ ! -f "$FIXTURES/.files$COUNT.done" ]; then
  echo "Building a folder of $COUNT files" >&2
  rm -rf "$DIR"
  "$MAKE" flat "$DIR" "$COUNT"
  touch "$FIXTURES/.files$COUNT.done"
fi
sync
ls -f "$DIR" >/dev/null  # warm the cache
find "$DIR" -maxdepth 1 -printf '%s\n' >/dev/null

hyperfine --style basic --warmup 1 --runs "$RUNS" --export-csv "$RESULTS/files.csv" \
  -n sorvane "$SORVANE --files $DIR" \
  -n ls "ls -f $DIR | wc -l" \
  -n find "find $DIR -maxdepth 1 -printf '%s\n' | wc -l" >&2
/usr/bin/time -f %M "$SORVANE" --files "$DIR" 2>"$RESULTS/files.rss" >/dev/null

# The window: each run prints seconds, peak kB and the number of list items.
for _ in $(seq "$RUNS"); do QT_QPA_PLATFORM=offscreen "$PROBE" "$DIR" 2>/dev/null; done >"$RESULTS/window.txt"

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
median_of() { awk -F, -v t="$1" 'NR > 1 && $1 == t {printf "%.3f", $4}' "$RESULTS/files.csv"; }
window_s=$(cut -f1 "$RESULTS/window.txt" | median)
window_mb=$(cut -f2 "$RESULTS/window.txt" | sort -n | tail -n1 | awk '{printf "%.1f", $1 * 1024 / 1e6}')
files_mb=$(awk '{printf "%.1f", $1 * 1024 / 1e6}' "$RESULTS/files.rss")
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN {print (v < lim) ? "met" : "not met"}'; }

echo
echo "A folder of $COUNT files on $(nproc) cores, warm cache: median of $RUNS runs."
echo
echo "| Command | Median (s) | Max RSS (MB) |"
echo "|---|---:|---:|"
echo "| \`sorvane --files\` | $(median_of sorvane) | $files_mb |"
echo "| Files window: list, order, first paint | $(printf '%.3f' "$window_s") | $window_mb |"
echo "| \`ls -f \| wc -l\` (floor: names) | $(median_of ls) | |"
echo "| \`find -maxdepth 1 -printf '%s\n'\` (floor: names and sizes) | $(median_of find) | |"
echo
echo "| Target | Measured | |"
echo "|---|---:|---|"
echo "| \`--files\` under 2 s | $(median_of sorvane) s | $(verdict "$(median_of sorvane)" 2) |"
echo "| Files window under 3 s | $(printf '%.3f' "$window_s") s | $(verdict "$window_s" 3) |"
echo "| Files window peak memory under 200 MB | $window_mb MB | $(verdict "$window_mb" 200) |"
