#!/usr/bin/python3
"""An independent reader of the grading dispatcher's output and an
independent caller of its export (ctypes).

Results buffer: per category a 52-byte section (int32 type, char[44] name,
int32 item count) followed by that many 100-byte items (int32 sequence,
char[32] tag, int32 kind, char[44] name, int32 topic, int32 sub, float full,
float score); little-endian; texts GBK, NUL-terminated.
Marking log: every byte stored as (byte with its 4-bit halves swapped) XOR
the paper key's low byte.

  quillon_peer.py check BUFFER_FILE LOG_TEXT_FILE MARKING_LOG KEY
  quillon_peer.py call LIBRARY EXAM_FOLDER MARKING_LOG KEY TICKET SIZE

Both print, per result, "log: same" or "log: differs" (the returned log text
against the unscrambled marking log), then one line per record:
  S type name items
  I sequence tag kind name topic sub full score   (scores with 4 decimals)
"call" loads LIBRARY, calls Quillon twice in a row and prints before each
block "call N: result=R total=T speed=S ticket=K".
"""
import ctypes
import struct
import sys

SECTION = struct.Struct("<i44si")
ITEM = struct.Struct("<i32si44siiff")


def text(field):
    return field.split(b"\0", 1)[0].decode("gbk")


def records(buffer):
    lines = []
    at = 0
    while at + SECTION.size <= len(buffer):
        kind, name, count = SECTION.unpack_from(buffer, at)
        at += SECTION.size
        lines.append("S %d %s %d" % (kind, text(name), count))
        for _ in range(count):
            if at + ITEM.size > len(buffer):
                lines.append("truncated")
                return lines
            seq, tag, code, cname, topic, sub, full, score = ITEM.unpack_from(buffer, at)
            at += ITEM.size
            lines.append("I %d %s %d %s %d %d %.4f %.4f" % (seq, text(tag), code, text(cname), topic, sub, full, score))
    if at != len(buffer):
        lines.append("trailing %d" % (len(buffer) - at))
    return lines


def unscramble(data, key):
    out = bytearray()
    for b in data:
        b ^= key & 0xFF
        out.append(((b << 4) | (b >> 4)) & 0xFF)
    return bytes(out)


def report(buffer, log_text, marking_log, key):
    with open(marking_log, "rb") as f:
        plain = unscramble(f.read(), key)
    print("log: same" if plain == log_text else "log: differs")
    for line in records(buffer):
        print(line)


def check(buffer_file, log_file, marking_log, key):
    with open(buffer_file, "rb") as f:
        buffer = f.read()
    with open(log_file, "rb") as f:
        log_text = f.read()
    report(buffer, log_text, marking_log, int(key))


def call(library, folder, marking_log, key, ticket, size):
    quillon = ctypes.CDLL(library).Quillon
    quillon.restype = ctypes.c_bool
    quillon.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double), ctypes.c_char_p,
                        ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                        ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    key, size = int(key), int(size)
    for n in (1, 2):
        buffer = ctypes.create_string_buffer(size)
        log = ctypes.create_string_buffer(65536)
        speed = ctypes.create_string_buffer(33)
        ticket_buffer = ctypes.create_string_buffer(ticket.encode("gbk"), 64)
        total = ctypes.c_double(-1.0)
        result = quillon(buffer, size, ctypes.byref(total), log, 0, 0, ticket_buffer, b"Test", 0, 0, key,
                         folder.encode("gbk"), 0, 0, speed)
        print("call %d: result=%d total=%.4f speed=%s ticket=%s" % (
            n, result, total.value, speed.value.decode("gbk"), ticket_buffer.value.decode("gbk")))
        report(buffer.raw, log.value, marking_log, key)


def main():
    if sys.argv[1] == "check":
        check(*sys.argv[2:6])
    elif sys.argv[1] == "call":
        call(*sys.argv[2:8])
    else:
        sys.exit("unknown mode")


if __name__ == "__main__":
    main()
