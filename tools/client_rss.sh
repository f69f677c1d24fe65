#!/usr/bin/env bash
# A windowed client at rest in the start village, its resident memory read
# every 30 s: a headless server (seed 7, size 160) and a windowed client of it
# on loopback, each from a game root of its own in the output folder (the
# client's stored player is made first by a headless client named Tester).
#
#   DISPLAY=:NN tools/client_rss.sh OUT_DIR [MINUTES] [PROGRAM] [PORT]
#
# PROGRAM defaults to this checkout's bin/quillmarsh; give another build's
# program to run a twin beside it (its own OUT_DIR and PORT). OUT_DIR/rss.txt
# gets one line per sample: seconds, VmRSS in kB, the load average.
set -u
repo="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:?usage: tools/client_rss.sh OUT_DIR [MINUTES] [PROGRAM] [PORT]}
minutes=${2:-10}
program=${3:-$repo/bin/quillmarsh}
port=${4:-47311}
[ -n "${DISPLAY:-}" ] || { echo "Error. DISPLAY is not set: the client needs a display (an Xvfb will do)." >&2; exit 1; }
rm -rf "$out"; mkdir -p "$out"
out="$(cd "$out" && pwd)"
make_root() {
  mkdir -p "$1/bin" "$1/saves"
  ln -s "$repo/data" "$1/data"
  ln -s "$repo/debug_server" "$1/debug_server"
  cp "$program" "$1/bin/quillmarsh"
}
make_root "$out/server"
make_root "$out/client"

mkfifo "$out/server.in"
(cd "$out/server/bin" && exec ./quillmarsh --disable_graphics --seed 7 --world_size 160 --world_name village \
  --port "$port" --debug_port 0 --loopback_only <"$out/server.in" >"$out/server.log" 2>&1) &
server=$!
exec 7>"$out/server.in"
for _ in $(seq 600); do grep -q "World initialization complete." "$out/server.log" && break; sleep 1; done

# A headless client makes the profile and the stored player, then leaves.
mkfifo "$out/maker.in"
(cd "$out/client/bin" && exec ./quillmarsh --disable_graphics --ip 127.0.0.1 --port "$port" --name Tester \
  <"$out/maker.in" >"$out/maker.log" 2>&1) &
maker=$!
exec 8>"$out/maker.in"
for _ in $(seq 120); do grep -q "processCreatureControlEvent" "$out/maker.log" && break; sleep 1; done
sleep 3
echo "stop" >&8
wait "$maker"
exec 8>&-
sleep 3

(cd "$out/client/bin" && exec ./quillmarsh --ip 127.0.0.1 --port "$port" --print_times </dev/null \
  >"$out/client.log" 2>&1) &
client=$!
start=$(date +%s)
for n in $(seq 1 $((minutes * 2))); do
  due=$((start + 30 * n)); now=$(date +%s)
  [ "$due" -gt "$now" ] && sleep $((due - now))
  rss=$(awk '/VmRSS/{print $2}' "/proc/$client/status" 2>/dev/null)
  echo "$((30 * n)) ${rss:-gone} $(cut -d' ' -f1 /proc/loadavg)" >>"$out/rss.txt"
  [ -n "$rss" ] || break
done
kill "$client" 2>/dev/null
wait "$client" 2>/dev/null
echo "stop" >&7
wait "$server"
exec 7>&-
cat "$out/rss.txt"
