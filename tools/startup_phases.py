#!/usr/bin/env python3
"""Measures where the start-up of a world goes, phase by phase.

Runs each given game binary several times, interleaved (A B A B ...), from a
scratch game root of its own (a copy of the binary in bin/, links to the
repository's data/ and debug_server/, saves/ emptied before every run, so each
run builds a fresh world), and prints per binary the median of every phase,
the total and the peak resident memory, with the machine's load.

The phases end at lines the game prints anyway:
  libs   the definition libraries (to the "seed:" line)
  world  the terrain and the managers (to "Preparing world")
  prep   cities, ropes and the waypoint graph (to "Starting server")
  web    network and debug web server (to "World initialization complete.")
  save   --create_only only: the save (to "Saving world...")
  exit   the save's end and the shutdown
With --server the world starts as a normal server instead; the run ends at its
first tick (the completion line): "total" and the peak memory are taken there,
then the server is told to stop on its console.

  python3 tools/startup_phases.py --runs 5 --size 250 build/bin/quillmarsh old/quillmarsh
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
PHASES = [("libs", "initializeWorld:268"), ("world", "Preparing world"), ("prep", "Starting server"),
          ("web", "World initialization complete."), ("save", "Saving world...")]


def make_root(binary, parent, index):
    root = Path(parent) / f"root{index}"
    (root / "bin").mkdir(parents=True)
    shutil.copy2(binary, root / "bin" / "quillmarsh")
    for folder in ("data", "debug_server"):
        (root / folder).symlink_to(REPOSITORY / folder)
    return root


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(root, args):
    shutil.rmtree(root / "saves", ignore_errors=True)
    command = ["./quillmarsh", "--disable_graphics", "--seed", str(args.seed), "--world_size", str(args.size),
               "--debug_port", str(args.debug_port), "--port", str(args.port)]
    command += [] if args.server else ["--create_only"]
    command += [] if args.generated else ["--flat_terrain"]
    start = time.monotonic()
    game = subprocess.Popen(command, cwd=root / "bin", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    reached = {}
    row = {}
    for line in game.stdout:
        now = time.monotonic() - start
        for name, mark in PHASES:
            if mark in line and name not in reached:
                reached[name] = now
        if args.server and "World initialization complete." in line:
            row["total"] = now
            row["peakMB"] = peak_kb(game.pid) / 1024
            game.stdin.write("stop\nstop\nstop\n")
            game.stdin.flush()
            break
    game.stdin.close()
    for _ in game.stdout:
        pass
    _, _, usage = os.wait4(game.pid, 0)
    reached["exit"] = time.monotonic() - start
    previous = 0.0
    for name in [phase for phase, _ in PHASES] + ["exit"]:
        if args.server and name in ("save", "exit"):
            continue
        at = reached.get(name, previous)
        row[name] = at - previous
        previous = at
    if not args.server:
        row["total"] = reached["exit"]
        row["peakMB"] = usage.ru_maxrss / 1024
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", type=int, default=250)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--generated", action="store_true", help="a generated world instead of a flat one")
    parser.add_argument("--server", action="store_true", help="start a normal server, up to its first tick")
    parser.add_argument("--port", type=int, default=18839)
    parser.add_argument("--debug_port", type=int, default=18838)
    args = parser.parse_args()

    print(f"load before: {os.getloadavg()}")
    with tempfile.TemporaryDirectory(prefix="startup_phases_") as scratch:
        roots = [make_root(binary, scratch, index) for index, binary in enumerate(args.binaries)]
        rows = {binary: [] for binary in args.binaries}
        for _ in range(args.runs):
            for binary, root in zip(args.binaries, roots):
                rows[binary].append(run_once(root, args))
    for binary, runs in rows.items():
        medians = " ".join(f"{key}={statistics.median(run[key] for run in runs):.3f}" for key in runs[0])
        print(f"{binary}: {medians}")
    print(f"load after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
