#!/usr/bin/python3
"""envrule_writer.py PATH JSON: writes an ENVRULE.DAT from a JSON description
(the argument is GBK, as the system passes its texts).

{"selected": 2, "count": 3 (default: number of records), "key": 109,
 "truncate": bytes to keep (optional),
 "records": [{"ints": {"44": 7, ...}, "texts": {"0": "text", ...},
              "entry_count": n (default: number of entries),
              "entries": [{"ints": {"12": 2026}, "texts": {"0": "CC01"}}]}]}

Texts are given as Unicode and stored as GBK with a zero. Header and records
are scrambled byte by byte: b -> T[b] ^ key with T[b] = (167 b + 59) mod 256;
entries are stored plain.
"""
import json
import os
import struct
import sys

HEADER, RECORD, ENTRY = 1128, 2368, 48


def scramble(data, key):
    return bytes(((167 * b + 59) & 0xFF) ^ key for b in data)


def fill(size, desc):
    buf = bytearray(size)
    for off, value in desc.get("ints", {}).items():
        struct.pack_into("<i", buf, int(off), value)
    for off, text in desc.get("texts", {}).items():
        raw = text.encode("gbk") + b"\0"
        buf[int(off):int(off) + len(raw)] = raw
    for off, hexbytes in desc.get("bytes", {}).items():
        raw = bytes.fromhex(hexbytes)
        buf[int(off):int(off) + len(raw)] = raw
    return buf


def main():
    path = sys.argv[1]
    desc = json.loads(os.fsencode(sys.argv[2]).decode("gbk"))
    key = desc.get("key", 0x6D)
    records = desc.get("records", [])
    header = fill(HEADER, desc.get("header", {}))
    struct.pack_into("<i", header, 4, desc.get("selected", 0))
    struct.pack_into("<i", header, 24, desc.get("count", len(records)))
    out = bytearray(scramble(header, key))
    for rec in records:
        entries = rec.get("entries", [])
        body = fill(RECORD, rec)
        struct.pack_into("<i", body, 248, rec.get("entry_count", len(entries)))
        out += scramble(body, key)
        for entry in entries:
            out += fill(ENTRY, entry)
    if "truncate" in desc:
        out = out[:desc["truncate"]]
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
