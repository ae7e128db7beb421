#!/usr/bin/python3
"""Independent reader of the practice launch block, written from its rules.

The block (a POSIX shared-memory file, argument 1) holds a scrambled text
and a zero byte. Unscrambling: the last character names the filler count
("0" to "3"); byte i of every group of four is byte (2, 0, 3, 1)[i] of the
plain group; the filler is dropped. The plain text is "[HLX]<check>,<record>
[HLY]"; check is (37 x the sum of the digit values + 11 x the sum of the
byte values of every other byte + the record's length) mod 99999989. The
record's fourteen fields are joined by ",".

Prints one JSON object: "size" (the block's bytes), "zero_at" (index of the
first zero byte), "check_ok", and "fields" (the fourteen fields, GBK decoded).
"""
import json
import sys

ORDER = (2, 0, 3, 1)


def unscramble(text):
    filler = int(text[-1:].decode("ascii"))
    body = text[:-1]
    assert len(body) % 4 == 0, "body length is not a multiple of four"
    plain = bytearray(len(body))
    for g in range(0, len(body), 4):
        for i, k in enumerate(ORDER):
            plain[g + k] = body[g + i]
    return bytes(plain[:len(plain) - filler])


def checksum(record):
    digits = sum(b - 0x30 for b in record if 0x30 <= b <= 0x39)
    others = sum(b for b in record if not 0x30 <= b <= 0x39)
    return (37 * digits + 11 * others + len(record)) % 99999989


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    zero = data.index(b"\0")
    plain = unscramble(data[:zero])
    assert plain.startswith(b"[HLX]") and plain.endswith(b"[HLY]"), plain
    inner = plain[5:-5]
    check, record = inner.split(b",", 1)
    fields = record.split(b",")
    print(json.dumps({
        "size": len(data),
        "zero_at": zero,
        "check_ok": int(check) == checksum(record),
        "fields": [f.decode("gbk") for f in fields],
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()
