#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded time, starting from
# its seeds in tests/fuzz/corpus/<target>/. A crash, a failed check, a sanitizer report or a
# leak fails the run and leaves the input in build-fuzz/artifacts/.
#   SORVANE_FUZZ_SECONDS   seconds per target (default 30)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$ROOT/build-fuzz
seconds=${SORVANE_FUZZ_SECONDS:-30}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DSORVANE_FUZZ=ON -DSORVANE_GUI=OFF -DSORVANE_BENCH=OFF >&2
fi
# Configured again first: a target added since the last run is then known to the build.
cmake -S "$ROOT" -B "$build" >&2
targets=()
for source in "$ROOT"/tests/fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >&2

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  # New inputs go to a working corpus; the seeds in the repository stay as they are.
  work=$build/corpus/$target
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s" >&2
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$work" "$ROOT/tests/fuzz/corpus/$target" \
      >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log" >&2
    echo "FAILED: $target (input kept in $build/artifacts/)" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/$target.log" >&2 || true
  fi
done
exit $status
