#!/usr/bin/env python3
"""An independent reader and writer of the simulation log ("HLLG"), written
from the file layout with the standard library's struct module.

  sim_log_peer.py read FILE [FIRST]  prints the header line "count blocks end
                                     size creation flag_hex", then one line
                                     per record: n offset size checksum_ok
                                     id_hex data_hex tail time (TAB-separated);
                                     records before FIRST are found and checked
                                     but not decoded or printed
  sim_log_peer.py write FILE RECORDS  writes a new log; RECORDS is JSON:
                                      [[id_hex, data_hex], ...]

Texts travel as hex so that GBK bytes pass unchanged.
"""
import json
import struct
import sys

CHECKSUM_CONSTANT = 0x9E3779B9
XOR_KEY = 0x5EC7A1B3
MASK_START = 0x3C6EF372
TABLE = [(i * 167 + 0x5A) & 0xFF for i in range(256)]
INVERSE = [0] * 256
for i, v in enumerate(TABLE):
    INVERSE[v] = i
FLAG_TEXT = "二进制数据日志文件。".encode("gbk")
M32 = 0xFFFFFFFF


def rotl(v, n=1):
    return ((v << n) | (v >> (32 - n))) & M32


def words(data):
    padded = data + b"\0" * (-len(data) % 4)
    return struct.unpack("<%dI" % (len(padded) // 4), padded)


def checksum(data):
    return sum(rotl(w) ^ CHECKSUM_CONSTANT for w in words(data)) & M32


def xor_pass(data):
    out = bytearray()
    mask = MASK_START ^ 1
    for w in words(data):
        mask = rotl(mask)
        out += struct.pack("<I", w ^ XOR_KEY ^ mask)
    return bytes(out[: len(data)])


def scramble(data):
    return xor_pass(bytes(TABLE[b] for b in data))


def unscramble(data):
    return bytes(INVERSE[b] for b in xor_pass(data))


def read(path, first=0):
    raw = open(path, "rb").read()
    if raw[:4] != b"HLLG":
        raise SystemExit("bad magic")
    count, blocks = struct.unpack_from("<ii", raw, 132)
    table = struct.unpack_from("<200i", raw, 152)
    (end,) = struct.unpack_from("<i", raw, 952)

    def block(k):
        if k < 200:
            at = table[k]
        else:
            at = table[199]
            for _ in range(199, k):
                (at,) = struct.unpack_from("<i", raw, at + 2044)
        magic, number, own, used = struct.unpack_from("<4siii", raw, at)
        assert magic == b"BLK#" and number == k and own == at, (k, magic, number, own, at)
        return struct.unpack_from("<500i", raw, at + 16), used

    records = []
    for n in range(count):
        slots, used = block(n // 500)
        assert used >= n % 500 + 1
        at = slots[n % 500]
        check, magic, own, number, size = struct.unpack_from("<I4siii", raw, at)
        assert magic == b"ITM#" and own == at and number == n and at + size <= len(raw)
        if n < first:
            continue
        plain = raw[at : at + 20] + unscramble(raw[at + 20 : at + size])
        zero, id_len, data_len = struct.unpack_from("<iii", plain, 20)
        assert zero == 0 and size == id_len + data_len + 92
        records.append({
            "n": n,
            "offset": at,
            "size": size,
            "checksum_ok": check == checksum(plain[4:]),
            "time": plain[32:56].rstrip(b"\0").decode("ascii"),
            "computer": plain[56:88].rstrip(b"\0").hex(),
            "id": plain[88 : 88 + id_len - 1].hex(),
            "data": plain[88 + id_len : 88 + id_len + data_len].hex(),
            "tail": struct.unpack_from("<i", plain, size - 4)[0],
        })
    return {"count": count, "blocks": blocks, "end": end, "size": len(raw),
            "flag": raw[4:132].split(b"\0")[0].hex(), "creation": raw[144], "records": records}


def write(path, entries):
    out = bytearray(3072)
    header_blocks = [1024]
    struct.pack_into("<4s", out, 0, b"HLLG")
    out[4 : 4 + len(FLAG_TEXT)] = FLAG_TEXT
    out[144] = 1
    struct.pack_into("<4siii", out, 1024, b"BLK#", 0, 1024, 0)
    block_at = [1024]
    for n, (id_hex, data_hex) in enumerate(entries):
        ident, data = bytes.fromhex(id_hex), bytes.fromhex(data_hex)
        k = n // 500
        if k >= len(block_at):
            at = len(out)
            out += bytearray(2048)
            struct.pack_into("<4siii", out, at, b"BLK#", k, at, 0)
            if k < 200:
                header_blocks.append(at)
            else:
                struct.pack_into("<i", out, block_at[k - 1] + 2044, at)
            block_at.append(at)
        at = len(out)
        size = len(ident) + 1 + len(data) + 92
        plain = bytearray(size)
        struct.pack_into("<4siiiiii", plain, 4, b"ITM#", at, n, size, 0, len(ident) + 1, len(data))
        plain[32:51] = b"2026.12.14 01:02:03"
        plain[56:60] = b"peer"
        plain[88 : 88 + len(ident)] = ident
        plain[88 + len(ident) + 1 : 88 + len(ident) + 1 + len(data)] = data
        struct.pack_into("<I", plain, 0, checksum(bytes(plain[4:])))
        out += plain[:20] + scramble(bytes(plain[20:]))
        struct.pack_into("<i", out, block_at[k] + 16 + 4 * (n % 500), at)
        struct.pack_into("<i", out, block_at[k] + 12, n % 500 + 1)
    struct.pack_into("<ii", out, 132, len(entries), len(block_at))
    for k, at in enumerate(header_blocks):
        struct.pack_into("<i", out, 152 + 4 * k, at)
    struct.pack_into("<i", out, 952, len(out))
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        f = read(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
        print("%d %d %d %d %d %s" % (f["count"], f["blocks"], f["end"], f["size"], f["creation"], f["flag"]))
        for r in f["records"]:
            print("\t".join(str(x) for x in (r["n"], r["offset"], r["size"], int(r["checksum_ok"]), r["id"],
                                              r["data"], r["tail"], r["time"])))
    else:
        write(sys.argv[2], json.loads(sys.argv[3]))
