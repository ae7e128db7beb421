#!/usr/bin/python3
"""An independent reader and writer of ID string files ("IDSF").

Written from the file's table alone:
  0 "IDSF", 4 reserved 0, 8 title (32 bytes), 40 key (0 = plain; else its
  low byte XORs every byte from 44 on), 44 count N, 48 table offset 120,
  52 text offset 120 + 12 N + 12, 56 and 88 tags (32 bytes each), 120 the
  table {id, offset in the text area, length with the NUL}, 12 zero bytes,
  the texts, 12 zero bytes. Integers are int32 little-endian.

Texts travel as raw bytes (GBK) in fields that end with a NUL byte, so no
code page is involved:

  idsf.py read FILE
      writes to standard output the fields key, title, tag 1, tag 2,
      strict ("1" or "0"), then id and text of every entry in file order.
      strict says whether the file has exactly the layout a save produces
      (offsets, gap and trailer, lengths with one NUL each, nothing else)
      or is the bare 120-byte header of a new file.
  idsf.py write FILE KEY FIELDS
      writes FILE scrambled with KEY (0 = plain) from the file FIELDS:
      tag 1, tag 2, then id and text of every entry.
"""
import struct
import sys

HEADER = 120


def field(raw):
    return bytes(raw).split(b"\0", 1)[0]


def read(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if len(data) < HEADER:
        raise SystemExit("short file")
    key = struct.unpack_from("<i", data, 40)[0]
    if key != 0:
        k = key & 0xFF
        data[44:] = bytes(b ^ k for b in data[44:])
    if data[:4] != b"IDSF":
        raise SystemExit("bad magic")
    count, table, texts = struct.unpack_from("<iii", data, 44)
    strict = table == HEADER and texts == HEADER + 12 * count + 12
    running = 0
    entries = []
    for i in range(count):
        ident, offset, length = struct.unpack_from("<iii", data, table + 12 * i)
        raw = bytes(data[texts + offset:texts + offset + length])
        entries += [str(ident).encode(), field(raw)]
        strict = strict and offset == running and length >= 1 and raw.find(b"\0") == length - 1
        running += length
    strict = strict and data[HEADER + 12 * count:texts] == bytes(texts - HEADER - 12 * count)
    strict = strict and len(data) == texts + running + 12 and data[texts + running:] == bytes(12)
    created = count == 0 and table == HEADER and texts == HEADER and len(data) == HEADER
    fields = [str(key).encode(), field(data[8:40]), field(data[56:88]), field(data[88:120]),
              b"1" if strict or created else b"0"] + entries
    return b"".join(f + b"\0" for f in fields)


def write(path, key, fields_path):
    with open(fields_path, "rb") as f:
        fields = f.read().split(b"\0")[:-1]
    tags = [fields[0][:31], fields[1][:31]]
    entries = [(int(fields[i]), fields[i + 1]) for i in range(2, len(fields) - 1, 2)]
    n = len(entries)
    image = bytearray(HEADER)
    image[0:4] = b"IDSF"
    image[8:22] = b"ID String File"
    struct.pack_into("<iiii", image, 40, 0, n, HEADER, HEADER + 12 * n + 12)
    image[56:56 + len(tags[0])] = tags[0]
    image[88:88 + len(tags[1])] = tags[1]
    area = bytearray()
    for ident, text in entries:
        image += struct.pack("<iii", ident, len(area), len(text) + 1)
        area += text + b"\0"
    image += bytes(12) + area + bytes(12)
    if key:
        struct.pack_into("<i", image, 40, key)
        image[44:] = bytes(b ^ (key & 0xFF) for b in image[44:])
    with open(path, "wb") as f:
        f.write(image)


def main(argv):
    if len(argv) == 3 and argv[1] == "read":
        sys.stdout.buffer.write(read(argv[2]))
        return 0
    if len(argv) == 5 and argv[1] == "write":
        write(argv[2], int(argv[3], 0), argv[4])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
