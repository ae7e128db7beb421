#!/usr/bin/env python3
"""Independent reader of the file-list pack, for tests.

Reads the pack from its end (21-byte marker and its length, then the top
block's base and count, records backwards) and prints one line per member,
depth first:
  D <path-hex>
  F <path-hex> <size> <sha256>
where path-hex is the hexadecimal of the member's path below the pack (GBK
names joined with "/"). Exits 1 with a message on a malformed pack.
"""
import hashlib
import struct
import sys

MARKER = b"This is a file list ."


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def read_block(data, end):
    """Records of the block ending at end: (name, offset absolute, size, folder)."""
    if end < 8:
        fail("block too short")
    base, count = struct.unpack_from("<ii", data, end - 8)
    pos = end - 8
    records = []
    for _ in range(count):
        pos -= 4
        (n,) = struct.unpack_from("<i", data, pos)
        if not 0 <= n < 260:
            fail("bad name length")
        pos -= n
        name = data[pos:pos + n]
        name.decode("gbk")  # names are GBK
        pos -= 9
        offset, size, flag = struct.unpack_from("<iiB", data, pos)
        if pos < base:
            fail("short table")
        records.append((name, base + offset, size, bool(flag & 0x80)))
    return records


def walk(data, end, prefix, out):
    """Depth first with a stack of its own: a pack may nest deeper than
    Python's recursion allows."""
    stack = [(iter(read_block(data, end)), prefix)]
    while stack:
        records, prefix = stack[-1]
        record = next(records, None)
        if record is None:
            stack.pop()
            continue
        name, offset, size, folder = record
        path = prefix + name
        if folder:
            out.append("D " + path.hex())
            stack.append((iter(read_block(data, offset + size)), path + b"/"))
        else:
            body = data[offset:offset + size]
            if len(body) != size:
                fail("member data short")
            out.append("F %s %d %s" % (path.hex(), size, hashlib.sha256(body).hexdigest()))


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<i", data, len(data) - 4)
    if length != len(MARKER) or data[len(data) - 4 - length:len(data) - 4] != MARKER:
        fail("no marker")
    out = []
    walk(data, len(data) - 4 - length, b"", out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
