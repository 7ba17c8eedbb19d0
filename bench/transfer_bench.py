#!/usr/bin/python3
"""Times the collection export/import facility beside the raw rate of the
server and a plain pymongo script.

For each document count N (default 100 000 and 1 000 000), N documents shaped
like stored measurements ("output_data_unit") are generated and inserted into a
scratch database; then, each step a process of its own:

  raw export     the C driver drains a find cursor, converting nothing
  export         the export facility writes the collection to a file
  python export  bson.json_util relaxed mode writes it to another file
  raw import     the same documents, already BSON, inserted in the import's batches
  import         the import facility reads the facility's file into a fresh database
  python import  bson.json_util reads the facility's file into a fresh database

It reports documents per second (from the wall time around the child), CPU
time (user + system of the child, threads included), peak resident memory
(ru_maxrss, through rusage_run.c), the database server's CPU meanwhile when
visible, and the goal lines for the largest N. It asserts nothing. Scratch
databases are dropped, even after a failure.

    /usr/bin/python3 bench/transfer_bench.py [build/bench/transfer_bench]
        [--sizes 100000,1000000] [--uri mongodb://127.0.0.1:27017]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from urllib.parse import urlparse

from pymongo import MongoClient

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"
SCRIPT = os.path.join(HERE, "transfer_python.py")
COLL = "output_data_unit"
STEPS = ("raw export", "export", "python export", "raw import", "import", "python import")


def build_launcher(tmp):
    """Compiles rusage_run.c (see there why the programs are not started directly)."""
    exe = os.path.join(tmp, "rusage_run")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(HERE, "rusage_run.c")], check=True)
    return exe


def server_cpu_seconds(host, port):
    """CPU seconds used so far by the process listening on host:port, if visible."""
    try:
        out = subprocess.run(["ss", "-Hltnp", "sport = :%d" % port], capture_output=True,
                             text=True, timeout=5).stdout
        m = None
        for line in out.splitlines():
            local = line.split()[3] if len(line.split()) > 3 else ""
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


def run_step(launcher, argv, tmp, server):
    """Runs argv; answers its first output number, wall s, CPU s, peak MB, server CPU s."""
    report = os.path.join(tmp, "rusage")
    out_path = os.path.join(tmp, "stdout")
    s0 = server_cpu_seconds(*server)
    with open(out_path, "wb") as out:
        t0 = time.perf_counter()
        subprocess.run([launcher, report] + argv, stdin=subprocess.DEVNULL, stdout=out,
                       check=True)
        wall = time.perf_counter() - t0
    s1 = server_cpu_seconds(*server)
    with open(report) as f:
        code, user, system, peak_kib = f.read().split()
    with open(out_path) as f:
        words = f.read().split()
    if int(code) != 0 or not words:
        raise SystemExit("failed (status %s): %s" % (code, " ".join(argv)))
    return {"docs": int(words[0]), "wall": wall, "cpu": float(user) + float(system),
            "peak": int(peak_kib) / 1024.0,
            "srv": None if s0 is None or s1 is None else s1 - s0}


HEADER = "%9s  %-14s %9s %8s %9s %8s %8s %8s" % (
    "documents", "step", "counted", "wall s", "docs/s", "CPU s", "peak MB", "srv CPU")


def print_row(n, step, r, counted):
    srv = "-" if r["srv"] is None else "%.1f" % r["srv"]
    print("%9d  %-14s %9d %8.2f %9.0f %8.2f %8.1f %8s" % (
        n, step, counted, r["wall"], r["docs"] / r["wall"], r["cpu"], r["peak"], srv),
        flush=True)


def lines_of(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def run_size(n, args, client, launcher, tmp, prefix, made):
    bench, uri, server = args.bench, args.uri, args.server
    bson_file = os.path.join(tmp, "docs.bson")
    ours = os.path.join(tmp, "export.json")
    theirs = os.path.join(tmp, "python.json")
    results = {}

    def step(name, argv, counted):
        if name != "seed" and name not in args.steps:
            return
        r = run_step(launcher, argv, tmp, server)
        results[name] = r
        print_row(n, name, r, counted(r))

    run_step(launcher, [bench, "gen", str(n), bson_file], tmp, server)
    batch = args.batch
    if batch < 0:  # as many documents as MongoDB sends in one reply at most
        batch = max(1, (16 << 20) * n // os.path.getsize(bson_file))
    batch = str(batch)
    src = "%s_%d_src" % (prefix, n)
    made.append(src)
    client.drop_database(src)
    step("seed", [bench, "raw-import", uri, src, COLL, bson_file],
         lambda r: client[src][COLL].estimated_document_count())
    if "raw export" in args.steps:  # warm-up
        run_step(launcher, [bench, "raw-export", uri, src, COLL, batch], tmp, server)
    step("raw export", [bench, "raw-export", uri, src, COLL, batch], lambda r: r["docs"])
    # The import steps read the file of the export.
    args.steps.add("export")
    step("export", [bench, "export", uri, src, COLL, ours, batch], lambda r: lines_of(ours))
    step("python export", [PYTHON, SCRIPT, "export", uri, src, COLL, theirs, batch],
         lambda r: lines_of(theirs))
    if os.path.exists(theirs):
        os.remove(theirs)
    client.drop_database(src)
    for name, argv in (("raw import", [bench, "raw-import", uri, "%s", COLL, bson_file]),
                       ("import", [bench, "import", uri, "%s", COLL, ours]),
                       ("python import", [PYTHON, SCRIPT, "import", uri, "%s", COLL, ours])):
        if name not in args.steps:
            continue
        dst = "%s_%d_%s" % (prefix, n, name.replace(" ", "_"))
        made.append(dst)
        client.drop_database(dst)
        step(name, [a.replace("%s", dst) for a in argv],
             lambda r, dst=dst: client[dst][COLL].estimated_document_count())
        client.drop_database(dst)
    os.remove(ours)
    os.remove(bson_file)
    return results


def goal(text, ok):
    print("  %-62s %s" % (text, "met" if ok else "NOT met"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bench", nargs="?", default=os.path.join(ROOT, "build/bench/transfer_bench"))
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--uri", default="mongodb://127.0.0.1:27017")
    ap.add_argument("--tmp", default=None, help="directory for the files (default: the system's)")
    ap.add_argument("--batch", type=int, default=-1,
                    help="documents per find reply asked by the three exports; default: as many"
                    " as fit in 16 MiB, MongoDB's largest reply (the test stand-in otherwise"
                    " answers a whole collection in one reply); 0: the server's default")
    ap.add_argument("--steps", default=",".join(STEPS),
                    help="the steps to run, of: %s (export always runs)" % ", ".join(STEPS))
    args = ap.parse_args()
    args.steps = set(x.strip() for x in args.steps.split(",") if x.strip())
    if not args.steps <= set(STEPS):
        sys.exit("unknown steps: %s" % ", ".join(sorted(args.steps - set(STEPS))))
    args.bench = os.path.abspath(args.bench)
    if not os.access(args.bench, os.X_OK):
        sys.exit("transfer_bench not found at %s (build it: see bench/README.md)" % args.bench)
    parsed = urlparse(args.uri)
    args.server = (parsed.hostname or "127.0.0.1", parsed.port or 27017)
    sizes = [int(s) for s in args.sizes.split(",") if s]

    client = MongoClient(args.uri, serverSelectionTimeoutMS=5000)
    client.admin.command("ping")
    prefix = "bench_transfer_%d" % os.getpid()
    made = []
    by_size = {}
    print("server %s; docs/s from the wall time around each child; CPU = user + system of the"
          " child; srv CPU = the server's CPU meanwhile, when visible" % args.uri)
    try:
        with tempfile.TemporaryDirectory(prefix="transfer_bench", dir=args.tmp) as tmp:
            launcher = build_launcher(tmp)
            floor = run_step(launcher, ["/bin/sh", "-c", "echo 0"], tmp, args.server)["peak"]
            print("peak memory floor of a program started this way: %.1f MB" % floor)
            print(HEADER, flush=True)
            for n in sizes:
                by_size[n] = run_size(n, args, client, launcher, tmp, prefix, made)
    finally:
        for name in made:
            client.drop_database(name)

    big, small = max(sizes), min(sizes)
    r = by_size[big]
    rate = {k: v["docs"] / v["wall"] for k, v in r.items()}
    print()
    print("goals at %d documents:" % big)
    for way in ("export", "import"):
        if way not in rate:
            continue
        raw, py = rate.get("raw " + way), rate.get("python " + way)
        if raw:
            goal("%s >= 0.7x the raw rate: %.0f vs %.0f docs/s (%.2fx)" % (
                way, rate[way], raw, rate[way] / raw), rate[way] >= 0.7 * raw)
        if py:
            goal("%s >= 5x the Python script: %.0f vs %.0f docs/s (%.1fx)" % (
                way, rate[way], py, rate[way] / py), rate[way] >= 5 * py)
        if big != small and way in by_size[small]:
            grow = r[way]["peak"] - by_size[small][way]["peak"]
            goal("%s peak memory at %d within 16 MB of %d: %.1f vs %.1f MB (+%.1f)" % (
                way, big, small, r[way]["peak"], by_size[small][way]["peak"], grow), grow <= 16)


if __name__ == "__main__":
    main()
