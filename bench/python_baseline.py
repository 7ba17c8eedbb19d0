#!/usr/bin/python3
"""The alert-sender rule written as a plain per-alarm pymongo script.

Usage: python_baseline.py HOST DATABASE

Every alarm whose evt_source_id is not among the first 10 000 pending
messages of type "alerts" not flagged do_not_retry gets a pending message,
replaced or inserted by its id. This is what one would write without the
alarmpush program; the benchmark runs it on the same data for comparison.
"""
import datetime
import sys

from pymongo import MongoClient


def main():
    host, database = sys.argv[1], sys.argv[2]
    client = MongoClient("mongodb://%s:27017" % host, serverSelectionTimeoutMS=2000)
    db = client[database]

    alarms = list(db.alerts.find({}))
    pending = db.pending_message.find(
        {"type": "alerts", "do_not_retry": {"$ne": True}}).limit(10000)
    known = {m.get("id") for m in pending}

    created = 0
    for alarm in alarms:
        key = alarm.get("evt_source_id", "")
        if key in known:
            continue
        now = datetime.datetime.now(datetime.timezone.utc)
        db.pending_message.replace_one(
            {"id": key}, {"id": key, "type": "alerts", "time_stamp": now}, upsert=True)
        created += 1
    print("created %d pending messages for %d alarms" % (created, len(alarms)), file=sys.stderr)


if __name__ == "__main__":
    main()
