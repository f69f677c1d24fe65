#!/usr/bin/env bash
# Starts a private Xvfb on a display no other X server holds and prints
# "<display number> <process id>" once it takes connections; the caller ends
# it by that id. Another run (a second checkout, a developer's own server)
# may hold any fixed number, so Xvfb picks the free one itself (-displayfd).
# Exits 1, printing nothing, when no server came up within 10 s.
set -euo pipefail
number_file="$(mktemp)"
trap 'rm -f "$number_file"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
pid=$!
# Xvfb writes the number once it listens.
for _ in $(seq 100); do
  if [ -s "$number_file" ]; then
    echo "$(head -n 1 "$number_file") $pid"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
echo "Error. Xvfb did not start." >&2
exit 1
