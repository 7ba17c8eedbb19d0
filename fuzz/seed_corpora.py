#!/usr/bin/python3
"""Writes the seed inputs of the fuzz drivers into corpus/<driver>/, taken from
the test fixtures: the documents and lines written in the tests as raw string
literals, the command lines of the option tests, the interfaces files.
Each input is named after its SHA-1, as libFuzzer names the inputs it keeps,
so running this again adds nothing twice. Inputs added by hand (the ones that
once failed) are left alone.

    fuzz/seed_corpora.py
"""
import glob
import hashlib
import os
import re

import bson
from bson import json_util

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")

# The tests of the collection export and import.
TRANSFER_TESTS = ("adapters/data_save/collection_transfer/*.cpp", "adapters/data_save/exportDataMongo_test.cpp",
                  "adapters/data_save/importDataMongo_test.cpp", "adapters/data_save/import_scale_test.cpp",
                  "adapters/data_save/round_trip_test.cpp")

RAW = re.compile(r'R"\((.*?)\)"', re.S)
STRING = r'"(?:[^"\\\n]|\\.)*"'
ARGS = re.compile(r"\{\s*(" + STRING + r"(?:\s*,\s*(?:" + STRING + r"|[A-Za-z_]\w*))*)\s*\}")


def save(driver, data):
    d = os.path.join(HERE, "corpus", driver)
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, hashlib.sha1(data).hexdigest())
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(data)


def sources(*patterns):
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(TESTS, pattern), recursive=True)):
            with open(path, encoding="utf-8") as f:
                yield f.read()


def raw_strings(text):
    """Raw string literals, adjacent ones joined as the compiler joins them."""
    out, end = [], -1
    for m in RAW.finditer(text):
        if out and text[end:m.start()].strip() == "":
            out[-1] += m.group(1)
        else:
            out.append(m.group(1))
        end = m.end()
    return out


def documents(text):
    for s in raw_strings(text):
        try:
            doc = json_util.loads(s)
        except Exception:
            continue
        if isinstance(doc, dict):
            try:
                yield bson.encode(doc)
            except Exception:
                continue


def c_string(literal):
    return literal[1:-1].encode().decode("unicode_escape").encode("latin-1")


def main():
    for text in sources("lib_util/**/*.cpp", "entities/*.cpp", "uses_cases/*.cpp",
                        "adapters/data_save/**/*.cpp"):
        for data in documents(text):
            save("record_read", data)
            save("any_read", data)
    for text in sources(*TRANSFER_TESTS):
        for s in raw_strings(text):
            save("import_line", s.encode() + b"\n")
    for text in sources("lib_util/flags/*.cpp", *TRANSFER_TESTS, "tools/alarmpush/*.cpp"):
        for m in ARGS.finditer(text):
            args = [c_string(t) if t.startswith('"') else b"fuzz_db"
                    for t in re.findall(STRING + r"|[A-Za-z_]\w*", m.group(1))]
            save("flags", b"\0".join(args))
    for path in sorted(glob.glob(os.path.join(TESTS, "lib_util", "hardware", "netifaces", "fixtures", "*"))):
        with open(path, "rb") as f:
            save("netifaces", f.read())
    # A line at the reader's 64 KiB limit (its newline included) and one byte
    # over it, each between two stanzas: mutation alone seldom grows that far.
    for line_bytes in (64 * 1024, 64 * 1024 + 1):
        long_line = b"    wpa-ssid " + b"x" * (line_bytes - 14) + b"\n"
        save("netifaces", b"iface eth0 inet dhcp\n" + long_line + b"iface wlan0 inet dhcp\n")


if __name__ == "__main__":
    main()
