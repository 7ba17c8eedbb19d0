#!/usr/bin/python3
"""The store operations of the store benchmark written as a plain pymongo script.

Usage: store_python.py HOST DB OP CALLS T_MS

Runs operation OP (see OPS) CALLS times on database DB of the server on
HOST:27017, seeded by `store_bench seed`, the way one would write it without
the library: documents as dicts, every read decoded into dicts (list(find)),
the requests the library's store sends (same filters, the find batch size it
asks). T_MS is the end of the seeded series, in Unix milliseconds. Prints, as
the worker does:
  <calls> <documents> 0 <wall s> <CPU s> <RSS KiB before> <peak KiB>
"""
import datetime
import sys
import time
import zoneinfo

from pymongo import MongoClient

READ_UNIT = "unit-1"
YEAR_UNIT = "unit-2"
SAVE_UNIT = "unit-9"
ZONE = "Europe/Paris"
DELETE_UNITS = 10
BATCH = 1000
DAY = datetime.timedelta(days=1)
SEC = datetime.timedelta(seconds=1)


def status_kib(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def window(unit, **cond):
    return {"$and": [{"unit_id": unit}, {"date_time": {"$" + k: v for k, v in cond.items()}}]}


def base(at, unit, ident):
    phase = {"power_active": 2.31, "power_reactive": 0.72, "intensity": 4.18, "voltage": 231.4,
             "cos_phis": 0.9512871, "frequency": 50.01, "power_factor": 0.9381234,
             "energy_active": 15234.5, "energy_reactive_positive": 1502.7,
             "energy_reactive_negative": 120.3}
    return {
        "date_time": at, "id": ident, "unit_id": unit, "tank_weight": 51.23,
        "average_reference": 48.5, "input_temp": -12.4, "output_temp": -10.1,
        "suction_temp": -18.7, "external_temp": 21.3, "discharge_temp": 78.2, "lp": 2.13,
        "hp": 16.8, "hp_gas": 16.2, "hp_temp": 34.5, "lp_temp": -22.1,
        "discharge_temp_isentropic": 71.2345678, "calculated_condenser_rate": 0.5123456,
        "flag": False, "low_level_limit": 15.0,
        "energy": [{"engine_id": "compressor-1", "power": 7.42, "energy": 45210.3,
                    "intensity": 12.6, "phases": [dict(phase), dict(phase), dict(phase)],
                    "cop": 3.1234567}],
    }


def measurement(at):
    doc = base(at, SAVE_UNIT, "m-1")
    doc.update({
        "tank_weight_gross": 86.23, "compressor_cumulative_power": 45123.4, "hp_gas_temp": 33.2,
        "compressor_state": True, "low_level_delay": 300, "liquid_height_mm": 512.5,
        "description": "Chambre froide n\u00e9gative", "reference": "CF-1",
        "heat_recuperator": False, "defrost": False, "watering_condenser": False,
        "unwatched_weight": 1.2, "average_height": 498.1, "low_height": 102.3,
        "density": 1.1234567, "total_cop": 3.1234567, "total_power": 7.42,
        "gaz_in_liquid_percent": 1,
    })
    return doc


def average(at):
    doc = base(at, SAVE_UNIT, "a-1")
    doc.update({"number_samples": 10, "old_slope_3_days": 0.0123456, "relearning_period": 3,
                "statistics_3_days_limit": 5.5})
    return doc


def event(at):
    return {
        "extra_info": {"config_change": {"parameter": "low_level_limit", "old_value": 15.0,
                                         "new_value": 18.5},
                       "alarms_output": {"alarm_value": 18.5, "alarm_limit": 15.0},
                       "leak_info": {}, "internal_event": {}, "user_id": 7},
        "ackid": "", "id": "evt-1", "date_time": at, "name": "Low level alarm", "code": 103,
        "source_id": "measure-1", "target_id": READ_UNIT,
        "message": "Tank level below the limit", "generated_by": "daemon",
    }


def make(db, op, t):
    """The call of `op`: a function of the call's index answering its document count."""
    out = db.output_data_unit
    avg = db.average_output_data_unit
    week_start = t - 7 * DAY
    day = week_start + 2 * DAY - 30 * SEC
    cutoff = t - DAY

    def saves(coll, doc_of):
        def call(i):
            coll.insert_one(doc_of(t + datetime.timedelta(minutes=i)))
            return 1
        return call

    def reads(coll, filt):
        return lambda i: len(list(coll.find(filt, batch_size=BATCH)))

    if op == "save_output":
        return saves(out, measurement)
    if op == "save_average":
        return saves(avg, average)
    if op == "save_event":
        return saves(db.events, event)
    if op == "day":
        return reads(out, window(READ_UNIT, gt=day, lt=day + datetime.timedelta(seconds=86399)))
    if op == "week":
        return reads(out, window(READ_UNIT, gt=week_start - SEC, lt=t))
    if op == "avg30":
        return reads(avg, window(READ_UNIT, gt=t - 30 * DAY - SEC, lt=t))
    if op == "since24":
        def since(i):
            start = datetime.datetime.now(datetime.timezone.utc) - 24 * 3600 * SEC
            return len(list(out.find(window(READ_UNIT, gt=start), batch_size=BATCH)))
        return since
    if op == "count":
        return lambda i: 1 if avg.count_documents({"unit_id": READ_UNIT}) > 0 else 0
    if op == "delete":
        return lambda i: out.delete_many(
            window("del-%d" % (i % DELETE_UNITS), lt=cutoff)).deleted_count
    if op == "days":
        zone = zoneinfo.ZoneInfo(ZONE)
        pipeline = [
            {"$match": {"unit_id": YEAR_UNIT}},
            {"$addFields": {"localDate": {"$dateToString": {
                "format": "%Y-%m-%d", "date": "$date_time", "timezone": ZONE}}}},
            {"$group": {"_id": "$localDate"}},
            {"$project": {"localDate": "$_id"}},
        ]

        def days(i):
            found = [datetime.datetime.strptime(d["localDate"], "%Y-%m-%d").replace(tzinfo=zone)
                     for d in out.aggregate(pipeline)]
            return len(found)
        return days
    if op == "devices":
        return reads(db.devices, {})
    if op == "units":
        return reads(db.equipments, {})
    if op == "list_events":
        return reads(db.events, {"target_id": READ_UNIT})
    if op == "controller":
        coll = db.controller

        def controller(i):
            if coll.count_documents({}) < 1:
                raise SystemExit("no controller")
            c = coll.find_one({})
            c["last_interaction"] = c["last_interaction"] + SEC
            c["type"] = "controller"
            coll.replace_one({}, c, upsert=True)
            return 2
        return controller
    raise SystemExit("unknown operation " + op)


READS = {"day", "week", "avg30", "since24", "count", "days", "devices", "units", "list_events"}


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    host, name, op, calls, t_ms = sys.argv[1:6]
    calls = int(calls)
    t = datetime.datetime.fromtimestamp(int(t_ms) / 1000, datetime.timezone.utc)
    client = MongoClient("mongodb://%s:27017" % host, serverSelectionTimeoutMS=5000)
    db = client[name]
    call = make(db, op, t)
    if op in READS:
        call(0)
    rss0 = status_kib("VmRSS")
    reset_peak()
    cpu0 = time.process_time()
    t0 = time.perf_counter()
    docs = 0
    for i in range(calls):
        docs += call(i)
    wall = time.perf_counter() - t0
    cpu = time.process_time() - cpu0
    print("%d %d 0 %.6f %.6f %d %d" % (calls, docs, wall, cpu, rss0, status_kib("VmHWM")))


if __name__ == "__main__":
    main()
