#!/usr/bin/python3
"""Reads a typing answer file ("<ticket>HZ.HLA"), written from the format
alone: a UTF-16 little-endian byte-order mark, then UTF-16LE units each
stored as (unit with the halves of its low byte swapped) XOR key.

  hz_hla_reader.py FILE KEYTEXT

KEYTEXT is the decimal key text; its integer value's low 16 bits are the
key. Prints one JSON object (UTF-8) with the sections by marker name:
ticket, standard, time, answer, remaining, count. Exit status 1 when the
file has no byte-order mark or lacks a marker.
"""
import json
import sys

MARKERS = [
    ("ticket", "&&准考证&&:"),
    ("standard", "&&标准答案&&:"),
    ("time", "&&打字时间&&:"),
    ("answer", "&&学生答案&&:"),
    ("remaining", "&&剩余时间&&:"),
    ("count", "&&打字次数&&"),
]


def unscramble(data, key):
    units = []
    for i in range(0, len(data) - 1, 2):
        u = (data[i] | (data[i + 1] << 8)) ^ key
        low = u & 0xFF
        units.append((u & 0xFF00) | (((low << 4) | (low >> 4)) & 0xFF))
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", errors="replace")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    data = open(argv[1], "rb").read()
    if data[:2] != b"\xff\xfe":
        print("no byte-order mark", file=sys.stderr)
        return 1
    text = unscramble(data[2:], int(argv[2]) & 0xFFFF)
    found = []
    for name, marker in MARKERS:
        at = text.find(marker)
        if at < 0:
            print("missing", marker, file=sys.stderr)
            return 1
        found.append((at, name, marker))
    found.sort()
    sections = {}
    for i, (at, name, marker) in enumerate(found):
        end = found[i + 1][0] if i + 1 < len(found) else len(text)
        sections[name] = text[at + len(marker):end].strip(" ")
    sys.stdout.buffer.write(json.dumps(sections, ensure_ascii=False, sort_keys=True).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
