#!/usr/bin/env bash
# Times the scan history on the 1M-entry home fixture, beside the scan it records: du and
# `sorvane --list` as the scan, `sorvane --record --list` for a first and a later scan into
# a history of its own, then bench_history_bench for the store alone: the first scan's
# write, a later write where 3 % of the directories changed and the file's growth for it,
# and reading one directory's entries back. Prints a markdown table.
#
#   bench/history.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixture lives; kept for the next run when given
#                       (default: a new temporary folder, removed at the end)
#   SORVANE_BUILD_DIR   build there instead of build/
#   BENCH_RUNS          runs of each command (default 3; the best is shown)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-3}
BUILD=${SORVANE_BUILD_DIR:-$ROOT/build}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$BUILD" -j"$(nproc)" --target sorvane bench_history_bench bench_make_tree >&2

if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-history-bench.XXXXXX")
  trap 'rm -rf "$FIXTURES"' EXIT
fi
HOME_TREE=$FIXTURES/home
[ -d "$HOME_TREE" ] || "$BUILD/bench_make_tree" home "$HOME_TREE" >&2
STATE=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-history-state.XXXXXX")
trap 'rm -rf "$STATE"; [ -n "${SORVANE_BENCH_DIR:-}" ] || rm -rf "$FIXTURES"' EXIT

# The best wall time in seconds of RUNS runs of a command; before_each runs untimed first.
best() {
  local before_each=$1; shift
  local best="" out
  out=$(mktemp)
  for _ in $(seq "$RUNS"); do
    eval "$before_each"
    local t
    /usr/bin/time -f %e -o "$out" "$@" >/dev/null 2>/dev/null
    t=$(tail -n1 "$out")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  rm -f "$out"
  echo "$best"
}

export XDG_STATE_HOME=$STATE XDG_CONFIG_HOME=$STATE/config
SORVANE=$BUILD/sorvane
du -sxB1 "$HOME_TREE" >/dev/null  # warm the cache
echo "| command (home fixture, warm) | best of $RUNS, s |"
echo "|---|---|"
echo "| du -sxB1 | $(best : du -sxB1 "$HOME_TREE") |"
echo "| sorvane --list | $(best : "$SORVANE" --list "$HOME_TREE") |"
echo "| sorvane --record --list, first scan | $(best "rm -rf '$STATE/sorvane'" "$SORVANE" --record --list "$HOME_TREE") |"
echo "| sorvane --record --list, later scan, nothing changed | $(best : "$SORVANE" --record --list "$HOME_TREE") |"
echo
echo "| history store alone | value |"
echo "|---|---|"
"$BUILD/bench_history_bench" "$HOME_TREE" "$STATE/bench.sqlite" | while IFS=$'\t' read -r name value; do
  echo "| $name | $value |"
done
