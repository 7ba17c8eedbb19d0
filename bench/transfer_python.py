#!/usr/bin/python3
"""A collection export and import written as a plain pymongo script.

Usage: transfer_python.py export URI DB COLL FILE
       transfer_python.py import URI DB COLL FILE

export writes every document of the collection, one relaxed Extended JSON
document per line (bson.json_util); import reads such a file and inserts its
documents in unordered batches of 1000. This is what one would write without
the export/import facility; the benchmark runs it on the same data for
comparison. Prints "<documents> <seconds>" on standard output.
"""
import sys
import time

from bson import json_util
from pymongo import MongoClient

BATCH = 1000


def export(coll, path):
    n = 0
    with open(path, "w", encoding="utf-8") as out:
        for doc in coll.find({}):
            out.write(json_util.dumps(doc, json_options=json_util.RELAXED_JSON_OPTIONS))
            out.write("\n")
            n += 1
    return n


def import_(coll, path):
    n = 0
    batch = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            batch.append(json_util.loads(line, json_options=json_util.RELAXED_JSON_OPTIONS))
            if len(batch) == BATCH:
                n += len(coll.insert_many(batch, ordered=False).inserted_ids)
                batch = []
    if batch:
        n += len(coll.insert_many(batch, ordered=False).inserted_ids)
    return n


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in ("export", "import"):
        sys.exit(__doc__)
    step, uri, db, coll, path = sys.argv[1:]
    client = MongoClient(uri, serverSelectionTimeoutMS=5000)
    t0 = time.perf_counter()
    n = (export if step == "export" else import_)(client[db][coll], path)
    print("%d %.3f" % (n, time.perf_counter() - t0))


if __name__ == "__main__":
    main()
