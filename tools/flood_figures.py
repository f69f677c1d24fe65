#!/usr/bin/env python3
"""How a server serves its player and its newcomers under a flood from many addresses.

Starts a headless flat server (size 16) from a throw-away game root and, on
loopback only, logs in one raw player (127.0.0.1) that sends PLAYER_RATE tick
requests a second, while FLOODERS processes send FLOOD datagrams a second in
all from SOURCES sockets, each on its own address from 127.0.1.0 up (the
whole of 127.0.0.0/8 is this machine's loopback). KIND is `garbage` (40
random bytes) or `version` (a well-formed version request, as a client's
first, whose tickets are never returned). After a second of flood, NEWCOMERS
raw peers (127.0.0.2 up) ask to join as a client does: a version request
every second until a verdict comes, the ticket returned as it arrives; with
--client, a real headless client of the same program starts then too. Every
flood stops after SECONDS.

Prints, per run: the player's requests answered within 100 ms (answers are
matched to requests in order), answered at all, the newcomers admitted within
5 s and the slowest admission, the server's ticks a second (read from the
tick answers), the flood rate reached, and when the real client's connection
opened.

    tools/flood_figures.py [--program PATH] [--kind garbage|version] [--flood 20000]
                           [--sources 1000] [--flooders 4] [--newcomers 10] [--player_rate 200]
                           [--seconds 6] [--runs 1] [--client]

PROGRAM defaults to this checkout's bin/quillmarsh; give another build's to
compare (run one after the other, or both at once for the same load).
"""
import argparse
import collections
import multiprocessing
import os
import random
import resource
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import time

TYPE, TICK, COUNT, MAJOR, MINOR, PATCH, ACCEPTED, CONNECTION_ID, PROFILE_UID = 0, 1, 4, 5, 6, 7, 8, 10, 135
VERSION_CHECK_REQUEST_EVENT, VERSION_CHECK_EVENT, TICK_EVENT, TICK_REQUEST_EVENT = 1, 2, 3, 4
PROFILE_SETUP_REQUEST_EVENT, CREATURE_SETUP_REQUEST_EVENT = 59, 60
FIRST_FLOOD_ADDRESS = 0x7F000100  # 127.0.1.0
LOOPBACK = 0x7F000001


def record(key, fmt, value):
    body = struct.pack("<" + fmt, value) if fmt else value
    return struct.pack("<BH", key, len(body)) + body


def packet(*records):
    return bytes([len(records)]) + b"".join(records)


def version_request(ticket=0, count=1):
    return packet(record(TYPE, "I", VERSION_CHECK_REQUEST_EVENT), record(COUNT, "I", count), record(MAJOR, "i", 0),
                  record(MINOR, "i", 1), record(PATCH, "i", 2169), record(CONNECTION_ID, "Q", ticket))


def parse(data):
    """The records of a datagram by key, or None when it is not whole."""
    fields = {}
    at = 1
    for _ in range(data[0] if data else 0):
        if at + 3 > len(data):
            return None
        key, length = data[at], data[at + 1] + 256 * data[at + 2]
        fields[key] = data[at + 3:at + 3 + length]
        at += 3 + length
    return fields


def kind_of(fields):
    return struct.unpack("<I", fields[TYPE])[0] if fields and TYPE in fields else None


def dotted(address):
    return socket.inet_ntoa(struct.pack(">I", address))


def flood(server, kind, rate, addresses, seconds, ready, go):
    """One flooding process: its share of the addresses and of the rate."""
    sockets = []
    for address in addresses:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((dotted(address), 0))
        s.setblocking(False)
        sockets.append(s)
    rng = random.Random(len(addresses) * 7919 + addresses[0])
    if kind == "garbage":
        payloads = [bytes(rng.getrandbits(8) for _ in range(40)) for _ in range(997)]
    else:
        payloads = [version_request()]
    ready.put(len(sockets))
    go.wait()
    sent = 0
    start = time.monotonic()
    end = start + seconds
    while True:
        now = time.monotonic()
        if now >= end:
            break
        due = int((now - start) * rate)
        while sent < due:
            try:
                sockets[sent % len(sockets)].sendto(payloads[sent % len(payloads)], server)
            except (BlockingIOError, ConnectionRefusedError):
                pass
            sent += 1
        time.sleep(0.0005)
    ready.put(sent / seconds)


class Newcomer:
    def __init__(self, address, server):
        self.server = server
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((dotted(address), 0))
        self.socket.setblocking(False)
        self.admitted = None
        self.asked = None
        self.ticket_answered = None

    def ask(self, now):
        # As a client: a version request a heartbeat, at most one ticket answered in it.
        if self.admitted is None and (self.asked is None or now - self.asked >= 1.0):
            if self.asked is None:
                self.first = now
            self.asked = now
            self.ticket_answered = None
            self.socket.sendto(version_request(), self.server)

    def read(self, now):
        while True:
            try:
                data = self.socket.recv(1400)
            except BlockingIOError:
                return
            fields = parse(data)
            if kind_of(fields) != VERSION_CHECK_EVENT:
                continue
            if ACCEPTED in fields:
                if fields[ACCEPTED] != b"\x00" and self.admitted is None:
                    self.admitted = now - self.first
            elif CONNECTION_ID in fields and self.ticket_answered is None:
                self.ticket_answered = now
                self.socket.sendto(version_request(struct.unpack("<Q", fields[CONNECTION_ID])[0]), self.server)


def join_player(server):
    player = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    player.bind(("127.0.0.1", 0))
    player.settimeout(5)
    player.sendto(version_request(), server)
    fields = parse(player.recv(1400))
    player.sendto(version_request(struct.unpack("<Q", fields[CONNECTION_ID])[0]), server)
    while ACCEPTED not in (fields := parse(player.recv(1400))):
        pass
    profile = packet(record(TYPE, "I", PROFILE_SETUP_REQUEST_EVENT), record(COUNT, "I", 2),
                     record(PROFILE_UID, None, struct.pack("<Q", 100) + b"f" * 100), record(CONNECTION_ID, "Q", 0))
    player.sendto(profile, server)
    deadline = time.monotonic() + 10
    while kind_of(parse(player.recv(1400))) != CREATURE_SETUP_REQUEST_EVENT:
        if time.monotonic() > deadline:
            raise SystemExit("the player was not logged in")
    player.setblocking(False)
    return player


def game_root(options, repo):
    """A throw-away root: bin/quillmarsh links to the program, data to this checkout's."""
    root = tempfile.mkdtemp(prefix="flood_figures.")
    os.makedirs(os.path.join(root, "bin"))
    os.symlink(os.path.abspath(options.program), os.path.join(root, "bin", "quillmarsh"))
    os.symlink(os.path.join(repo, "data"), os.path.join(root, "data"))
    return root


def run(options, repo):
    root = game_root(options, repo)
    client_root = game_root(options, repo) if options.client else None
    client = None
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    output = os.path.join(root, "stdout.txt")
    with open(output, "w") as out, open(os.path.join(root, "stderr.txt"), "w") as err:
        server = subprocess.Popen([os.path.join(root, "bin", "quillmarsh"), "--disable_graphics", "--flat_terrain",
                                   "--world_size", "16", "--world_name", "flood_figures", "--port", str(port),
                                   "--debug_port", "0"],
                                  stdin=subprocess.PIPE, stdout=out, stderr=err, cwd=os.path.join(root, "bin"))
    address = ("127.0.0.1", port)
    workers = []
    try:
        deadline = time.monotonic() + 120
        while "World initialization complete." not in open(output).read():
            if time.monotonic() > deadline or server.poll() is not None:
                raise SystemExit("the server did not start")
            time.sleep(0.1)
        player = join_player(address)

        ready = multiprocessing.Queue()
        go = multiprocessing.Event()
        sources = [FIRST_FLOOD_ADDRESS + i for i in range(options.sources)]
        for k in range(options.flooders):
            mine = sources[k::options.flooders]
            worker = multiprocessing.Process(target=flood, args=(address, options.kind, options.flood / options.flooders,
                                                                 mine, options.seconds, ready, go))
            worker.start()
            workers.append(worker)
        for _ in workers:
            ready.get(timeout=60)
        newcomers = [Newcomer(LOOPBACK + 1 + i, address) for i in range(options.newcomers)]
        go.set()

        client_opened = None
        client_checked = 0
        sent_at = collections.deque()
        asked = answered = on_time = 0
        ticks = []
        start = time.monotonic()
        next_send = start
        end = start + options.seconds
        while True:
            now = time.monotonic()
            if now >= end + 0.5 and not sent_at:
                break
            if now >= end + 4:
                break
            if now < end and now >= next_send:
                player.sendto(packet(record(TYPE, "I", TICK_REQUEST_EVENT), record(COUNT, "I", 3 + asked)), address)
                sent_at.append(now)
                asked += 1
                next_send += 1.0 / options.player_rate
            if now - start >= 1.0 and now < end:
                for newcomer in newcomers:
                    newcomer.ask(now)
                if client_root and client is None:
                    client_start = now
                    client = subprocess.Popen([os.path.join(client_root, "bin", "quillmarsh"), "--disable_graphics",
                                               "--ip", "127.0.0.1", "--port", str(port), "--world_size", "16"],
                                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, cwd=os.path.join(client_root, "bin"))
            if client is not None and client_opened is None and now - client_checked >= 0.05:
                # The player was the first connection from 127.0.0.1, the client is the second.
                client_checked = now
                if open(output).read().count("New connection from 127.0.0.1:") >= 2:
                    client_opened = now - client_start
            readable, _, _ = select.select([player] + [n.socket for n in newcomers], [], [], 0.001)
            now = time.monotonic()
            for newcomer in newcomers:
                if newcomer.socket in readable:
                    newcomer.read(now)
            if player in readable:
                while True:
                    try:
                        data = player.recv(1400)
                    except BlockingIOError:
                        break
                    fields = parse(data)
                    if kind_of(fields) != TICK_EVENT or not sent_at:
                        continue
                    latency = now - sent_at.popleft()
                    answered += 1
                    on_time += latency <= 0.1
                    ticks.append((now, struct.unpack("<I", fields[TICK])[0]))
        rates = [ready.get(timeout=30) for _ in workers]
        admitted = [n.admitted for n in newcomers if n.admitted is not None]
        within = sum(1 for a in admitted if a <= 5.0)
        tick_rate = (ticks[-1][1] - ticks[0][1]) / (ticks[-1][0] - ticks[0][0]) if len(ticks) > 1 else 0
        print("%s %s flood %d/s from %d addresses (reached %.0f/s), load %.1f: player %d of %d answered within 100 ms "
              "(%.1f %%), %d answered; newcomers %d of %d admitted within 5 s (%d in all, slowest %s); server %.1f "
              "ticks/s%s" % (options.program, options.kind, options.flood, options.sources, sum(rates),
                           os.getloadavg()[0], on_time, asked, 100.0 * on_time / max(asked, 1), answered, within,
                           len(newcomers), len(admitted), "%.2f s" % max(admitted) if admitted else "-", tick_rate,
                           "" if not options.client else "; real client connected after %.2f s" % client_opened
                           if client_opened is not None else "; real client not connected"),
              flush=True)
    finally:
        if client is not None:
            client.stdin.write(b"stop\n")
            client.stdin.flush()
            try:
                client.wait(30)
            except subprocess.TimeoutExpired:
                client.kill()
                client.wait()
        for worker in workers:
            worker.join(30)
            if worker.is_alive():
                worker.terminate()
        if server.poll() is None:
            server.stdin.write(b"stop\n")
            server.stdin.flush()
            try:
                server.wait(30)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        for folder in (root, client_root):
            if folder:
                shutil.rmtree(folder, ignore_errors=True)


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(repo, "bin", "quillmarsh"))
    parser.add_argument("--kind", choices=["garbage", "version"], default="garbage")
    parser.add_argument("--flood", type=int, default=20000, help="datagrams a second, all sources together")
    parser.add_argument("--sources", type=int, default=1000, help="flooding sockets, one address each (at most 60000)")
    parser.add_argument("--flooders", type=int, default=4, help="flooding processes")
    parser.add_argument("--player_rate", type=int, default=200, help="the player's tick requests a second")
    parser.add_argument("--newcomers", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=6, help="the flood's length (at most 60)")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--client", action="store_true", help="a real headless client joins too")
    options = parser.parse_args()
    # Bounded, and on loopback only: the newcomers stay below 127.0.1.0, the
    # flood's addresses within 127.0.0.0/8.
    if (not 1 <= options.sources <= 60000 or not 0 < options.seconds <= 60 or not 0 <= options.flood <= 200000
            or not 0 <= options.newcomers <= 250 or not 1 <= options.flooders <= 16):
        raise SystemExit("sources 1 to 60000, seconds up to 60, flood up to 200000 a second, newcomers up to 250, "
                         "flooders 1 to 16")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, options.sources + 256)), hard))
    for _ in range(options.runs):
        run(options, repo)


if __name__ == "__main__":
    main()
