#!/usr/bin/python3
"""An independent reader and writer of export files, for the export/import tests.

Run with Debian's /usr/bin/python3 and python3-pymongo (bson.json_util).

  interop.py check-export HOST DB COLL FILE [KEY=MILLIS ...]
      Reads every line of FILE with json_util (relaxed mode) and compares it with
      the document of the same "_id" that pymongo fetches from DB.COLL: the same
      keys in the same order, equal values, an integer never standing for a double
      nor the reverse, datetimes to the millisecond. The lines must come in the
      order of a find without sort, and there must be one line per document.
      KEY=MILLIS names a top-level key holding a datetime after 9999, which pymongo
      cannot hold: that key is checked with the plain json module instead
      ({"$date": {"$numberLong": "MILLIS"}}) and left out of the comparison.

  interop.py write FILE
      Writes the reference documents as json_util relaxed lines, plus one line
      with a "+01:00" date offset and one in canonical mode, written by hand.

  interop.py verify-written HOST DB COLL
      Checks that DB.COLL holds exactly the reference documents of `write`.

Exit status 0 when everything matches; otherwise 1, with the differences on
standard error.
"""
import collections
import datetime
import json
import sys

from bson import json_util
from bson.int64 import Int64
from bson.objectid import ObjectId
from bson.son import SON
from pymongo import MongoClient

RELAXED = json_util.RELAXED_JSON_OPTIONS
UTC = datetime.timezone.utc


def client(host):
    return MongoClient(host, 27017, tz_aware=True, document_class=SON,
                       serverSelectionTimeoutMS=5000, directConnection=True)


def kind(v):
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, int):  # int and Int64 alike: the size is the reader's choice
        return "int"
    if isinstance(v, float):
        return "double"
    if isinstance(v, (dict, SON)):
        return "document"
    if isinstance(v, list):
        return "array"
    return type(v).__name__


def compare(path, got, want, problems):
    if kind(got) != kind(want):
        problems.append("%s: %s %r, expected %s %r" % (path, kind(got), got, kind(want), want))
        return
    if kind(got) == "document":
        if list(got.keys()) != list(want.keys()):
            problems.append("%s: keys %s, expected %s" % (path, list(got.keys()), list(want.keys())))
            return
        for k in want.keys():
            compare(path + "." + k, got[k], want[k], problems)
    elif kind(got) == "array":
        if len(got) != len(want):
            problems.append("%s: %d items, expected %d" % (path, len(got), len(want)))
            return
        for i, (g, w) in enumerate(zip(got, want)):
            compare("%s[%d]" % (path, i), g, w, problems)
    elif kind(got) == "double" and got != got and want != want:
        pass  # NaN
    elif got != want:
        problems.append("%s: %r, expected %r" % (path, got, want))


def check_export(host, db, coll, path, far_keys):
    far = {}
    for spec in far_keys:
        key, millis = spec.split("=", 1)
        far[key] = millis
    problems = []
    projection = {k: 0 for k in far} or None
    docs = list(client(host)[db][coll].find({}, projection))
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    else:
        problems.append("the file does not end with a line end")
    if len(lines) != len(docs):
        problems.append("%d lines for %d documents" % (len(lines), len(docs)))
    for n, (line, doc) in enumerate(zip(lines, docs), 1):
        plain = json.loads(line, object_pairs_hook=collections.OrderedDict)
        for key, millis in far.items():
            if key in plain:
                value = plain.pop(key)
                if value != {"$date": {"$numberLong": millis}}:
                    problems.append("line %d: %s is %s" % (n, key, json.dumps(value)))
                line = json.dumps(plain)
        got = json_util.loads(line, json_options=RELAXED)
        if got.get("_id") != doc.get("_id"):
            problems.append("line %d: _id %r where the find gives %r" % (n, got.get("_id"), doc.get("_id")))
            continue
        compare("line %d" % n, got, doc, problems)
    return problems


def reference_documents():
    """The documents `write` puts in the file, as the server must hold them."""
    day = datetime.datetime(2024, 3, 1, 10, 0, 0, 123000, tzinfo=UTC)
    zero = datetime.datetime(1, 1, 1, tzinfo=UTC)
    docs = [
        SON([("_id", ObjectId("65e1a7000000000000000001")), ("id", "py-1"),
             ("small", 7), ("large", Int64(5000000000)), ("negative", -2147483649),
             ("twelve", 12.0), ("fraction", 0.1), ("zero_instant", zero), ("instant", day),
             ("nested", SON([("a", SON([("b", [1, 2.5, None, "x"])]))])),
             ("empty", SON()), ("list", []), ("nothing", None),
             ("text", "caf\u00e9 \"quoted\" back\\slash \u0001")]),
        # A unit the stores read back through ListUnits.
        SON([("_id", ObjectId("65e1a7000000000000000002")), ("name", "Python unit"),
             ("type", "unit"), ("id", "py-unit"),
             ("unit_flags_and_alarms", SON([("last_error_type", Int64(6000000000))])),
             ("installation_date", day), ("low_level_delay", 30), ("tank_volume", 12.0),
             ("engines", [SON([("id", "e1"), ("stage", 2)])])]),
    ]
    by_hand = [
        (SON([("_id", "offset"), ("id", "py-offset"),
              ("at", datetime.datetime(2024, 3, 1, 9, 0, 0, 500000, tzinfo=UTC))]),
         '{"_id": "offset", "id": "py-offset", "at": {"$date": "2024-03-01T10:00:00.5+01:00"}}'),
        (SON([("_id", "canonical"), ("id", "py-canonical"), ("n", 5), ("big", Int64(7)), ("d", 12.0),
              ("at", datetime.datetime(2024, 3, 1, tzinfo=UTC))]),
         '{"_id": "canonical", "id": "py-canonical", "n": {"$numberInt": "5"}, "big": {"$numberLong": "7"}, '
         '"d": {"$numberDouble": "12.0"}, "at": {"$date": {"$numberLong": "1709251200000"}}}'),
    ]
    return docs, by_hand


def write(path):
    docs, by_hand = reference_documents()
    with open(path, "w", encoding="utf-8") as f:
        for doc in docs:
            f.write(json_util.dumps(doc, json_options=RELAXED) + "\n")
        f.write("\n")  # a blank line is skipped
        for _, line in by_hand:
            f.write(line + "\n")
    return []


def verify_written(host, db, coll):
    docs, by_hand = reference_documents()
    want = docs + [doc for doc, _ in by_hand]
    got = list(client(host)[db][coll].find({}))
    problems = []
    if len(got) != len(want):
        problems.append("%d documents, expected %d" % (len(got), len(want)))
    stored = {str(d["_id"]): d for d in got}
    for doc in want:
        found = stored.get(str(doc["_id"]))
        if found is None:
            problems.append("no document %r" % (doc["_id"],))
            continue
        compare(str(doc["_id"]), found, doc, problems)
    return problems


def main(argv):
    if len(argv) >= 6 and argv[1] == "check-export":
        problems = check_export(argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif len(argv) == 3 and argv[1] == "write":
        problems = write(argv[2])
    elif len(argv) == 5 and argv[1] == "verify-written":
        problems = verify_written(argv[2], argv[3], argv[4])
    else:
        sys.stderr.write(__doc__)
        return 2
    for p in problems:
        sys.stderr.write(p + "\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
