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
#   SORVANE_BUILD_DIR   build Sorvane and the fixture maker there instead of build/
#   SORVANE_OLD_BIN     another build of sorvane (say, of the commit before a change) whose
#                       import, scan and export are timed beside this one's
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-10}

if [ -n "${SORVANE_BUILD_DIR:-}" ]; then
  SORVANE_BUILD=$SORVANE_BUILD_DIR
  [ -f "$SORVANE_BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$SORVANE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$SORVANE_BUILD" -j"$(nproc)" --target sorvane bench_make_tree >&2
  for p in hyperfine ncdu gdu /usr/bin/time; do
    command -v "$p" >/dev/null || { echo "bench: $p is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
else
  # shellcheck source=../scripts/setup.sh
  source "$ROOT/scripts/setup.sh"  # builds, and installs ncdu and gdu with the rest
  sorvane_install_missing -- hyperfine time
fi
SORVANE=$SORVANE_BUILD/sorvane
MAKE=$SORVANE_BUILD/bench_make_tree
OLD=${SORVANE_OLD_BIN:-}
if [ -n "$OLD" ] && [ ! -x "$OLD" ]; then
  echo "bench: SORVANE_OLD_BIN '$OLD' is not an executable" >&2
  exit 1
fi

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
old_import=()
old_export=()
if [ -n "$OLD" ]; then
  old_import=(-n old "$OLD --import $DUMP --list")
  old_export=(-n old-scan "$OLD --list $TREE" -n old "$OLD --export /dev/null $TREE")
fi
hyperfine -N --style basic --warmup 2 --runs "$RUNS" --export-csv "$RESULTS/import.csv" \
  -n sorvane "$SORVANE --import $DUMP --list" \
  "${old_import[@]}" \
  -n ncdu "ncdu -f $DUMP -o /dev/null" \
  -n gdu "gdu -n -f $DUMP" >&2
echo "Timing the export" >&2
hyperfine -N --style basic --warmup 2 --runs "$RUNS" --export-csv "$RESULTS/export.csv" \
  -n scan "$SORVANE --list $TREE" \
  -n sorvane "$SORVANE --export /dev/null $TREE" \
  "${old_export[@]}" \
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
if [ -n "$OLD" ]; then
  rss_old_import=$(rss old-import "$OLD" --import "$DUMP" --list)
  rss_old_scan=$(rss old-scan "$OLD" --list "$TREE")
  rss_old_export=$(rss old-export "$OLD" --export /dev/null "$TREE")
fi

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

if [ -n "$OLD" ]; then
  echo
  echo "New build against the old one ($OLD): new / old, at most 1.05 each."
  echo
  echo "| | Time | Max RSS | |"
  echo "|---|---:|---:|---|"
  against_old() {  # label new-median old-median new-rss old-rss
    local t m
    t=$(ratio "$2" "$3")
    m=$(ratio "$4" "$5")
    echo "| $1 | $t | $m | $([ "$(verdict "$t" 1.05)" = met ] && [ "$(verdict "$m" 1.05)" = met ] && echo met || echo "not met") |"
  }
  against_old import "$(median import sorvane)" "$(median import old)" "$rss_import" "$rss_old_import"
  against_old scan "$(median export scan)" "$(median export old-scan)" "$rss_scan" "$rss_old_scan"
  against_old export "$(median export sorvane)" "$(median export old)" "$rss_export" "$rss_old_export"
fi
