#!/usr/bin/env bash
# Times `sorvane --list` beside du, ncdu, gdu and a two-thread floor scanner of our own, on
# fixtures built once in a temporary folder and on /usr: warm (the fixture in the cache) and
# cold (page cache, dentries and inodes dropped before every run; only as root where
# /proc/sys/vm/drop_caches can be written). Then times BuildOrder on a million entries full
# of ties. Prints a markdown table.
#
# The commands of a fixture run interleaved: each round runs every command once, starting
# one command further along than the round before, so that a change of load on a shared
# machine falls on all of them alike. Each run is timed by hyperfine.
#
#   bench/scan.sh
# Environment:
#   SORVANE_BENCH_DIR   where the fixtures live; kept for the next run when given
#                       (default: a new temporary folder, removed at the end)
#   SORVANE_BUILD_DIR   build Sorvane and the bench programs there instead of build/
#   BENCH_RUNS          warm rounds (default 10)
#   BENCH_COLD_RUNS     cold rounds on the home and tree fixtures (default 3; 0: none)
#   SORVANE_OLD_BIN     another build of sorvane (say, of the commit before a change) to time
#                       beside this one, interleaved with the rest; the table then says how
#                       the new compares with it
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${BENCH_RUNS:-10}
COLD_RUNS=${BENCH_COLD_RUNS:-3}
CORES=$(nproc)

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
  cmake --build "$BUILD" -j"$CORES" --target "${bench_targets[@]}" >&2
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

OLD=${SORVANE_OLD_BIN:-}
if [ -n "$OLD" ] && [ ! -x "$OLD" ]; then
  echo "bench: SORVANE_OLD_BIN '$OLD' is not an executable" >&2
  exit 1
fi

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
for kind in home tree flat chain; do make_fixture "$kind"; done
sync
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

fixture_names=(home tree flat chain usr)
fixture_paths=("$FIXTURES/home" "$FIXTURES/tree" "$FIXTURES/flat" "$FIXTURES/chain" /usr)
cold_fixtures=(home tree)
tools=(sorvane cores du ncdu gdu floor)
[ -n "$OLD" ] && tools+=(old)

command_for() {  # tool path
  case $1 in
    sorvane) echo "$SORVANE --list $2" ;;
    cores) echo "$SORVANE --threads $CORES --list $2" ;;
    du) echo "du -sx $2" ;;
    ncdu) echo "ncdu -x -o /dev/null $2" ;;
    gdu) echo "gdu -n -x $2" ;;
    floor) echo "$FLOOR $2 2" ;;
    old) echo "$OLD --list $2" ;;
  esac
}

label_for() {  # tool
  # shellcheck disable=SC2016  # backticks are markdown here
  case $1 in
    sorvane) echo '`sorvane --list`' ;;
    cores) echo "\`sorvane --threads $CORES --list\` (one per core)" ;;
    du) echo '`du -sx`' ;;
    ncdu) echo '`ncdu -x -o /dev/null`' ;;
    gdu) echo '`gdu -n -x`' ;;
    floor) echo 'floor (2 threads, list + stat)' ;;
    old) echo '`sorvane --list`, old build' ;;
  esac
}

describe() {  # path
  local dirs entries
  dirs=$(find "$1" -xdev -type d 2>/dev/null | wc -l)
  entries=$(find "$1" -xdev 2>/dev/null | wc -l)
  echo "$((entries - 1)) entries, $dirs folders"
}

DROP='sh -c "sync; echo 3 > /proc/sys/vm/drop_caches"'
can_drop() {
  [ "$(id -u)" -eq 0 ] && sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches' 2>/dev/null
}

# Runs every command once per round, each round starting one command further along, and
# appends each time to $RESULTS/<name>.<mode>.<tool>.
timed_rounds() {  # name path mode rounds
  local name=$1 path=$2 mode=$3 rounds=$4
  local n=${#tools[@]} round i tool prepare=()
  [ "$mode" = cold ] && prepare=(--prepare "$DROP")
  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < n; i++)); do
      tool=${tools[$(((round + i) % n))]}
      hyperfine -N --style none --runs 1 "${prepare[@]}" --export-csv "$RESULTS/run.csv" \
        -n "$tool" "$(command_for "$tool" "$path")" >/dev/null
      awk -F, 'NR == 2 {print $2}' "$RESULTS/run.csv" >>"$RESULTS/$name.$mode.$tool"
    done
  done
}

for i in "${!fixture_names[@]}"; do
  name=${fixture_names[$i]}
  path=${fixture_paths[$i]}
  echo "Timing on $name ($path), warm" >&2
  describe "$path" >"$RESULTS/$name.size"
  # Warm the cache, then one untimed round.
  du -sx "$path" >/dev/null 2>&1 || true
  timed_rounds "$name" "$path" warmup 1
  timed_rounds "$name" "$path" warm "$RUNS"
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2046
    /usr/bin/time -v $(command_for "$tool" "$path") >/dev/null 2>"$RESULTS/$name.$tool.time" || true
    awk -F': ' '/Maximum resident set size/ {print $2}' "$RESULTS/$name.$tool.time" >"$RESULTS/$name.$tool.rss"
  done
done

cold_note=""
if [ "$COLD_RUNS" -le 0 ]; then
  cold_note="Cold runs skipped: BENCH_COLD_RUNS is 0."
elif ! can_drop; then
  cold_note="Cold runs skipped: dropping the caches needs root and a writable /proc/sys/vm/drop_caches."
else
  for name in "${cold_fixtures[@]}"; do
    echo "Timing on $name, cold" >&2
    timed_rounds "$name" "$FIXTURES/$name" cold "$COLD_RUNS"
  done
fi
[ -n "$cold_note" ] && echo "$cold_note" >&2

echo "Timing BuildOrder" >&2
"$ORDER" 1000000 5 >"$RESULTS/order.txt"
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

median() {  # fixture mode tool -> seconds, or nothing
  local f="$RESULTS/$1.$2.$3"
  [ -s "$f" ] || return 0
  sort -g "$f" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
seconds() { if [ -n "$1" ]; then awk -v a="$1" 'BEGIN {printf "%.3f", a}'; else echo "-"; fi; }
mb() { awk '{printf "%.1f", $1 * 1024 / 1e6}' "$1"; }  # time -v gives KiB; MB are 10^6 bytes
or_dash() { if [ -n "$1" ]; then echo "$1"; else echo "-"; fi; }

echo
echo "Scan times on $CORES cores: medians of $RUNS warm and $COLD_RUNS cold rounds, commands interleaved," \
  "each run timed by hyperfine; cold runs drop the caches first. Peak memory (warm) from /usr/bin/time -v." \
  "Load average $load_start at the start, $load_end at the end."
[ -n "$cold_note" ] && { echo; echo "$cold_note"; }
echo
echo "| Fixture | Command | Warm (s) | Cold (s) | Max RSS (MB) | Sorvane / this, warm | Sorvane / this, cold |"
echo "|---|---|---:|---:|---:|---:|---:|"
for name in "${fixture_names[@]}"; do
  sw=$(median "$name" warm sorvane)
  sc=$(median "$name" cold sorvane)
  first=1
  for tool in "${tools[@]}"; do
    w=$(median "$name" warm "$tool")
    c=$(median "$name" cold "$tool")
    if [ $first -eq 1 ]; then
      fixture="$name: $(cat "$RESULTS/$name.size")"
      first=0
    else
      fixture=""
    fi
    echo "| $fixture | $(label_for "$tool") | $(seconds "$w") | $(seconds "$c") |" \
      "$(mb "$RESULTS/$name.$tool.rss") | $(or_dash "$(ratio "$sw" "$w")") | $(or_dash "$(ratio "$sc" "$c")") |"
  done
done
echo
order=$(awk '/^median_seconds/ {print $2}' "$RESULTS/order.txt")
echo "BuildOrder of 1,000,000 entries full of ties: median $(seconds "$order") s over 5 runs."
echo

# The targets, measured.
verdict() {  # value limit [at-least]
  if [ -z "$1" ]; then
    echo "not measured"
  else
    awk -v v="$1" -v lim="$2" -v least="${3:-}" 'BEGIN {print (least ? v >= lim : v <= lim) ? "met" : "not met"}'
  fi
}
target() {  # text value limit [at-least]
  echo "| $1 | $(or_dash "$2") | $(verdict "$2" "$3" "${4:-}") |"
}
echo "| Target | Measured | |"
echo "|---|---:|---|"
target "home, cold: at most 0.40 x du" "$(ratio "$(median home cold sorvane)" "$(median home cold du)")" 0.40
target "home, cold: at least 1.4 x faster than one thread per core" \
  "$(ratio "$(median home cold cores)" "$(median home cold sorvane)")" 1.4 at-least
target "flat, warm: at most 0.6 x ncdu" "$(ratio "$(median flat warm sorvane)" "$(median flat warm ncdu)")" 0.6
for name in tree usr; do
  s=$(median "$name" warm sorvane)
  target "$name, warm: at most 0.6 x du" "$(ratio "$s" "$(median "$name" warm du)")" 0.6
  target "$name, warm: below gdu" "$(ratio "$s" "$(median "$name" warm gdu)")" 0.999
  target "$name, warm: within 1.2 x the floor" "$(ratio "$s" "$(median "$name" warm floor)")" 1.2
done
target "chain of 2,000, warm: within 2 x du" "$(ratio "$(median chain warm sorvane)" "$(median chain warm du)")" 2
target "BuildOrder of 1,000,000: under 0.5 s" "$(seconds "$order")" 0.5
rss_tree=$(mb "$RESULTS/tree.sorvane.rss")
target "peak memory on the tree: under 20 MB" "$rss_tree" 20
target "peak memory on home: within 1.1 x one thread per core" \
  "$(ratio "$(cat "$RESULTS/home.sorvane.rss")" "$(cat "$RESULTS/home.cores.rss")")" 1.1

if [ -n "$OLD" ]; then
  echo
  echo "New build against the old one ($OLD): new / old, at most 1.05 each."
  echo
  echo "| Fixture | Warm | Cold | Max RSS | |"
  echo "|---|---:|---:|---:|---|"
  for name in "${fixture_names[@]}"; do
    w=$(ratio "$(median "$name" warm sorvane)" "$(median "$name" warm old)" || true)
    c=$(ratio "$(median "$name" cold sorvane)" "$(median "$name" cold old)" || true)
    m=$(ratio "$(cat "$RESULTS/$name.sorvane.rss")" "$(cat "$RESULTS/$name.old.rss")" || true)
    met=met
    for v in $w $c $m; do [ "$(verdict "$v" 1.05)" = met ] || met="not met"; done
    echo "| $name | $(or_dash "$w") | $(or_dash "$c") | $(or_dash "$m") | $met |"
  done
fi
