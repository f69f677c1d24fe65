#!/usr/bin/env python3
"""Runs a generated world fast-forwarded and reports how its start village
works, read from the debug web server's views only.

    tools/village_report.py --binary build-rel/../bin/quillmarsh --seed 7 --ticks 100000

starts the game headless (--fast_forward), samples the city views every few
seconds until the world tick view reaches --ticks, then prints one table:
crops sown and harvested, food and other items crafted, picks and their
failures, the waiting pool against the number of citizens, open stocking
jobs per item, the citizens' lowest nutrition, and the stock's item kinds at
the start and the end. The process is then killed (no save is written).

    tools/village_report.py --attach 8888

prints the same table for a server that is already running (the start stock
is then unknown).
"""

import argparse
import collections
import json
import os
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

OPEN = ("TASK_WAITING", "TASK_ONGOING")


def view(port, kind, **params):
    query = "&".join(f"{k}={v}" for k, v in params.items())
    url = f"http://127.0.0.1:{port}/getInfo?type={kind}" + ("&" + query if query else "")
    with urllib.request.urlopen(url, timeout=120) as answer:
        return json.loads(answer.read().decode("utf-8"))


def world_tick(port):
    try:
        rows = view(port, "world_tick").get("tick", [])
    except urllib.error.HTTPError:
        return -1  # a game without that view
    return int(rows[0]["tick"]) if rows else -1


def first_city(port):
    cities = view(port, "cities_ids").get("cities", [])
    return cities[0]["city_id"] if cities else None


def stock_kinds(port, city):
    rows = view(port, "city_stocks", city_id=city).get("stocks", [])
    return sorted(r["1_item_name"] for r in rows if int(r["2_item_stock"]) > 0)


class Sampler:
    """What only a series of looks shows: the largest pool, the lowest
    nutrition, the citizens that were seen and then lost, doubled jobs."""

    def __init__(self):
        self.max_pool = 0
        self.max_citizens = 0
        self.min_nutrition = None
        self.seen = set()
        self.max_doubled = 0
        self.doubled_examples = []

    def sample(self, port, city):
        tasks = view(port, "city_tasks", city_id=city).get("tasks", [])
        pool = sum(1 for t in tasks if not t["parent_id"])
        self.max_pool = max(self.max_pool, pool)
        people = view(port, "population", city_id=city).get("population", [])
        self.max_citizens = max(self.max_citizens, len(people))
        for p in people:
            self.seen.add(p["02_id"])
            now = int(p["06_nutrition"].split("/")[0])
            self.min_nutrition = now if self.min_nutrition is None else min(self.min_nutrition, now)
        claims = {c["item_id"]: c["task_id"] for c in view(port, "item_claims", city_id=city).get("claims", [])}
        doubled = doubled_stocking(tasks, claims)
        if len(doubled) > self.max_doubled:
            self.max_doubled = len(doubled)
            self.doubled_examples = doubled[:5]
        return pool, len(people)


def doubled_stocking(tasks, claims):
    """Items wanted by two open stocking jobs: an item that two picks of the
    pool name, or whose claim is held by another task than the pool job whose
    pick names it (a job taken by a citizen holds its items' claims)."""
    jobs = {t["id"] for t in tasks if not t["parent_id"] and t["class"] == "STOCKING"}
    wanted = collections.defaultdict(set)
    for t in tasks:
        if t["type"] == "PICK_ITEM" and t["parent_id"] in jobs and t.get("item_id"):
            wanted[t["item_id"]].add(t["parent_id"])
    doubled = []
    for item, parents in wanted.items():
        holder = claims.get(item, "0")
        if len(parents) > 1 or (holder != "0" and holder not in parents and not any(
                holder == t["id"] and t["parent_id"] in parents for t in tasks)):
            doubled.append(f"item {item} (jobs {' '.join(sorted(parents))}, claim {holder})")
    return doubled


def summarise(log):
    done = collections.Counter()
    for t in log:
        done[(t["type"], t["class"], t["result"])] += 1
    crafted = collections.Counter()
    for t in log:
        if t["type"] in ("CRAFT", "CRAFT_ITEM") and t["result"] == "TASK_COMPLETED":
            # "Craft <recipe> on <station>[ at (q,r,z)]"
            words = t["description"].split()
            crafted[(words[1], words[3] if len(words) > 3 else "?")] += 1
    # Picks that a citizen took; a job withdrawn from the pool closes its
    # untried picks as failed, and those are no failed pick-ups.
    picks = [t for t in log if t["type"] == "PICK_ITEM" and t["result"] not in OPEN and t["creature"]]
    failed = sum(1 for t in picks if t["result"] != "TASK_COMPLETED")
    sown = sum(1 for t in log if t["type"] == "USE_ITEM_ON_TERRAIN" and t["class"] == "PLANTING"
               and t["result"] == "TASK_COMPLETED")
    harvested = sum(1 for t in log if t["type"] == "USE_TILE" and t["class"] == "HARVESTING"
                    and t["result"] == "TASK_COMPLETED")
    harvested_wheat = sum(1 for t in log if t["type"] == "USE_TILE" and t["result"] == "TASK_COMPLETED"
                          and "wheat_ripe" in t["description"])
    stocked = sum(1 for t in log if t["type"] == "STOCK_ITEM" and t["result"] == "TASK_COMPLETED")
    return crafted, len(picks), failed, sown, harvested, harvested_wheat, stocked


FOODS = ("bread", "cooked_meat")
START_TICK = 2000


def report(port, city, start_kinds, sampler, tick, seed, verbose=False, dump=None):
    log = view(port, "task_log", city_id=city).get("tasks", [])
    crafted, picks, failed, sown, harvested, wheat, stocked = summarise(log)
    pool, citizens = sampler.sample(port, city)
    end_kinds = stock_kinds(port, city)
    lost = len(sampler.seen) - citizens
    food = sum(n for (recipe, _), n in crafted.items() if recipe in FOODS)
    kinds = sorted({recipe for recipe, _ in crafted})
    at_stations = sorted({recipe for recipe, station in crafted if station != "self"})
    rows = [
        ("seed / tick", f"{seed} / {tick}"),
        ("citizens (now / most seen / lost)", f"{citizens} / {sampler.max_citizens} / {lost}"),
        ("lowest nutrition seen", str(sampler.min_nutrition)),
        ("crops sown (planting steps done)", str(sown)),
        ("crops harvested (tiles, of them wheat)", f"{harvested} ({wheat})"),
        ("food crafted (bread, cooked meat)", str(food)),
        ("crafts done per recipe", ", ".join(f"{r}@{s}: {n}" for (r, s), n in sorted(crafted.items())) or "-"),
        ("crafted kinds (all / at stations)", f"{len(kinds)} / {len(at_stations)}"),
        ("picks taken by citizens: ended / failed", f"{picks} / {failed} ({100.0 * failed / picks if picks else 0:.1f}%)"),
        ("stockings done", str(stocked)),
        ("waiting pool (now / largest seen / 2 x citizens)", f"{pool} / {sampler.max_pool} / {2 * citizens}"),
        ("items with two open stocking jobs (largest seen)", str(sampler.max_doubled)),
        ("stock kinds at start", f"{len(start_kinds) if start_kinds is not None else '?'}: "
                                 f"{' '.join(start_kinds) if start_kinds else ''}"),
        ("stock kinds at end", f"{len(end_kinds)}: {' '.join(end_kinds)}"),
    ]
    width = max(len(name) for name, _ in rows)
    print(f"| {'what'.ljust(width)} | value |")
    print(f"|{'-' * (width + 2)}|-------|")
    for name, value in rows:
        print(f"| {name.ljust(width)} | {value} |")
    if sampler.doubled_examples:
        print("doubled:", "; ".join(sampler.doubled_examples))
    if dump:
        with open(dump, "w") as out:
            json.dump({"task_log": log, "population": view(port, "population", city_id=city),
                       "stocks": view(port, "city_stocks", city_id=city)}, out)
    if verbose:
        counts = collections.Counter((t["type"], t["class"], t["result"]) for t in log)
        for key, n in sorted(counts.items()):
            print(n, *key)
    sys.stdout.flush()


def wait_for_views(port, process, limit):
    deadline = time.time() + limit
    while time.time() < deadline:
        if process is not None and process.poll() is not None:
            raise SystemExit(f"Error: the game stopped with status {process.returncode} before its views answered.")
        try:
            if first_city(port) is not None:
                return
        except OSError:
            pass
        time.sleep(1)
    raise SystemExit("Error: no city appeared in the views.")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", help="the game binary (its ../data is read)")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--world_size", type=int, default=250)
    parser.add_argument("--ticks", type=int, default=100000)
    parser.add_argument("--debug_port", type=int, default=18880)
    parser.add_argument("--port", type=int, default=16880)
    parser.add_argument("--sample_seconds", type=float, default=5.0)
    parser.add_argument("--log", help="file for the game's own output (default: discarded)")
    parser.add_argument("--verbose", action="store_true", help="also count the city's task log by kind and result")
    parser.add_argument("--dump", help="file for the final task log, population and stock views (JSON)")
    parser.add_argument("--attach", type=int, help="read a running server on this debug port instead")
    args = parser.parse_args()

    if args.attach:
        wait_for_views(args.attach, None, 60)
        city = first_city(args.attach)
        sampler = Sampler()
        report(args.attach, city, None, sampler, world_tick(args.attach), "?", args.verbose, args.dump)
        return

    if not args.binary:
        parser.error("--binary or --attach is needed")
    binary = os.path.abspath(args.binary)
    out = open(args.log, "w") if args.log else subprocess.DEVNULL
    process = subprocess.Popen(
        [binary, "--disable_graphics", "--fast_forward", "--seed", str(args.seed), "--world_size",
         str(args.world_size), "--world_name", f"village_report_{args.seed}_{os.getpid()}", "--debug_port",
         str(args.debug_port), "--port", str(args.port)],
        cwd=os.path.dirname(binary), stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
    try:
        wait_for_views(args.debug_port, process, 900)
        city = first_city(args.debug_port)
        # The founding takes the first ticks and the stock is counted when
        # it is first asked for: the start is read at tick 2,000.
        while world_tick(args.debug_port) < START_TICK:
            time.sleep(0.5)
        start_kinds = stock_kinds(args.debug_port, city)
        sampler = Sampler()
        while True:
            tick = world_tick(args.debug_port)
            if tick >= args.ticks:
                break
            sampler.sample(args.debug_port, city)
            if process.poll() is not None:
                raise SystemExit(f"Error: the game stopped with status {process.returncode} at tick {tick}.")
            time.sleep(args.sample_seconds)
        report(args.debug_port, city, start_kinds, sampler, tick, args.seed, args.verbose, args.dump)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            process.wait()


if __name__ == "__main__":
    main()
