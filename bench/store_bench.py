#!/usr/bin/python3
"""Times the library's store operations beside the raw C driver and a plain
pymongo script.

For each operation (OPS below), each side runs as a process of its own on the
same seeded scratch database:

  ours     the library's store (store_bench run ... ours)
  before   the same, built from an earlier commit (--baseline), if given
  floor    the same requests through the C driver alone: documents already in
           BSON, cursors drained without decoding (store_bench run ... floor)
  script   the same operation as a plain pymongo script (store_python.py)

Reads share one database seeded once; every write operation gets a fresh
database per run (seeded as it needs), dropped afterwards. Each side's worker
times its own calls: wall time, CPU time of its process over the calls (all
threads), and its resident high-water mark over them; the peak of the whole
process comes from rusage_run.c. It prints a row per side and run, then the
table of the goals. It asserts nothing. Scratch databases are dropped, even
after a failure.

    /usr/bin/python3 bench/store_bench.py [build/bench/store_bench]
        [--baseline OTHER_WORKER] [--scale 1] [--repeat 1] [--ops day,week]
        [--host 127.0.0.1]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

from pymongo import MongoClient

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"
SCRIPT = os.path.join(HERE, "store_python.py")

# Operation, calls at scale 1, the store operation it times, the seed of a
# write operation's own database (None: the shared read database).
OPS = [
    ("save_output", 50000, "SaveOutputDataUnit", "empty"),
    ("save_average", 50000, "SaveAverageOutputDataUnit", "empty"),
    ("day", 30, "GetOutputDataForDay (1 440)", None),
    ("week", 5, "GetOutputDataTimeRange 7 d (10 080)", None),
    ("avg30", 10, "GetAverageOutputTimeRange 30 d (4 320)", None),
    ("since24", 30, "GetOutputDataUnitSince(24)", None),
    ("count", 2000, "GetTotalMeasuresForUnit", None),
    ("delete", 10, "DeleteOldOutputData (a month)", "delete"),
    ("days", 20, "GetOutputAvailableDate (a year)", None),
    ("devices", 500, "ListDevices (50)", None),
    ("units", 500, "ListUnits (20)", None),
    ("controller", 2000, "GetController + SaveController", "controller"),
    ("save_event", 5000, "SaveEvent", "empty"),
    ("list_events", 500, "ListEventsBy (200)", None),
]
SIDES = ("ours", "before", "floor", "script")
SAVE_LINE = "Save Average Output:"


def build_launcher(tmp):
    """Compiles rusage_run.c (see there why the programs are not started directly)."""
    exe = os.path.join(tmp, "rusage_run")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(HERE, "rusage_run.c")], check=True)
    return exe


def server_cpu_seconds(host, port=27017):
    """CPU seconds used so far by the process listening on host:port, if visible."""
    try:
        out = subprocess.run(["ss", "-Hltnp", "sport = :%d" % port], capture_output=True,
                             text=True, timeout=5).stdout
        m = None
        for line in out.splitlines():
            parts = line.split()
            local = parts[3] if len(parts) > 3 else ""
            addr = local.rsplit(":", 1)[0].strip("[]").replace("::ffff:", "")
            if addr in (host, "*", "0.0.0.0", "::"):
                m = re.search(r"pid=(\d+)", line)
                break
        if not m:
            return None
        with open("/proc/%s/stat" % m.group(1)) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, subprocess.SubprocessError, ValueError, IndexError):
        return None


def run_child(launcher, argv, tmp, host):
    """Runs argv; answers the worker's figures, the peak of the process and the server's CPU."""
    report = os.path.join(tmp, "rusage")
    out_path = os.path.join(tmp, "stdout")
    err_path = os.path.join(tmp, "stderr")
    s0 = server_cpu_seconds(host)
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        subprocess.run([launcher, report] + argv, stdin=subprocess.DEVNULL, stdout=out,
                       stderr=err, check=True)
    s1 = server_cpu_seconds(host)
    with open(report) as f:
        code, _user, _system, peak_kib = f.read().split()
    with open(out_path) as f:
        words = f.read().split()
    if int(code) != 0 or len(words) != 7:
        with open(err_path, errors="replace") as f:
            tail = f.read()[-2000:]
        raise SystemExit("failed (status %s): %s\n%s" % (code, " ".join(argv), tail))
    calls, docs, nbytes = (int(w) for w in words[:3])
    wall, cpu = float(words[3]), float(words[4])
    rss0, hwm = int(words[5]), int(words[6])
    with open(err_path, errors="replace") as f:
        save_lines = sum(1 for line in f if SAVE_LINE in line)
    return {"calls": calls, "docs": docs, "bytes": nbytes, "wall": wall, "cpu": cpu,
            "rss0": rss0 / 1024.0, "grow": (hwm - rss0) / 1024.0,
            "peak": int(peak_kib) / 1024.0, "save_lines": save_lines,
            "srv": None if s0 is None or s1 is None else s1 - s0}


def best(runs):
    """Each figure at its best over the runs (the machine is shared: noise only adds)."""
    out = dict(runs[0])
    for r in runs[1:]:
        for k in ("wall", "cpu", "grow", "peak"):
            out[k] = min(out[k], r[k])
        if r["srv"] is not None and out["srv"] is not None:
            out["srv"] = min(out["srv"], r["srv"])
    return out


HEADER = "%-12s %-7s %7s %8s %10s %11s %11s %8s %8s %8s" % (
    "operation", "side", "calls", "docs", "docs/s", "wall ms/call", "CPU us/call",
    "grow MB", "peak MB", "srv CPU")


def print_row(op, side, r):
    srv = "-" if r["srv"] is None else "%.2f" % r["srv"]
    print("%-12s %-7s %7d %8d %10.0f %11.3f %11.1f %8.1f %8.1f %8s" % (
        op, side, r["calls"], r["docs"], r["docs"] / r["wall"], 1e3 * r["wall"] / r["calls"],
        1e6 * r["cpu"] / r["calls"], r["grow"], r["peak"], srv), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bench", nargs="?", default=os.path.join(ROOT, "build/bench/store_bench"))
    ap.add_argument("--baseline", help="another store_bench worker (an earlier build), run as"
                    " the side 'before'")
    ap.add_argument("--scale", type=float, default=1.0,
                    help="multiplies the calls of each operation (and the deletions' fixture)")
    ap.add_argument("--repeat", type=int, default=1,
                    help="runs of each side; the best figure of each kind is kept")
    ap.add_argument("--ops", default=",".join(o[0] for o in OPS),
                    help="operations to run, of: %s" % ", ".join(o[0] for o in OPS))
    ap.add_argument("--sides", default=",".join(SIDES), help="of: %s" % ", ".join(SIDES))
    ap.add_argument("--host", default="127.0.0.1", help="the server, on port 27017")
    args = ap.parse_args()
    ops = [o for o in OPS if o[0] in set(args.ops.split(","))]
    unknown = set(args.ops.split(",")) - set(o[0] for o in OPS)
    if unknown:
        sys.exit("unknown operations: %s" % ", ".join(sorted(unknown)))
    sides = [s for s in SIDES if s in set(args.sides.split(","))]
    if not args.baseline and "before" in sides:
        sides.remove("before")
    workers = {"ours": os.path.abspath(args.bench), "floor": os.path.abspath(args.bench)}
    if args.baseline:
        workers["before"] = os.path.abspath(args.baseline)
    for w in set(workers.values()):
        if not os.access(w, os.X_OK):
            sys.exit("store_bench worker not found at %s (build it: see bench/README.md)" % w)

    client = MongoClient("mongodb://%s:27017" % args.host, serverSelectionTimeoutMS=5000)
    client.admin.command("ping")
    prefix = "bench_store_%d" % os.getpid()
    t_ms = str((int(time.time()) // 60 + 60) * 60000)  # the end of the series: in an hour
    made = []
    results = {}
    print("server %s:27017; scale %g; best of %d run(s); CPU = the worker's process over its"
          " calls; grow = its resident peak over the calls above its size before them;"
          " peak = the whole process's; srv CPU = the server's CPU meanwhile, when visible"
          % (args.host, args.scale, args.repeat))
    try:
        with tempfile.TemporaryDirectory(prefix="store_bench") as tmp:
            launcher = build_launcher(tmp)

            def seed(db, kind):
                made.append(db)
                client.drop_database(db)
                subprocess.run([workers["ours"], "seed", args.host, db, kind, str(args.scale),
                                t_ms], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)

            read_db = prefix + "_read"
            if any(o[3] is None for o in ops):
                t0 = time.perf_counter()
                seed(read_db, "read")
                print("read fixtures seeded in %.1f s" % (time.perf_counter() - t0))
            print(HEADER, flush=True)
            for op, calls, _label, own_seed in ops:
                n = 10 if op == "delete" else max(1, int(round(calls * args.scale)))
                for side in sides:
                    runs = []
                    for rep in range(args.repeat):
                        db = read_db
                        if own_seed is not None:
                            db = "%s_%s_%s_%d" % (prefix, op, side, rep)
                            seed(db, own_seed)
                        if side == "script":
                            argv = [PYTHON, SCRIPT, args.host, db, op, str(n), t_ms]
                        else:
                            mode = "floor" if side == "floor" else "ours"
                            argv = [workers[side], "run", args.host, db, mode, op, str(n), t_ms]
                        runs.append(run_child(launcher, argv, tmp, args.host))
                        if own_seed is not None:
                            client.drop_database(db)
                    results[(op, side)] = r = best(runs)
                    print_row(op, side, r)
                    if op == "save_average" and side in ("ours", "before") \
                            and r["save_lines"] != n:
                        print("  (%d \"%s\" lines for %d calls)" % (r["save_lines"], SAVE_LINE, n))
    finally:
        for name in made:
            client.drop_database(name)
    report(ops, results, sides)


def ratio(a, b):
    return a / b if b else float("inf")


def report(ops, results, sides):
    print()
    print("Goals per operation: ours' CPU per call <= 1.5x the floor's; its wall time <= 1.1x"
          " the floor's; its documents per second >= 3x the script's.")
    cols = "%-40s %9s %9s %9s"
    head = cols % ("operation", "CPU/floor", "wall/flr", "x script")
    if "before" in sides:
        head += " %11s %11s" % ("before CPU", "before wall")
    print(head)
    for op, _calls, label, _seed in ops:
        ours, floor, script = (results.get((op, s)) for s in ("ours", "floor", "script"))
        if not ours:
            continue
        cpu = ratio(ours["cpu"], floor["cpu"]) if floor else None
        wall = ratio(ours["wall"], floor["wall"]) if floor else None
        speed = ratio(ours["docs"] / ours["wall"], script["docs"] / script["wall"]) \
            if script else None

        def mark(v, limit, low):
            if v is None:
                return "-"
            ok = v <= limit if low else v >= limit
            return "%.2f%s" % (v, "" if ok else "!")
        line = cols % (label, mark(cpu, 1.5, True), mark(wall, 1.1, True),
                       mark(speed, 3, False))
        before = results.get((op, "before"))
        if before:
            line += " %11.2f %11.2f" % (ratio(ours["cpu"], before["cpu"]),
                                        ratio(ours["wall"], before["wall"]))
        print(line)
    print("(! marks a goal not met; 'before' columns: ours over the earlier build, below 1"
          " is faster)")
    week_floor = results.get(("week", "floor"))
    if week_floor:
        bson_mb = week_floor["bytes"] / week_floor["calls"] / (1 << 20)
        print()
        print("A week of measurements is %.1f MB of BSON; peak growth over the calls, goal"
              " <= 2x that (%.1f MB):" % (bson_mb, 2 * bson_mb))
        for side in sides:
            r = results.get(("week", side))
            if r:
                print("  %-7s %6.1f MB  %s" % (side, r["grow"],
                                               "met" if r["grow"] <= 2 * bson_mb else "NOT met"))
    print()
    print("Where the server is the limit: the floor's wall time per call against its own CPU"
          " per call (the rest is waiting for the server):")
    for op, _calls, label, _seed in ops:
        floor = results.get((op, "floor"))
        if floor:
            print("  %-40s wall %9.3f ms  CPU %9.3f ms  waiting %3.0f%%" % (
                label, 1e3 * floor["wall"] / floor["calls"], 1e3 * floor["cpu"] / floor["calls"],
                100 * max(0.0, 1 - floor["cpu"] / floor["wall"])))


if __name__ == "__main__":
    main()
