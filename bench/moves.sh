#!/usr/bin/env bash
# Click-to-painted-chart times of the main window on a tree scanned once: a descend into
# the largest subdirectory and a move back to the root, served from the retained tree,
# beside the same moves as full rescans. Runs the window on the offscreen platform.
#
#   bench/moves.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixture lives; kept for the next run when given
#   BENCH_RUNS          runs (default 5); the median is printed
#   BENCH_KIND          fixture kind for bench_make_tree (default: home if it knows it, else tree)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-5}
# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
PROBE=$SORVANE_BUILD/bench_move_probe
MAKE=$SORVANE_BUILD/bench_make_tree

if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench.XXXXXX")
  trap 'echo "Removing the fixture" >&2; rm -rf "$FIXTURES"' EXIT
fi
KIND=${BENCH_KIND:-}
if [ -z "$KIND" ]; then
  if "$MAKE" 2>&1 | grep -q home; then KIND=home; else KIND=tree; fi
fi
DIR=$FIXTURES/$KIND
if [ ! -f "$FIXTURES/.$KIND.done" ]; then
  echo "Building the $KIND fixture" >&2
  rm -rf "$DIR"
  "$MAKE" "$KIND" "$DIR"
  touch "$FIXTURES/.$KIND.done"
fi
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
