#!/usr/bin/env bash
# Times the import and the export of ncdu's JSON format beside ncdu and gdu, on a tree of
# 1,000,000 files built once in a temporary folder, with a warm cache. Prints a markdown table
# and the targets: the import at most 0.5 x the faster peer with at most the scan's memory
# + 20 %, the export at most the scan's time + 20 %.
#
#   bench/dump.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixture and its dump live; kept for the next run when given
#                       (default: a new temporary folder, removed at the end)
#   BENCH_RUNS          timed runs per command (default 10)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-10}

# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"  # builds, and installs ncdu and gdu with the rest
sorvane_install_missing -- hyperfine time
SORVANE=$SORVANE_BUILD/sorvane
MAKE=$SORVANE_BUILD/bench_make_tree

RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-dump-results.XXXXXX")
if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
  trap 'rm -rf "$RESULTS"' EXIT
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-dump.XXXXXX")
  trap 'rm -rf "$RESULTS"; echo "Removing the fixture" >&2; rm -rf "$FIXTURES"' EXIT
fi

TREE=$FIXTURES/million
DUMP=$FIXTURES/million.json
if [ ! -f "$FIXTURES/.million.done" ]; then
  echo "Building the fixture (1,000,000 files)" >&2
  rm -rf "$TREE"
  "$MAKE" million "$TREE"
  sync
  touch "$FIXTURES/.million.done"
fi
du -sx "$TREE" >/dev/null 2>&1 || true
du -sx "$TREE" >/dev/null 2>&1 || true
ncdu -0 -x -o "$DUMP" "$TREE"
entries=$(find "$TREE" -xdev | wc -l)

echo "Timing the import" >&2
hyperfine -N --style basic --warmup 2 --runs "$RUNS" --export-csv "$RESULTS/import.csv" \
  -n sorvane "$SORVANE --import $DUMP --list" \
  -n ncdu "ncdu -f $DUMP -o /dev/null" \
  -n gdu "gdu -n -f $DUMP" >&2
echo "Timing the export" >&2
hyperfine -N --style basic --warmup 2 --runs "$RUNS" --export-csv "$RESULTS/export.csv" \
  -n scan "$SORVANE --list $TREE" \
  -n sorvane "$SORVANE --export /dev/null $TREE" \
  -n ncdu "ncdu -x -o /dev/null $TREE" \
  -n gdu "gdu -n -x -o /dev/null $TREE" >&2

rss() {  # name command... -> peak resident set in MB (10^6 bytes)
  local name=$1
  shift
  /usr/bin/time -v "$@" >/dev/null 2>"$RESULTS/$name.time" || true
  awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 * 1024 / 1e6}' "$RESULTS/$name.time"
}
rss_import=$(rss import "$SORVANE" --import "$DUMP" --list)
rss_scan=$(rss scan "$SORVANE" --list "$TREE")
rss_export=$(rss export "$SORVANE" --export /dev/null "$TREE")
rss_ncdu=$(rss ncdu ncdu -f "$DUMP" -o /dev/null)
rss_gdu=$(rss gdu gdu -n -f "$DUMP")

median() { awk -F, -v t="$2" 'NR > 1 && $1 == t {print $4}' "$RESULTS/$1.csv"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
seconds() { awk -v a="$1" 'BEGIN {printf "%.3f", a}'; }
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN {print (v <= lim) ? "met" : "not met"}'; }

echo
echo "On $(nproc) cores, warm cache, $((entries - 1)) entries, a dump of $(du -h "$DUMP" | cut -f1)B written by ncdu -o:"
echo "median of $RUNS runs (hyperfine); peak memory from /usr/bin/time -v."
echo
echo "| Command | Median (s) | Max RSS (MB) |"
echo "|---|---:|---:|"
echo "| \`sorvane --import FILE --list\` | $(seconds "$(median import sorvane)") | $rss_import |"
echo "| \`ncdu -f FILE -o /dev/null\` | $(seconds "$(median import ncdu)") | $rss_ncdu |"
echo "| \`gdu -n -f FILE\` | $(seconds "$(median import gdu)") | $rss_gdu |"
echo "| \`sorvane --list DIR\` (the scan) | $(seconds "$(median export scan)") | $rss_scan |"
echo "| \`sorvane --export /dev/null DIR\` | $(seconds "$(median export sorvane)") | $rss_export |"
echo "| \`ncdu -x -o /dev/null DIR\` | $(seconds "$(median export ncdu)") | |"
echo "| \`gdu -n -x -o /dev/null DIR\` | $(seconds "$(median export gdu)") | |"
echo

faster=$(awk -v a="$(median import ncdu)" -v b="$(median import gdu)" 'BEGIN {print (a < b) ? a : b}')
r_import=$(ratio "$(median import sorvane)" "$faster")
r_memory=$(ratio "$rss_import" "$rss_scan")
r_export=$(ratio "$(median export sorvane)" "$(median export scan)")
echo "| Target | Measured | |"
echo "|---|---:|---|"
echo "| import: at most 0.5 x the faster peer | $r_import | $(verdict "$r_import" 0.5) |"
echo "| import memory: at most the scan's + 20 % | $r_memory | $(verdict "$r_memory" 1.2) |"
echo "| export: at most the scan's time + 20 % | $r_export | $(verdict "$r_export" 1.2) |"
