#!/usr/bin/env bash
# Makes the README's screenshots from the real program: each shot starts
# bin/quillmarsh in a private game root (the repository's data, saves of its
# own) on a private Xvfb, drives it with xdotool where a shot needs clicks,
# and captures the screen with xwd. Writes docs/screenshots/*.png.
#   scripts/screenshots.sh [shot ...]     (default: every shot)
# Environment: SCREENSHOT_DISPLAY (default :90).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
display="${SCREENSHOT_DISPLAY:-:90}"
out_dir="$repo/docs/screenshots"
width=1280
height=720

executable="$repo/bin/quillmarsh"
[ -x "$executable" ] || { echo "Error. No built bin/quillmarsh: build first (scripts/test.sh or cmake)." >&2; exit 1; }
for tool in Xvfb xwd xdotool python3; do
  command -v "$tool" >/dev/null || { echo "Error. $tool is missing (scripts/setup.sh installs it)." >&2; exit 1; }
done
mkdir -p "$out_dir"

root="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh game root per shot: bin/ with the executable, the real data and
# debug pages beside it, and saves of its own.
make_root() {
  rm -rf "$root/game"
  mkdir -p "$root/game/bin" "$root/game/saves"
  ln -s "$repo/data" "$root/game/data"
  ln -s "$repo/debug_server" "$root/game/debug_server"
  cp "$executable" "$root/game/bin/quillmarsh"
}

# Starts the program with the given arguments; its output goes to a log.
start_game() {
  make_root
  (cd "$root/game/bin" && exec ./quillmarsh "$@" </dev/null >"$root/game.log" 2>&1) &
  game_pid=$!
}

# Waits until the log holds the text, or fails after the given seconds.
wait_for_log() {
  local text="$1" seconds="$2"
  for _ in $(seq $((seconds * 10))); do
    grep -qF "$text" "$root/game.log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || { echo "Error. The game ended early:" >&2; tail -20 "$root/game.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "Error. \"$text\" did not come within ${seconds} s:" >&2
  tail -20 "$root/game.log" >&2
  exit 1
}

# The game's window alone, by its title.
capture() {
  xwd -name Quillmarsh -silent | python3 "$repo/tools/xwd_to_png.py" "$out_dir/$1.png"
  echo "wrote docs/screenshots/$1.png"
}

stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

# Clicks at a point of the game's window, in window pixels from its top left.
click_at() {
  local window
  window="$(xdotool search --name '^Quillmarsh$' | head -1)"
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.5
}

# Waits until the game's window is shown.
wait_for_window() {
  for _ in $(seq 300); do
    xdotool search --name '^Quillmarsh$' >/dev/null 2>&1 && { sleep 2; return 0; }
    kill -0 "$game_pid" 2>/dev/null || { echo "Error. The game ended early:" >&2; tail -20 "$root/game.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "Error. The game's window did not open." >&2
  exit 1
}

# The start village of a generated world, seed 7, straight from the command
# line, with the whole heads-up display around it.
shot_village() {
  start_game --skip_title --seed 7 --world_name village --port 0 --debug_port 0
  wait_for_log "World initialization complete." 300
  wait_for_window
  sleep 5
  capture village
  stop_game
}

# The title screen, as the program starts without arguments.
shot_title() {
  start_game
  wait_for_window
  capture title
  stop_game
}

# The character creation window of a new world started from the title screen
# ("New World", then "Create World" with the form's defaults); the server
# child generates the world first.
shot_creation() {
  start_game
  wait_for_window
  click_at 600 338
  click_at 800 608
  wait_for_log "World initialization complete." 600
  sleep 5
  capture creation
  stop_game
}

shots=("$@")
[ "${#shots[@]}" -gt 0 ] || shots=(title creation village)
for shot in "${shots[@]}"; do
  "shot_$shot"
done
