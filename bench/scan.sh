#!/usr/bin/env bash
# Times `sorvane --list` beside du, ncdu, gdu and a two-thread floor scanner of our own, on
# fixtures built once in a temporary folder and on /usr, all with a warm cache; then times
# BuildOrder on a million entries full of ties. Prints a markdown table.
#
#   bench/scan.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixtures live; kept for the next run when given
#                       (default: a new temporary folder, removed at the end)
#   SORVANE_BUILD_DIR   build Sorvane and the bench programs there instead of build/
#   BENCH_RUNS          timed runs per command (default 10)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-10}

need=()
for p in hyperfine ncdu gdu time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing ${need[*]}" >&2
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${need[@]}" >&2
fi

bench_targets=(sorvane bench_floor_scan bench_order_bench bench_make_tree)
if [ -n "${SORVANE_BUILD_DIR:-}" ]; then
  BUILD=$SORVANE_BUILD_DIR
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$BUILD" -j"$(nproc)" --target "${bench_targets[@]}" >&2
else
  # shellcheck source=../scripts/setup.sh
  source "$ROOT/scripts/setup.sh"
  BUILD=$SORVANE_BUILD
fi
SORVANE=$(find "$BUILD" -maxdepth 2 -type f -name sorvane -perm -u+x | head -n1)
FLOOR=$(find "$BUILD" -maxdepth 2 -type f -name bench_floor_scan | head -n1)
ORDER=$(find "$BUILD" -maxdepth 2 -type f -name bench_order_bench | head -n1)
MAKE=$(find "$BUILD" -maxdepth 2 -type f -name bench_make_tree | head -n1)
for b in "$SORVANE" "$FLOOR" "$ORDER" "$MAKE"; do
  [ -x "$b" ] || { echo "bench: missing build output in $BUILD" >&2; exit 1; }
done

RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench-results.XXXXXX")
if [ -n "${SORVANE_BENCH_DIR:-}" ]; then
  FIXTURES=$SORVANE_BENCH_DIR
  mkdir -p "$FIXTURES"
  trap 'rm -rf "$RESULTS"' EXIT
else
  FIXTURES=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench.XXXXXX")
  trap 'rm -rf "$RESULTS"; echo "Removing the fixtures" >&2; rm -rf "$FIXTURES"' EXIT
fi

# Each fixture is built once; a finished one is marked so that a kept folder is reused.
make_fixture() {  # kind
  local dir="$FIXTURES/$1"
  [ -f "$FIXTURES/.$1.done" ] && return 0
  rm -rf "$dir"
  echo "Building fixture $1" >&2
  local start=$SECONDS
  "$MAKE" "$1" "$dir"
  echo "  $1 built in $((SECONDS - start)) s" >&2
  touch "$FIXTURES/.$1.done"
}
for kind in tree flat chain; do make_fixture "$kind"; done
sync

fixture_names=(tree flat chain usr)
fixture_paths=("$FIXTURES/tree" "$FIXTURES/flat" "$FIXTURES/chain" /usr)
tools=(sorvane du ncdu gdu floor)

command_for() {  # tool path
  case $1 in
    sorvane) echo "$SORVANE --list $2" ;;
    du) echo "du -sx $2" ;;
    ncdu) echo "ncdu -x -o /dev/null $2" ;;
    gdu) echo "gdu -n -x $2" ;;
    floor) echo "$FLOOR $2 2" ;;
  esac
}

describe() {  # path
  local dirs entries
  dirs=$(find "$1" -xdev -type d 2>/dev/null | wc -l)
  entries=$(find "$1" -xdev 2>/dev/null | wc -l)
  echo "$((entries - 1)) entries, $dirs folders"
}

for i in "${!fixture_names[@]}"; do
  name=${fixture_names[$i]}
  path=${fixture_paths[$i]}
  echo "Timing on $name ($path)" >&2
  describe "$path" >"$RESULTS/$name.size"
  # Warm the cache: inodes and folders of the fixture in memory before anything is timed.
  du -sx "$path" >/dev/null 2>&1 || true
  du -sx "$path" >/dev/null 2>&1 || true
  args=()
  for tool in "${tools[@]}"; do args+=(-n "$tool" "$(command_for "$tool" "$path")"); done
  hyperfine -N --style basic --warmup 2 --runs "$RUNS" \
    --export-csv "$RESULTS/$name.csv" "${args[@]}" >&2
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2046
    /usr/bin/time -v $(command_for "$tool" "$path") >/dev/null 2>"$RESULTS/$name.$tool.time" || true
    awk -F': ' '/Maximum resident set size/ {print $2}' "$RESULTS/$name.$tool.time" >"$RESULTS/$name.$tool.rss"
  done
done

echo "Timing BuildOrder" >&2
"$ORDER" 1000000 5 >"$RESULTS/order.txt"

median() {  # fixture tool -> seconds
  awk -F, -v t="$2" 'NR > 1 && $1 == t {print $4}' "$RESULTS/$1.csv"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
seconds() { awk -v a="$1" 'BEGIN {printf "%.3f", a}'; }
mb() { awk '{printf "%.1f", $1 * 1024 / 1e6}' "$1"; }  # time -v gives KiB; MB are 10^6 bytes

echo
echo "Scan times on $(nproc) cores, warm cache: median of $RUNS runs (hyperfine); peak memory from /usr/bin/time -v."
echo
echo "| Fixture | Command | Median (s) | Max RSS (MB) | Sorvane / this |"
echo "|---|---|---:|---:|---:|"
for name in "${fixture_names[@]}"; do
  s=$(median "$name" sorvane)
  first=1
  for tool in "${tools[@]}"; do
    m=$(median "$name" "$tool")
    rss=$(mb "$RESULTS/$name.$tool.rss")
    # shellcheck disable=SC2016  # backticks are markdown here
    case $tool in
      sorvane) label='`sorvane --list`' ;;
      du) label='`du -sx`' ;;
      ncdu) label='`ncdu -x -o /dev/null`' ;;
      gdu) label='`gdu -n -x`' ;;
      floor) label='floor (2 threads, list + stat)' ;;
    esac
    if [ $first -eq 1 ]; then
      fixture="$name: $(cat "$RESULTS/$name.size")"
      first=0
    else
      fixture=""
    fi
    if [ "$tool" = sorvane ]; then r="1.00"; else r=$(ratio "$s" "$m"); fi
    echo "| $fixture | $label | $(seconds "$m") | $rss | $r |"
  done
done
echo
order=$(awk '/^median_seconds/ {print $2}' "$RESULTS/order.txt")
echo "BuildOrder of 1,000,000 entries full of ties: median $(seconds "$order") s over 5 runs."
echo

# The issue's targets, measured.
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN {print (v <= lim) ? "met" : "not met"}'; }
rss_tree=$(mb "$RESULTS/tree.sorvane.rss")
echo "| Target | Measured | |"
echo "|---|---:|---|"
for name in tree usr; do
  s=$(median "$name" sorvane)
  r=$(ratio "$s" "$(median "$name" du)")
  echo "| $name: at most 0.6 x du | $r | $(verdict "$r" 0.6) |"
  r=$(ratio "$s" "$(median "$name" gdu)")
  echo "| $name: below gdu | $r | $(verdict "$r" 0.999) |"
  r=$(ratio "$s" "$(median "$name" floor)")
  echo "| $name: within 1.2 x the floor | $r | $(verdict "$r" 1.2) |"
done
r=$(ratio "$(median chain sorvane)" "$(median chain du)")
echo "| chain of 2,000: within 2 x du | $r | $(verdict "$r" 2) |"
echo "| BuildOrder of 1,000,000: under 0.5 s | $(seconds "$order") s | $(verdict "$order" 0.5) |"
echo "| peak memory on the tree: under 20 MB | $rss_tree MB | $(verdict "$rss_tree" 20) |"
