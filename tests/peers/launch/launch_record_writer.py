#!/usr/bin/python3
"""Independent writer of the practice shell's launch record, written from
its rules (not from the client's code):

  record   fourteen fields joined by "," (GBK text)
  check    (37 x the sum of the digit values + 11 x the sum of the byte
           values of every other byte + the record's length) mod 99999989
  wrapped  "[HLX]%d,%s[HLY]" % (check, record)
  scramble padded with "~" to a multiple of four bytes, byte i of every
           scrambled group of four is byte (2, 0, 3, 1)[i] of the plain
           group, then one digit naming the filler count
  block    the scrambled text and one zero byte in the POSIX shared memory
           object named by argument 1 (as shm_open takes it, "/name")

Arguments: shm-name mode field1 ... field14, where mode is "good", "badcheck"
(the check value plus one) or "badlength" (the last scrambled group cut by
one byte). Prints the wrapped plain text (UTF-8) on stdout.

The gap-text block uses the same scrambling without record or check: mode
"text" takes one argument, the plain text, and writes it scrambled.
"""
import os
import sys

ORDER = (2, 0, 3, 1)


def checksum(record):
    digits = sum(b - 0x30 for b in record if 0x30 <= b <= 0x39)
    others = sum(b for b in record if not 0x30 <= b <= 0x39)
    return (37 * digits + 11 * others + len(record)) % 99999989


def scramble(plain):
    filler = (4 - len(plain) % 4) % 4
    padded = plain + b"~" * filler
    out = bytearray()
    for g in range(0, len(padded), 4):
        out += bytes(padded[g + k] for k in ORDER)
    return bytes(out) + str(filler).encode("ascii")


def main():
    name, mode, fields = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == "text":
        if len(fields) != 1:
            sys.exit("one text wanted")
        wrapped = fields[0].encode("gbk")
    else:
        if len(fields) != 14:
            sys.exit("fourteen fields wanted")
        record = ",".join(fields).encode("gbk")
        check = checksum(record) + (1 if mode == "badcheck" else 0)
        wrapped = b"[HLX]" + str(check).encode("ascii") + b"," + record + b"[HLY]"
    text = scramble(wrapped)
    if mode == "badlength":
        text = text[:-2] + text[-1:]
    path = "/dev/shm/" + name.lstrip("/")
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, text + b"\0")
    os.close(fd)
    print(wrapped.decode("gbk"))


if __name__ == "__main__":
    main()
