#!/usr/bin/env bash
# Builds Sorvane a second time with sanitizers and runs its tests there:
#   scripts/sanitizer_tests.sh address [CTEST ARGS]
#       AddressSanitizer and UndefinedBehaviorSanitizer, every test, in build-asan/
#   scripts/sanitizer_tests.sh thread [CTEST ARGS]
#       ThreadSanitizer, the Qt-free tests, in build-tsan/ (Qt is not built for it, so the
#       window's tests would report Qt's own races)
# A sanitizer report anywhere fails the run: in a test, the test fails; in a program a test
# starts, the program exits with an error status. Beyond that, reports written to the log
# folder and report lines in the tests' output fail the run whatever the tests made of them.
# (With AddressSanitizer and UBSan in one program, GCC's UBSan writes to stderr whatever
# log_path says; the other reports go to the log folder.)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:?address or thread}
shift
case $kind in
  address) build=$ROOT/build-asan; options=(-DSORVANE_SANITIZE=address,undefined) ;;
  thread) build=$ROOT/build-tsan; options=(-DSORVANE_SANITIZE=thread -DSORVANE_GUI=OFF) ;;
  *) echo "sanitizer_tests.sh: address or thread, not $kind" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  # -O1: fast enough to run, still close to what the sanitizer saw in the source.
  cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DSORVANE_BENCH=OFF -DSORVANE_PACKAGE_TESTS=OFF "${options[@]}" >&2
fi
# Tools the build runs (the icon renderer) are sanitized too; their leaks are not the point.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j"$(nproc)" >&2

logs=$build/sanitizer-logs
rm -rf "$logs"
# Tests run programs as nobody too: they must be able to write their reports here.
mkdir -p "$logs" && chmod 1777 "$logs"
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
# In a program with both, UBSan's log_path is the one both follow.
export UBSAN_OPTIONS="log_path=$logs/asan:halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="log_path=$logs/tsan:halt_on_error=1:second_deadlock_stack=1"

# AddressSanitizer's dlopen() runs from its own library, whose run path is not the
# program's: the program finds its window library through this instead.
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" 2>&1 | tee "$build/ctest.log" || status=1
markers='runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|ThreadSanitizer: '
if grep -Eq "$markers" "$build/ctest.log"; then
  echo "Sanitizer report lines in the test output ($kind):" >&2
  grep -E "$markers" "$build/ctest.log" >&2
  status=1
fi
if compgen -G "$logs/*" >/dev/null; then
  echo "Sanitizer reports ($kind):" >&2
  for report in "$logs"/*; do
    echo "==> $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
