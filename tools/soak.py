#!/usr/bin/env python3
"""A long client session against a headless server, watched from outside.

Starts a headless server on a generated world and one client of it on the
loopback address, each a process of the built game in a throw-away root (the
real data linked beside it, so the repository's saves are never touched).
The client's creature walks between two cells with the client's console
`goto`, turning back each time it arrives. Every sample period the resident
memory of both processes is read from /proc; at the end both are stopped with
`stop` (the server saves) and a summary is printed: the memory per minute,
the growth of the client's after the first minute, the walks finished, the
disconnections and the lines that hold "Error".

Exit status 0 when the session held: no disconnection, no error line, both
processes stopped with status 0, at least one walk finished, and the client's
resident memory grew no more than --max_growth_mb after the first minute.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def resident_kb(pid):
    """VmRSS of the process in kB; None once it is gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class Game:
    """One process of the game with its console on a pipe and its output in files."""

    def __init__(self, root, name, arguments):
        self.name = name
        self.out_path = os.path.join(root, f"{name}_out.txt")
        self.err_path = os.path.join(root, f"{name}_err.txt")
        self.out = open(self.out_path, "wb")
        self.err = open(self.err_path, "wb")
        self.process = subprocess.Popen([os.path.join(root, "bin", "quillmarsh")] + arguments, cwd=root,
                                        stdin=subprocess.PIPE, stdout=self.out, stderr=self.err)

    def output(self):
        with open(self.out_path, "rb") as text:
            return text.read().decode("utf-8", "replace")

    def errors(self):
        with open(self.err_path, "rb") as text:
            return text.read().decode("utf-8", "replace")

    def send(self, line):
        if self.process.poll() is None:
            try:
                self.process.stdin.write((line + "\n").encode())
                self.process.stdin.flush()
            except BrokenPipeError:
                pass

    def wait_for(self, text, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.output():
                return True
            if self.process.poll() is not None:
                return text in self.output()
            time.sleep(0.2)
        return False

    def stop(self, seconds):
        """Sends "stop" and waits; kills the process when it does not end in time. Returns its status."""
        self.send("stop")
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        finally:
            self.out.close()
            self.err.close()


CELL = re.compile(r"\((-?\d+),(-?\d+),(-?\d+)\)")


def position(client, timeout=5.0):
    """The client's own idea of its creature's cell, asked through its console."""
    before = client.output().count("pos = ")
    client.send("pos")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        text = client.output()
        if text.count("pos = ") > before:
            match = CELL.search(text, text.rfind("pos = "))
            return tuple(int(v) for v in match.groups()) if match else None
        time.sleep(0.05)
    return None


def controlled(client, timeout):
    """Waits until the client controls a creature; its id and cell, or None."""
    pattern = re.compile(r"view controlled (\d+) pos \((-?\d+),(-?\d+),(-?\d+)\)")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        before = client.output().count("view end")
        client.send("view 0")
        wait_end = time.monotonic() + 5
        while time.monotonic() < wait_end and client.output().count("view end") == before:
            time.sleep(0.05)
        matches = pattern.findall(client.output())
        if matches and matches[-1][0] != "0":
            last = matches[-1]
            return int(last[0]), (int(last[1]), int(last[2]), int(last[3]))
        time.sleep(0.5)
    return None


def walk_until(client, target, seconds):
    """Sends goto and polls the position until the creature stands there."""
    client.send("goto {},{},{}".format(*target))
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(0.5)
        if position(client) == target:
            return True
    return False


# Neighbour offsets of the six directions, as axial (q, r) steps.
DIRECTIONS = [(1, 0), (1, -1), (0, -1), (-1, 0), (-1, 1), (0, 1)]


def find_second_point(client, start, distance):
    """A cell `distance` steps from the start that the creature reaches, and walks back from."""
    for dq, dr in DIRECTIONS:
        for steps in (distance, distance // 2):
            target = (start[0] + dq * steps, start[1] + dr * steps, start[2])
            if walk_until(client, target, 20):
                if walk_until(client, start, 30):
                    return target
                return None
            # Not there: back to the start before the next try.
            walk_until(client, start, 30)
    return None


def count_lines(text, word):
    return sum(1 for line in text.splitlines() if word in line)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--minutes", type=float, default=10.0, help="length of the walking session (10)")
    parser.add_argument("--interval", type=float, default=30.0, help="seconds between memory samples (30)")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--world_size", type=int, default=250)
    parser.add_argument("--distance", type=int, default=6, help="columns between the two points (6)")
    parser.add_argument("--binary", default=os.path.join(REPOSITORY, "bin", "quillmarsh"))
    parser.add_argument("--max_growth_mb", type=float, default=8.0,
                        help="client memory growth allowed after the first minute (8 MB)")
    parser.add_argument("--keep", action="store_true", help="keep the throw-away root (saves and logs)")
    options = parser.parse_args()

    if not os.access(options.binary, os.X_OK):
        print(f"Error. No game program at {options.binary} (build it first).", file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix="quillmarsh_soak_")
    os.makedirs(os.path.join(root, "bin"))
    os.symlink(os.path.abspath(options.binary), os.path.join(root, "bin", "quillmarsh"))
    os.symlink(os.path.join(REPOSITORY, "data"), os.path.join(root, "data"))
    port = free_port(socket.SOCK_DGRAM)
    debug_port = free_port(socket.SOCK_STREAM)
    print(f"root {root}, game port {port}, debug port {debug_port}", flush=True)

    games = []

    def stop_all(*_):
        for game in reversed(games):
            if game.process.poll() is None:
                game.process.kill()
                game.process.wait()
        sys.exit(1)

    signal.signal(signal.SIGINT, stop_all)
    signal.signal(signal.SIGTERM, stop_all)

    server = Game(root, "server", ["--disable_graphics", "--seed", str(options.seed), "--world_size",
                                   str(options.world_size), "--world_name", "soak", "--port", str(port),
                                   "--debug_port", str(debug_port)])
    games.append(server)
    started = time.monotonic()
    if not server.wait_for("World initialization complete.", 900):
        print("Error. The server did not start:\n" + server.output()[-2000:] + server.errors()[-2000:])
        stop_all()
    print(f"server up after {time.monotonic() - started:.0f} s (pid {server.process.pid})", flush=True)

    client = Game(root, "client", ["--disable_graphics", "--ip", "127.0.0.1", "--port", str(port),
                                   "--world_size", str(options.world_size)])
    games.append(client)
    if not client.wait_for("World initialization complete.", 300):
        print("Error. The client did not start:\n" + client.output()[-2000:] + client.errors()[-2000:])
        stop_all()
    found = controlled(client, 120)
    if found is None:
        print("Error. The client got no creature:\n" + client.output()[-2000:])
        stop_all()
    creature, start = found
    print(f"client up (pid {client.process.pid}), creature {creature} at {start}", flush=True)
    other = find_second_point(client, start, options.distance)
    if other is None:
        print("Error. No second point found that the creature walks to and back from.")
        stop_all()
    print(f"walking between {start} and {other}", flush=True)

    samples = []  # (seconds, client kB, server kB, walks)
    walks = 0
    slow_walks = 0
    first_disconnection = None  # seconds into the session
    target = other
    session_start = time.monotonic()
    next_sample = session_start
    end = session_start + options.minutes * 60
    client.send("goto {},{},{}".format(*target))
    leg_start = time.monotonic()
    while True:
        now = time.monotonic()
        if now >= next_sample:
            samples.append((now - session_start, resident_kb(client.process.pid),
                            resident_kb(server.process.pid), walks))
            seconds, client_kb, server_kb, _ = samples[-1]
            print(f"{seconds:6.0f} s  client {client_kb} kB  server {server_kb} kB  walks {walks}", flush=True)
            next_sample += options.interval
        if now >= end or client.process.poll() is not None or server.process.poll() is not None:
            break
        if first_disconnection is None and any("Connection closed" in game.output() for game in games):
            first_disconnection = now - session_start
            print(f"{first_disconnection:6.0f} s  a connection was closed", flush=True)
        if position(client) == target:
            walks += 1
            target = start if target == other else other
            client.send("goto {},{},{}".format(*target))
            leg_start = time.monotonic()
        elif time.monotonic() - leg_start > 60:
            slow_walks += 1
            client.send("goto {},{},{}".format(*target))
            leg_start = time.monotonic()
        time.sleep(0.5)

    crashed = [game.name for game in games if game.process.poll() is not None]
    # Counted before the stop: a client that leaves closes its connection.
    disconnections = sum(count_lines(game.output() + game.errors(), "Connection closed") for game in games)
    client_status = client.stop(60)
    server_status = server.stop(300)
    texts = {game.name: game.output() + game.errors() for game in games}
    errors = {name: count_lines(text, "Error") for name, text in texts.items()}

    print("\nminute  client MB  server MB  walks")
    per_minute = []
    for minute in range(int(options.minutes) + 1):
        nearest = min(samples, key=lambda s: abs(s[0] - 60 * minute), default=None)
        if nearest and abs(nearest[0] - 60 * minute) <= options.interval / 2 and nearest not in per_minute:
            per_minute.append(nearest)
    for seconds, client_kb, server_kb, done in per_minute:
        client_mb = f"{client_kb / 1024:9.1f}" if client_kb else "        -"
        server_mb = f"{server_kb / 1024:9.1f}" if server_kb else "        -"
        print(f"{seconds / 60:6.0f}  {client_mb}  {server_mb}  {done:5d}")
    after_first = [s for s in samples if s[0] >= 60 and s[1]]
    growth_mb = (after_first[-1][1] - after_first[0][1]) / 1024 if len(after_first) >= 2 else 0.0
    server_after = [s for s in samples if s[0] >= 60 and s[2]]
    server_growth_mb = (server_after[-1][2] - server_after[0][2]) / 1024 if len(server_after) >= 2 else 0.0
    print(f"client growth after the first minute: {growth_mb:+.1f} MB; server: {server_growth_mb:+.1f} MB")
    print(f"walks finished {walks}, walks resent after 60 s {slow_walks}")
    print(f"disconnections {disconnections}, error lines: client {errors['client']}, server {errors['server']}")
    print(f"processes that ended early: {', '.join(crashed) or 'none'}; "
          f"stop status: client {client_status}, server {server_status}")

    held = (disconnections == 0 and sum(errors.values()) == 0 and not crashed and client_status == 0
            and server_status == 0 and walks > 0 and growth_mb <= options.max_growth_mb)
    if options.keep or not held:
        print(f"logs kept in {root}")
    else:
        shutil.rmtree(root, ignore_errors=True)
    print("soak held" if held else "soak failed")
    return 0 if held else 1


if __name__ == "__main__":
    sys.exit(main())
