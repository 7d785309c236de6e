#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), the Qt-free tests under ThreadSanitizer
# (build-tsan/), the fuzzers for a bounded time (build-fuzz/), then the suite itself
# (build/). Arguments go to every ctest run (./test.sh -R ListCommand).
# SORVANE_QUICK=1 runs the suite alone, for a quick look while working.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

failed=()
if [ "${SORVANE_QUICK:-0}" != 1 ]; then
  bash "$SORVANE_ROOT/scripts/sanitizer_tests.sh" address "$@" || failed+=("AddressSanitizer and UBSan run")
  bash "$SORVANE_ROOT/scripts/sanitizer_tests.sh" thread "$@" || failed+=("ThreadSanitizer run")
  bash "$SORVANE_ROOT/scripts/fuzz_tests.sh" || failed+=("fuzzers")
fi

status=0
ctest --test-dir "$SORVANE_BUILD" --output-on-failure -j"$(nproc)" "$@" || status=$?
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
exit $status
