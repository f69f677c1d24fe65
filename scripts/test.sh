#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh            the whole suite
# Environment: BUILD_DIR (default build), JOBS (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

# No source may include a header of a layer above its own (tools/layers.txt);
# the check takes a second, so a run stops on it before building anything.
if ! python3 tools/check_layers.py; then
  echo "Error. An include crosses the layers upward (above); see tools/layers.txt." >&2
  exit 1
fi

build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"

# Line tables are all that the tests and their crash logs need; a developer's
# own build keeps full debug information unless asked otherwise. Both builds
# here compile in unity batches: about a third of the CPU time of one unit a
# file, and this build is made from scratch on every CI machine.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARSH_DEBUG_INFO=lines -DQUILLMARSH_UNITY=ON
cmake --build "$build_dir" -j "$jobs"

# Window tests need an X server; start a private one when none is given, on
# whichever display number is free.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  if xvfb="$(bash scripts/start_xvfb.sh)"; then
    read -r xvfb_display xvfb_pid <<<"$xvfb"
    export DISPLAY=":$xvfb_display"
  else
    echo "No private X server: the window tests skip." >&2
  fi
fi

# ctest runs one process per test suite; each writes gtest's report of its
# cases into tests/results/, from which the closing line counts them.
summary="$(mktemp)"
tsan_summary="$(mktemp)"
trap 'rm -f "$summary" "$tsan_summary"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
rm -rf "$build_dir/tests/results"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" | tee "$summary"

# Code that worker threads share is also run under ThreadSanitizer; that build
# compiles only the test files holding such tests.
tsan_dir="${build_dir}-tsan"
# Optimised lightly and with line tables only: it is built for the race
# reports, and this keeps the second build cheap.
cmake -S . -B "$tsan_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DQUILLMARSH_TSAN=ON -DQUILLMARSH_BUILD_BENCH=OFF -DQUILLMARSH_THREAD_TESTS_ONLY=ON -DQUILLMARSH_UNITY=ON
cmake --build "$tsan_dir" -j "$jobs" --target quillmarsh_tests
# That build holds only the cases whose names hold "Threads" or "Threaded".
rm -rf "$tsan_dir/tests/results"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$tsan_dir" --output-on-failure -j "$jobs" | tee "$tsan_summary"

# One closing line over both runs, counting test cases.
python3 scripts/count_tests.py "$build_dir" "$summary" "$tsan_dir" "$tsan_summary"
