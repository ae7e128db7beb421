#!/usr/bin/env python3
"""Writes a typing answer file as the typing control does, for tests.

  hla_writer.py OUT KEY TICKET STANDARD TYPING_TIME ANSWER REMAINING COUNT
  hla_writer.py OUT KEY --raw TEXT

Texts are given in UTF-8. The file is the UTF-16LE byte-order mark followed
by the UTF-16LE text, every unit scrambled with the key: the two 4-bit
halves of its low byte swapped, then XOR with the key's low 16 bits.
"""
import struct
import sys


def scramble(text, key):
    raw = text.encode("utf-16-le")
    units = struct.unpack("<%dH" % (len(raw) // 2), raw)
    out = []
    for u in units:
        low = u & 0xFF
        u = (u & 0xFF00) | ((low & 0x0F) << 4) | (low >> 4)
        out.append(u ^ key)
    return struct.pack("<%dH" % len(out), *out)


def main():
    out, key = sys.argv[1], int(sys.argv[2]) & 0xFFFF
    if sys.argv[3] == "--raw":
        text = sys.argv[4]
    else:
        ticket, standard, typing, answer, remaining, count = sys.argv[3:9]
        text = ("&&准考证&&:" + ticket + "&&标准答案&&:" + standard + "&&打字时间&&:" + typing +
                "&&学生答案&&:" + answer + "&&剩余时间&&:" + remaining + "&&打字次数&&" + count)
    with open(out, "wb") as f:
        f.write(b"\xff\xfe" + scramble(text, key))


if __name__ == "__main__":
    main()
