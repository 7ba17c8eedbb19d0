#!/usr/bin/python3
"""A collection export and import written as a plain pymongo script.

Usage: transfer_python.py export URI DB COLL FILE BATCH
       transfer_python.py import URI DB COLL FILE

export writes every document of the collection, one relaxed Extended JSON
document per line (bson.json_util); import reads such a file and inserts its
documents in unordered batches of 1000. This is what one would write without
the export/import facility; the benchmark runs it on the same data for
comparison. BATCH is the number of documents per reply asked of the server
(0: the server's default). Prints "<documents> <seconds>" on standard output.
"""
import sys
import time

from bson import json_util
from pymongo import MongoClient

BATCH = 1000


def export(coll, path, batch):
    n = 0
    with open(path, "w", encoding="utf-8") as out:
        for doc in coll.find({}, batch_size=batch):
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
    step = sys.argv[1] if len(sys.argv) > 1 else ""
    if (step, len(sys.argv)) not in (("export", 7), ("import", 6)):
        sys.exit(__doc__)
    uri, db, coll, path = sys.argv[2:6]
    client = MongoClient(uri, serverSelectionTimeoutMS=5000)
    t0 = time.perf_counter()
    if step == "export":
        n = export(client[db][coll], path, int(sys.argv[6]))
    else:
        n = import_(client[db][coll], path)
    print("%d %.3f" % (n, time.perf_counter() - t0))


if __name__ == "__main__":
    main()
