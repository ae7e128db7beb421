#!/usr/bin/python3
"""An independent reader and writer of the paper files SysMenu.tts and KSSJ.TTS.

Written from the record tables of the paper formats alone, with Python's
struct module, to check the C++ readers and writers against:

  paper_struct.py dump <folder> <key>
      prints the paper as a canonical dump (texts unscrambled, in hex)
  paper_struct.py write <dump file> <folder> <key>
      writes SysMenu.tts and KSSJ.TTS from such a dump, scrambled with key

Formats (all integers 32-bit little-endian, signed):
  SysMenu.tts   int32 n, then n records of 44 bytes:
                name[32] (bytes 0..30 scrambled), type, sub-kind, offset
  KSSJ.TTS      68-byte head (all scrambled) at 0
                list block (types 0..3, 5..7): int32 count, 10-byte score
                text, count records of 184 bytes
                operation block (type 4): int32 length L, 10-byte score
                text, int32 topic, int32 sub-index, 32-byte tag, L text bytes
  question      0 text offset, 4 text length, 8 slot count (uint8),
  record        9..19 reserved, 20 + 12k slot k (byte 0 candidate, byte 1
                standard, both scrambled), 132 elective mark, 136 sub-index,
                140 score text[10], 150 tag[32], 182..183 reserved
  Question texts are scrambled, every byte. The scramble is XOR with the key.
"""
import struct
import sys

SYSMENU = "SysMenu.tts"
KSSJ = "KSSJ.TTS"
LIST_TYPES = (0, 1, 2, 3, 5, 6, 7)
OPERATION = 4


def xor(data, key):
    return bytes(b ^ key for b in data)


def hx(data):
    return data.hex()


def find(folder, name):
    """The file of that name in folder, whatever the case of its letters."""
    import os
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return os.path.join(folder, name)


def dump(folder, key):
    with open(find(folder, SYSMENU), "rb") as f:
        sysmenu = f.read()
    with open(find(folder, KSSJ), "rb") as f:
        kssj = f.read()
    out = []
    (n,) = struct.unpack_from("<i", sysmenu, 0)
    out.append("head %s" % hx(xor(kssj[0:68], key)))
    out.append("sysmenu count=%d" % n)
    for i in range(n):
        rec = sysmenu[4 + 44 * i: 4 + 44 * (i + 1)]
        name = xor(rec[0:31], key) + rec[31:32]
        ctype, kind, offset = struct.unpack_from("<iii", rec, 32)
        out.append("category %d name=%s type=%d kind=%d offset=%d" % (i, hx(name), ctype, kind, offset))
        if ctype in LIST_TYPES:
            (count,) = struct.unpack_from("<i", kssj, offset)
            out.append("list %d count=%d score=%s" % (i, count, hx(kssj[offset + 4: offset + 14])))
            for j in range(count):
                at = offset + 14 + 184 * j
                rec = kssj[at: at + 184]
                toff, tlen, slots = struct.unpack_from("<iiB", rec, 0)
                cand = bytes(rec[20 + 12 * k] ^ key for k in range(10))
                std = bytes(rec[21 + 12 * k] ^ key for k in range(10))
                elective, sub = struct.unpack_from("<ii", rec, 132)
                text = xor(kssj[toff: toff + tlen], key)
                out.append("question %d %d offset=%d length=%d slots=%d candidate=%s standard=%s elective=%d "
                           "sub=%d score=%s tag=%s text=%s"
                           % (i, j, toff, tlen, slots, hx(cand), hx(std), elective, sub,
                              hx(rec[140:150]), hx(rec[150:182]), hx(text)))
        elif ctype == OPERATION:
            (length,) = struct.unpack_from("<i", kssj, offset)
            topic, sub = struct.unpack_from("<ii", kssj, offset + 14)
            text = xor(kssj[offset + 54: offset + 54 + length], key)
            out.append("operation %d length=%d score=%s topic=%d sub=%d tag=%s text=%s"
                       % (i, length, hx(kssj[offset + 4: offset + 14]), topic, sub,
                          hx(kssj[offset + 22: offset + 54]), hx(text)))
    out.append("size kssj=%d" % len(kssj))
    return "\n".join(out) + "\n"


def fields(words):
    return dict(w.split("=", 1) for w in words if "=" in w)


def write(dump_text, folder, key):
    import os
    lines = [l.split() for l in dump_text.splitlines() if l.strip()]
    size = int(fields(next(l for l in lines if l[0] == "size")[1:])["kssj"])
    kssj = bytearray(size)
    sysmenu = bytearray()
    offsets = {}  # category -> block offset
    for words in lines:
        kind = words[0]
        if kind == "head":
            kssj[0:68] = xor(bytes.fromhex(words[1]), key)
        elif kind == "sysmenu":
            sysmenu += struct.pack("<i", int(fields(words[1:])["count"]))
        elif kind == "category":
            f = fields(words[2:])
            name = bytes.fromhex(f["name"])
            sysmenu += xor(name[0:31], key) + name[31:32]
            sysmenu += struct.pack("<iii", int(f["type"]), int(f["kind"]), int(f["offset"]))
            offsets[int(words[1])] = int(f["offset"])
        elif kind == "list":
            f = fields(words[2:])
            offset = offsets[int(words[1])]
            struct.pack_into("<i", kssj, offset, int(f["count"]))
            kssj[offset + 4: offset + 14] = bytes.fromhex(f["score"])
        elif kind == "question":
            f = fields(words[3:])
            at = offsets[int(words[1])] + 14 + 184 * int(words[2])
            rec = bytearray(184)
            struct.pack_into("<iiB", rec, 0, int(f["offset"]), int(f["length"]), int(f["slots"]))
            cand, std = bytes.fromhex(f["candidate"]), bytes.fromhex(f["standard"])
            for k in range(10):
                rec[20 + 12 * k] = cand[k] ^ key
                rec[21 + 12 * k] = std[k] ^ key
            struct.pack_into("<ii", rec, 132, int(f["elective"]), int(f["sub"]))
            rec[140:150] = bytes.fromhex(f["score"])
            rec[150:182] = bytes.fromhex(f["tag"])
            kssj[at: at + 184] = rec
            text = xor(bytes.fromhex(f["text"]), key)
            kssj[int(f["offset"]): int(f["offset"]) + len(text)] = text
        elif kind == "operation":
            f = fields(words[2:])
            offset = offsets[int(words[1])]
            text = xor(bytes.fromhex(f["text"]), key)
            struct.pack_into("<i", kssj, offset, int(f["length"]))
            kssj[offset + 4: offset + 14] = bytes.fromhex(f["score"])
            struct.pack_into("<ii", kssj, offset + 14, int(f["topic"]), int(f["sub"]))
            kssj[offset + 22: offset + 54] = bytes.fromhex(f["tag"])
            kssj[offset + 54: offset + 54 + len(text)] = text
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, SYSMENU), "wb") as f:
        f.write(sysmenu)
    with open(os.path.join(folder, KSSJ), "wb") as f:
        f.write(bytes(kssj))


def main(argv):
    if len(argv) == 4 and argv[1] == "dump":
        sys.stdout.write(dump(argv[2], int(argv[3]) & 0xFF))
        return 0
    if len(argv) == 5 and argv[1] == "write":
        with open(argv[2]) as f:
            write(f.read(), argv[3], int(argv[4]) & 0xFF)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
