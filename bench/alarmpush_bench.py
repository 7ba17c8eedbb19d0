#!/usr/bin/python3
"""Times alarmpush against the same rule written as a plain pymongo script.

For each alarm count N (default 10 000 and 100 000), with no pending message
and with every other alarm already queued, it seeds a scratch database on the
server, runs one program on it, and drops it; then does the same for the
other program on an identical fresh copy. It reports wall time, CPU time
(user + system of the child, threads included) and peak resident memory of
each child, measured through the small launcher rusage_run.c, and prints the
goal lines for the largest N. It asserts nothing.

    /usr/bin/python3 bench/alarmpush_bench.py [build/tools/alarmpush/alarmpush]
        [--sizes 10000,100000] [--host 127.0.0.1] [--python-only]
"""
import argparse
import datetime
import os
import re
import subprocess
import sys
import tempfile
import time

from pymongo import ASCENDING, MongoClient

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BASELINE = os.path.join(HERE, "python_baseline.py")
PYTHON = "/usr/bin/python3"
BATCH = 10000
CREATED_LINE = "Created pending message for alarm"


def alarm_doc(i, start):
    return {
        "ackid": "",
        "name": "bench alarm %d" % (i % 97),
        "code": 100 + i % 50,
        "start_time": start + datetime.timedelta(seconds=i),
        "source_id": "source-%d" % (i % 40),
        "target_id": "unit-%d" % (i % 12),
        "message": "pressure out of range on circuit %d" % (i % 7),
        "evt_source_id": "evt-%08d" % i,
    }


def prepare(client, name, alarmpush, with_program):
    """Makes the collections and the unique index on pending_message.id."""
    client.drop_database(name)
    if with_program:
        # The program creates its collections and indexes on start; on an
        # empty database it finds no alarm and stops.
        subprocess.run([alarmpush, "-h", HOST, "-d", name], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    db = client[name]
    for coll in ("alerts", "pending_message"):
        if coll not in db.list_collection_names():
            db.create_collection(coll)
    db.pending_message.create_index([("id", ASCENDING)], unique=True)


def seed(client, name, n, queued):
    """n alarms; with `queued`, every other alarm already has a pending message."""
    db = client[name]
    start = datetime.datetime(2024, 3, 1, 6, 0, tzinfo=datetime.timezone.utc)
    queued_at = datetime.datetime(2024, 3, 2, 6, 0, tzinfo=datetime.timezone.utc)
    for lo in range(0, n, BATCH):
        hi = min(n, lo + BATCH)
        db.alerts.insert_many([alarm_doc(i, start) for i in range(lo, hi)], ordered=False)
        if queued:
            msgs = [{"id": "evt-%08d" % i, "type": "alerts", "time_stamp": queued_at}
                    for i in range(lo, hi) if i % 2 == 0]
            if msgs:
                db.pending_message.insert_many(msgs, ordered=False)


def build_launcher(tmp):
    """Compiles rusage_run.c (see there why the programs are not started directly)."""
    exe = os.path.join(tmp, "rusage_run")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(HERE, "rusage_run.c")], check=True)
    return exe


def run_child(launcher, argv, log_path):
    """Runs argv with stderr to log_path; answers wall s, CPU s, peak MB, status."""
    report = log_path + ".rusage"
    with open(log_path, "wb") as log:
        t0 = time.perf_counter()
        subprocess.run([launcher, report] + argv, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=log, check=True)
        wall = time.perf_counter() - t0
    with open(report) as f:
        code, user, system, peak_kib = f.read().split()
    os.remove(report)
    return wall, float(user) + float(system), int(peak_kib) / 1024.0, int(code)


def server_cpu_seconds():
    """CPU seconds used so far by the process listening on port 27017, if visible."""
    try:
        out = subprocess.run(["ss", "-Hltnp", "sport = :27017"], capture_output=True,
                             text=True, timeout=5).stdout
        m = re.search(r"pid=(\d+)", out)
        if not m:
            return None
        with open("/proc/%s/stat" % m.group(1)) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks
    except (OSError, subprocess.SubprocessError, ValueError, IndexError):
        return None


def measure(client, tool, argv_for, name, n, queued, alarmpush, have_program, tmp,
            launcher):
    prepare(client, name, alarmpush, have_program and tool == "alarmpush")
    t0 = time.perf_counter()
    seed(client, name, n, queued)
    seed_s = time.perf_counter() - t0
    log_path = os.path.join(tmp, name + ".log")
    s0 = server_cpu_seconds()
    wall, cpu, peak, code = run_child(launcher, argv_for(name), log_path)
    s1 = server_cpu_seconds()
    db = client[name]
    pending = db.pending_message.count_documents({"type": "alerts"})
    with open(log_path, "rb") as f:
        created = sum(1 for line in f if CREATED_LINE.encode() in line)
    client.drop_database(name)
    os.remove(log_path)
    return {
        "tool": tool, "n": n, "queued": queued, "wall": wall, "cpu": cpu, "peak": peak,
        "code": code, "pending": pending, "created": created, "seed": seed_s,
        "server_cpu": None if s0 is None or s1 is None else s1 - s0,
    }


def fmt_row(r):
    srv = "-" if r["server_cpu"] is None else "%.2f" % r["server_cpu"]
    created = "-" if r["tool"] != "alarmpush" else str(r["created"])
    return "%8d %7d  %-9s %8.2f %8.2f %8.1f %4d %9d %8s %8s %7.1f" % (
        r["n"], r["queued"], r["tool"], r["wall"], r["cpu"], r["peak"], r["code"],
        r["pending"], created, srv, r["seed"])


HEADER = "%8s %7s  %-9s %8s %8s %8s %4s %9s %8s %8s %7s" % (
    "alarms", "queued", "program", "wall s", "CPU s", "peak MB", "exit", "pending",
    "logged", "srv CPU", "seed s")


def main():
    global HOST
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("alarmpush", nargs="?",
                    default=os.path.join(ROOT, "build/tools/alarmpush/alarmpush"))
    ap.add_argument("--sizes", default="10000,100000")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--warmup", type=int, default=5000,
                    help="alarms of an untimed first round that warms the server up (0: none)")
    ap.add_argument("--python-only", action="store_true",
                    help="seed and time only the Python script (no alarmpush needed)")
    args = ap.parse_args()
    HOST = args.host
    sizes = [int(s) for s in args.sizes.split(",") if s]

    args.alarmpush = os.path.abspath(args.alarmpush)
    have_program = os.access(args.alarmpush, os.X_OK)
    tools = ["python"] if args.python_only else ["alarmpush", "python"]
    if "alarmpush" in tools and not have_program:
        sys.exit("alarmpush not found at %s (build it, or use --python-only)" % args.alarmpush)

    client = MongoClient("mongodb://%s:27017" % HOST, serverSelectionTimeoutMS=2000)
    client.admin.command("ping")
    argv = {
        "alarmpush": lambda db: [args.alarmpush, "-h", HOST, "-d", db],
        "python": lambda db: [PYTHON, BASELINE, HOST, db],
    }
    prefix = "bench_alarmpush_%d" % os.getpid()
    results = []
    made = []
    print("server 127.0.0.1:27017; CPU = user + system of the child (threads included);"
          " srv CPU = the database server's CPU during the run, when visible")
    try:
        with tempfile.TemporaryDirectory(prefix="alarmpush_bench") as tmp:
            launcher = build_launcher(tmp)
            floor = run_child(launcher, ["/bin/true"], os.path.join(tmp, "floor.log"))[2]
            print("peak memory floor of a program started this way: %.1f MB" % floor)
            print(HEADER, flush=True)
            if args.warmup > 0:
                for tool in tools:
                    name = "%s_warmup_%s" % (prefix, tool)
                    made.append(name)
                    measure(client, tool, argv[tool], name, args.warmup, args.warmup // 2,
                            args.alarmpush, have_program, tmp, launcher)
            for n in sizes:
                for queued in (0, n // 2):
                    for tool in tools:
                        name = "%s_%d_%d_%s" % (prefix, n, queued, tool)
                        made.append(name)
                        r = measure(client, tool, argv[tool], name, n, queued, args.alarmpush,
                                    have_program, tmp, launcher)
                        results.append(r)
                        print(fmt_row(r), flush=True)
    finally:
        for name in made:
            client.drop_database(name)

    print()
    print("pending = pending messages of type \"alerts\" after the run (every alarm should have"
          " one: N);")
    print("logged = \"%s\" lines of alarmpush (saves made)." % CREATED_LINE)
    if "alarmpush" not in tools:
        return
    big = max(sizes)
    for queued in (0, big // 2):
        a = next(r for r in results if r["n"] == big and r["queued"] == queued
                 and r["tool"] == "alarmpush")
        p = next(r for r in results if r["n"] == big and r["queued"] == queued
                 and r["tool"] == "python")
        print()
        print("goals at %d alarms, %d queued:" % (big, queued))
        print("  wall   <= 1/2  of Python: %.2f s vs %.2f s (ratio %.3f) %s" % (
            a["wall"], p["wall"], a["wall"] / p["wall"], "met" if a["wall"] <= p["wall"] / 2 else "NOT met"))
        print("  CPU    <= 1/10 of Python: %.2f s vs %.2f s (ratio %.3f) %s" % (
            a["cpu"], p["cpu"], a["cpu"] / p["cpu"] if p["cpu"] else float("inf"),
            "met" if a["cpu"] <= p["cpu"] / 10 else "NOT met"))
        print("  peak memory <= 64 MB:     %.1f MB %s" % (a["peak"], "met" if a["peak"] <= 64 else "NOT met"))
    if big != 100000:
        print("(the goals are stated for 100 000 alarms; these are for %d)" % big)


HOST = "127.0.0.1"

if __name__ == "__main__":
    main()
