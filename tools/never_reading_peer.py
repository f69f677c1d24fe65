#!/usr/bin/env python3
"""The memory one connection that never reads makes a server hold.

Starts a headless flat server (size 16) from a throw-away game root, joins it
as a raw UDP peer on loopback (version request, ticket, ticketed request),
then sends tick requests at RATE a second for SECONDS and never reads what
comes back: the answers pile up in the server's send queue for that peer.
Prints the server's resident memory before the flood and the most it reached.

    tools/never_reading_peer.py [--program PATH] [--seconds 60] [--rate 20000]

PROGRAM defaults to this checkout's bin/quillmarsh; give another build's to
compare (run both at once for the same load).
"""
import argparse
import os
import socket
import struct
import subprocess
import tempfile
import time

TYPE, COUNT, MAJOR, MINOR, PATCH, CONNECTION_ID = 0, 4, 5, 6, 7, 10
VERSION_CHECK_REQUEST_EVENT, TICK_REQUEST_EVENT = 1, 4


def record(key, fmt, value):
    body = struct.pack("<" + fmt, value)
    return struct.pack("<BH", key, len(body)) + body


def packet(*records):
    return bytes([len(records)]) + b"".join(records)


def version_request(ticket=None):
    records = [record(TYPE, "I", VERSION_CHECK_REQUEST_EVENT), record(COUNT, "I", 1), record(MAJOR, "i", 0),
               record(MINOR, "i", 1), record(PATCH, "i", 2169)]
    if ticket is not None:
        records.append(struct.pack("<BH", CONNECTION_ID, 8) + ticket)
    return packet(*records)


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) * 1024
    return 0


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(repo, "bin", "quillmarsh"))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rate", type=int, default=20000)
    options = parser.parse_args()

    root = tempfile.mkdtemp(prefix="never_reading_peer.")
    os.makedirs(os.path.join(root, "bin"))
    os.symlink(os.path.abspath(options.program), os.path.join(root, "bin", "quillmarsh"))
    os.symlink(os.path.join(repo, "data"), os.path.join(root, "data"))
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    output = os.path.join(root, "stdout.txt")
    with open(output, "w") as out:
        server = subprocess.Popen([os.path.join(root, "bin", "quillmarsh"), "--disable_graphics", "--flat_terrain",
                                   "--world_size", "16", "--world_name", "never_reading", "--port", str(port),
                                   "--debug_port", "0"],
                                  stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL,
                                  cwd=os.path.join(root, "bin"))
    try:
        deadline = time.time() + 60
        while "World initialization complete." not in open(output).read():
            if time.time() > deadline or server.poll() is not None:
                raise SystemExit("the server did not start")
            time.sleep(0.1)
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        peer.bind(("127.0.0.1", 0))
        peer.settimeout(5)
        address = ("127.0.0.1", port)
        peer.sendto(version_request(), address)
        ticket = peer.recv(1400)[-8:]
        peer.sendto(version_request(ticket), address)
        peer.recv(1400)
        time.sleep(1)
        before = resident_bytes(server.pid)
        most = before
        sent = 1
        start = time.time()
        sampled = start
        while time.time() - start < options.seconds:
            due = int((time.time() - start) * options.rate)
            while sent - 1 < due:
                sent += 1
                peer.sendto(packet(record(TYPE, "I", TICK_REQUEST_EVENT), record(COUNT, "I", sent)), address)
            if time.time() - sampled >= 1:
                sampled = time.time()
                most = max(most, resident_bytes(server.pid))
            time.sleep(0.0005)
        most = max(most, resident_bytes(server.pid))
        print("%d tick requests in %.0f s; server resident memory %.1f MB before, at most %.1f MB: %.1f MB held; "
              "load %.1f" % (sent - 1, options.seconds, before / 1e6, most / 1e6, (most - before) / 1e6,
                           os.getloadavg()[0]))
    finally:
        server.stdin.write(b"stop\n")
        server.stdin.flush()
        server.wait(30)


if __name__ == "__main__":
    main()
