#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh            the whole suite
# Environment: BUILD_DIR (default build), JOBS (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs"

# Window tests need an X server; start a private one when none is given.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
fi

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

# Code that worker threads share is also run under ThreadSanitizer.
tsan_dir="${build_dir}-tsan"
# Optimised lightly and with line tables only: it is built for the race
# reports, and this keeps the second build cheap.
cmake -S . -B "$tsan_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DQUILLMARSH_TSAN=ON -DQUILLMARSH_BUILD_BENCH=OFF
cmake --build "$tsan_dir" -j "$jobs" --target quillmarsh_tests
TSAN_OPTIONS="halt_on_error=1" "$tsan_dir/tests/quillmarsh_tests" --gtest_filter='*Threads*:*Threaded*'
