#!/usr/bin/env python3
"""Two windowed players on one server, played from outside as a player would.

Starts a headless server of a generated world and two windowed clients of it,
each in a throw-away root of its own (the real data linked beside it) and on a
private Xvfb of its own. The second client talks to the server through a relay
in this script that sends a share of the datagrams each way a second time
(10 to 60 ms later) and holds a share back (30 to 150 ms), as real links do.
Each player was first made by a headless client of its root, so the windowed
client logs the stored player in at once.

Every --walk seconds each window opens its console (Tab), types "/goto q,r,z"
to a cell near its start, sends it and closes the console, as a player's keys
arrive (xdotool). Every --compare seconds the first window pauses the world (P),
4 s later each client's "view 18" (its console on standard input) is compared
with the server's around that client's creature (creatures, items, tile types),
both screens are captured to PNG, and the world goes on. At the end the three
processes are stopped; a summary is printed and written beside the pictures.

    python3 tools/play_two_clients.py --minutes 32 --out /tmp/play

Exit status 0 when every process ended with 0, no line of any holds "Error",
and at least the share --min_equal of the comparisons were equal.
"""

import argparse
import heapq
import os
import random
import re
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import REPOSITORY, Game, controlled, free_port  # noqa: E402

HELD = ("view controlled ", "view creature ", "view stray ", "view item ", "view tile types ")


class ShapedRelay(threading.Thread):
    """A UDP relay for one client: doubles and delays a share of the datagrams each way."""

    def __init__(self, server_port, twice, late, seed, ways="both"):
        super().__init__(daemon=True)
        self.ways = ways
        self.server = ("127.0.0.1", server_port)
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind(("127.0.0.1", 0))
        self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.back.bind(("127.0.0.1", 0))
        self.port = self.front.getsockname()[1]
        self.twice = twice
        self.late = late
        self.draw = random.Random(seed)
        self.client = None
        self.held = []  # (due, order, socket, bytes, to)
        self.order = 0
        self.stopping = False
        self.counts = {"datagrams": 0, "doubled": 0, "late": 0}

    def shape(self, sock, data, to):
        self.counts["datagrams"] += 1
        now = time.monotonic()
        if self.ways != "both" and (sock is self.back) != (self.ways == "up"):
            sock.sendto(data, to)
            return
        first = now
        if self.draw.random() < self.late:
            first = now + self.draw.uniform(0.030, 0.150)
            self.counts["late"] += 1
        copies = [first]
        if self.draw.random() < self.twice:
            copies.append(first + self.draw.uniform(0.010, 0.060))
            self.counts["doubled"] += 1
        for due in copies:
            if due <= now:
                sock.sendto(data, to)
            else:
                self.order += 1
                heapq.heappush(self.held, (due, self.order, sock, data, to))

    def run(self):
        while not self.stopping:
            ready, _, _ = select.select([self.front, self.back], [], [], 0.002)
            for sock in ready:
                data, sender = sock.recvfrom(2048)
                if sock is self.front:
                    self.client = sender
                    self.shape(self.back, data, self.server)
                elif self.client is not None:
                    self.shape(self.front, data, self.client)
            now = time.monotonic()
            while self.held and self.held[0][0] <= now:
                _, _, sock, data, to = heapq.heappop(self.held)
                sock.sendto(data, to)


def make_root(binary):
    root = tempfile.mkdtemp(prefix="quillmarsh_play_")
    os.makedirs(os.path.join(root, "bin"))
    os.makedirs(os.path.join(root, "saves"))
    os.symlink(os.path.abspath(binary), os.path.join(root, "bin", "quillmarsh"))
    os.symlink(os.path.join(REPOSITORY, "data"), os.path.join(root, "data"))
    os.symlink(os.path.join(REPOSITORY, "debug_server"), os.path.join(root, "debug_server"))
    return root


def start_xvfb():
    line = subprocess.run(["bash", os.path.join(REPOSITORY, "scripts", "start_xvfb.sh")], capture_output=True,
                          text=True, check=True).stdout.split()
    return int(line[0]), int(line[1])


def xdotool(display, *arguments):
    subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=f":{display}"), check=False,
                   capture_output=True)


def focus(display):
    xdotool(display, "search", "--sync", "--name", "Quillmarsh", "windowfocus", "--sync")


def type_console_line(display, text):
    focus(display)
    xdotool(display, "key", "Tab")
    time.sleep(0.3)
    xdotool(display, "type", "--delay", "40", text)
    xdotool(display, "key", "Return")
    time.sleep(0.3)
    xdotool(display, "key", "Tab")


def screenshot(display, path):
    dump = subprocess.run(["xwd", "-root", "-display", f":{display}"], capture_output=True, check=False).stdout
    subprocess.run([sys.executable, os.path.join(REPOSITORY, "tools", "xwd_to_png.py"), path], input=dump,
                   check=False)


def view(game, arguments, timeout=15.0):
    before = game.output().count("view end\n")
    game.send(f"view {arguments}")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        text = game.output()
        if text.count("view end\n") > before:
            stop = text.rfind("view end\n")
            start = text.rfind("view controlled", 0, stop)
            return text[start:stop]
        time.sleep(0.05)
    return ""


def held_lines(record):
    return sorted(line for line in record.splitlines() if line.startswith(HELD))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--minutes", type=float, default=32.0)
    parser.add_argument("--walk", type=float, default=40.0, help="seconds between walks typed (40)")
    parser.add_argument("--compare", type=float, default=180.0, help="seconds between comparisons (180)")
    parser.add_argument("--twice", type=float, default=0.05, help="share sent twice on the second link (0.05)")
    parser.add_argument("--late", type=float, default=0.10, help="share held back on the second link (0.10)")
    parser.add_argument("--ways", choices=["both", "up", "down"], default="both",
                        help="which way the second link is shaped: both, towards the server, or the client")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--world_size", type=int, default=160)
    parser.add_argument("--binary", default=os.path.join(REPOSITORY, "bin", "quillmarsh"))
    parser.add_argument("--out", default=tempfile.mkdtemp(prefix="quillmarsh_play_out_"))
    parser.add_argument("--min_equal", type=float, default=0.9)
    parser.add_argument("--apart", action="store_true",
                        help="each walks about its own start (by default both walk about the first one's)")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    log = open(os.path.join(options.out, "summary.txt"), "w", encoding="utf-8")

    def say(text):
        print(text, flush=True)
        log.write(text + "\n")
        log.flush()

    games, displays = [], []
    relay = None
    try:
        server_root = make_root(options.binary)
        port = free_port(socket.SOCK_DGRAM)
        server = Game(server_root, "server", ["--disable_graphics", "--seed", str(options.seed), "--world_size",
                                              str(options.world_size), "--port", str(port), "--debug_port",
                                              str(free_port(socket.SOCK_STREAM)), "--world_name", "play"])
        games.append(server)
        if not server.wait_for("World initialization complete.", 600):
            say("Error. The server did not start.")
            return 1
        relay = ShapedRelay(port, options.twice, options.late, options.seed, options.ways)
        relay.start()

        players = []
        for name, player_port in (("Tester", port), ("Rowan", relay.port)):
            root = make_root(options.binary)
            # The player is made over a clean link: the relay's late datagrams
            # must not outlive the maker's connection.
            maker = Game(root, f"{name}_maker", ["--disable_graphics", "--ip", "127.0.0.1", "--port", str(port),
                                                 "--name", name])
            if controlled(maker, 120) is None:
                say(f"Error. {name}'s headless client got no creature.")
                return 1
            maker.stop(30)
            display, xvfb = start_xvfb()
            displays.append(xvfb)
            os.environ["DISPLAY"] = f":{display}"
            client = Game(root, name, ["--ip", "127.0.0.1", "--port", str(player_port)])
            games.append(client)
            found = controlled(client, 120)
            if found is None:
                say(f"Error. {name}'s window got no creature.")
                return 1
            players.append({"name": name, "game": client, "display": display, "id": found[0], "start": found[1],
                            "equal": 0, "compared": 0})
            say(f"{name}: creature {found[0]} at {found[1]}, display :{display}, port {player_port}")

        draw = random.Random(options.seed)
        end = time.monotonic() + options.minutes * 60
        next_walk = time.monotonic()
        next_compare = time.monotonic() + options.compare
        round_number = 0
        while time.monotonic() < end:
            now = time.monotonic()
            if now >= next_walk:
                for player in players:
                    q, r, z = player["start"] if options.apart else players[0]["start"]
                    target = (q + draw.randint(-8, 8), r + draw.randint(-8, 8), z)
                    type_console_line(player["display"], "/goto {},{},{}".format(*target))
                next_walk = now + options.walk
            if now >= next_compare:
                round_number += 1
                focus(players[0]["display"])
                xdotool(players[0]["display"], "key", "p")
                time.sleep(4)
                for player in players:
                    mine = view(player["game"], "18")
                    theirs = view(server, f"18 {player['id']}")
                    same = bool(mine) and held_lines(mine) == held_lines(theirs)
                    player["compared"] += 1
                    player["equal"] += same
                    picture = os.path.join(options.out, f"{player['name']}_{round_number:02d}.png")
                    screenshot(player["display"], picture)
                    line = f"round {round_number}: {player['name']} view 18 {'equal' if same else 'apart'}"
                    if not same:
                        with open(os.path.join(options.out, f"{player['name']}_{round_number:02d}_views.txt"), "w",
                                  encoding="utf-8") as views:
                            views.write("client:\n" + mine + "\nserver:\n" + theirs)
                        only_client = set(held_lines(mine)) - set(held_lines(theirs))
                        only_server = set(held_lines(theirs)) - set(held_lines(mine))
                        line += f"; client only {sorted(only_client)[:5]}; server only {sorted(only_server)[:5]}"
                    say(line)
                focus(players[0]["display"])
                xdotool(players[0]["display"], "key", "p")
                next_compare = time.monotonic() + options.compare
            time.sleep(0.5)

        statuses = {}
        for player in players:
            statuses[player["name"]] = player["game"].stop(60)
        statuses["server"] = server.stop(180)
        errors = []
        for game in games:
            for line in (game.output() + game.errors()).splitlines():
                if "Error" in line:
                    errors.append(f"{game.name}: {line}")
        compared = sum(p["compared"] for p in players)
        equal = sum(p["equal"] for p in players)
        for player in players:
            say(f"{player['name']}: view 18 equal in {player['equal']} of {player['compared']} comparisons")
        say(f"relay: {relay.counts}")
        say(f"statuses: {statuses}; error lines: {len(errors)}")
        for line in errors[:20]:
            say("  " + line)
        ok = all(s == 0 for s in statuses.values()) and not errors and compared > 0 and \
            equal >= options.min_equal * compared
        say("held" if ok else "did not hold")
        return 0 if ok else 1
    finally:
        for game in games:
            if game.process.poll() is None:
                game.process.kill()
        if relay is not None:
            relay.stopping = True
        for pid in displays:
            try:
                os.kill(pid, 15)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
