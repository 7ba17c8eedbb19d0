#!/usr/bin/python3
"""Peak memory of the import facility on hostile and extreme files.

Each file is imported by `transfer_bench import` as a process of its own,
through the launcher rusage_run.c (see bench/README.md), into a scratch
database dropped afterwards. The figure that matters is the peak resident size
(ru_maxrss) above the one of an import of a one-line file, the process's size
before any line is read: the goal is at most 100 MB whatever the file holds.

  baseline          one small document
  array line        {"a":[1,1,...]}, a 30 MiB line (under the 32 MiB line cap)
                    whose document would be about 200 MB of BSON; then a good line
  endless line      400 MB with no line end after a good line (a sparse file:
                    it takes no disk space)
  escaped text      a line of almost 32 MiB whose text is all \\u escapes (a
                    document of about 5 MiB); then a good line
  largest documents 6 documents of just under 16 MiB each (about 100 MB of disk)
  mixed sizes       a 7.5 MiB document, then the largest, six times (about 140 MB)

It reports; it asserts nothing. Needs a C compiler for the launcher, a server,
and `transfer_bench` from an optimised build directory.

    /usr/bin/python3 bench/import_peak.py [build/bench/transfer_bench] [--uri URI] [--tmp DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from pymongo import MongoClient

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MiB = 1024 * 1024
MAX_DOC = 16 * MiB
MAX_LINE = 32 * MiB


def string_line(total_bson):
    """A line {"s":"xxx..."} whose document is total_bson bytes of BSON."""
    # document: 4 (length) + 1 (type) + 2 ("s\0") + 4 (string length) + text + 1 + 1
    return '{"s":"' + "x" * (total_bson - 13) + '"}\n'


def write_files(tmp):
    files = []

    def make(name, writer, disk):
        path = os.path.join(tmp, name.replace(" ", "_") + ".json")
        with open(path, "w") as f:
            writer(f)
        files.append((name, path, disk))

    make("baseline", lambda f: f.write('{"ok":1}\n'), 0)

    def array(f):
        n = (30 * MiB - 12) // 2
        f.write('{"a":[1' + ",1" * n + "]}\n")
        f.write('{"ok":1}\n')
    make("array line", array, 30)

    def endless(f):
        f.write('{"ok":1}\n{"a":"')
        f.flush()
        f.truncate(400 * 1000 * 1000)
    make("endless line", endless, 0)

    def escaped(f):
        n = (MAX_LINE - 16) // 6
        f.write('{"s":"' + "\\u0041" * n + '"}\n')
        f.write('{"ok":1}\n')
    make("escaped text", escaped, 32)

    big = string_line(MAX_DOC - 64)
    make("largest documents", lambda f: [f.write(big) for _ in range(6)], 96)
    mid = string_line(15 * MiB // 2)
    make("mixed sizes", lambda f: [f.write(mid + big) for _ in range(6)], 141)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bench", nargs="?", default=os.path.join(ROOT, "build/bench/transfer_bench"))
    ap.add_argument("--uri", default="mongodb://127.0.0.1:27017")
    ap.add_argument("--tmp", default=None, help="directory for the files (default: the system's)")
    args = ap.parse_args()
    bench = os.path.abspath(args.bench)
    if not os.access(bench, os.X_OK):
        sys.exit("transfer_bench not found at %s (build it: see bench/README.md)" % bench)
    tmp_root = args.tmp or tempfile.gettempdir()
    free_mb = shutil.disk_usage(tmp_root).free // MiB
    if free_mb < 1000:
        sys.exit("%s has %d MB free; the files take about 300 MB" % (tmp_root, free_mb))

    client = MongoClient(args.uri, serverSelectionTimeoutMS=5000)
    client.admin.command("ping")
    db = "bench_import_peak_%d" % os.getpid()
    try:
        with tempfile.TemporaryDirectory(prefix="import_peak", dir=args.tmp) as tmp:
            launcher = os.path.join(tmp, "rusage_run")
            subprocess.run(["cc", "-O2", "-o", launcher, os.path.join(HERE, "rusage_run.c")],
                           check=True)
            report = os.path.join(tmp, "rusage")
            base = None
            print("%-18s %8s %9s %8s %8s %9s  %s" % ("file", "disk MB", "imported", "failed",
                                                     "peak MB", "above MB", "status"))
            for name, path, disk in write_files(tmp):
                coll = name.replace(" ", "_")
                out = subprocess.run([launcher, report, bench, "import", args.uri, db, coll, path],
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True)
                with open(report) as f:
                    code, _user, _system, peak_kib = f.read().split()
                peak = int(peak_kib) / 1024.0
                if base is None:
                    base = peak
                words = out.stdout.split()
                counts = (words[0], words[1]) if len(words) >= 2 else ("-", "-")
                print("%-18s %8d %9s %8s %8.1f %9.1f  %s" % (
                    name, disk, counts[0], counts[1], peak, peak - base,
                    "exit 0" if code == "0" else "exit %s (refused lines)" % code), flush=True)
                os.remove(path)
                client[db].drop_collection(coll)
            print("goal: every peak at most 100 MB above the baseline's")
    finally:
        client.drop_database(db)


if __name__ == "__main__":
    main()
