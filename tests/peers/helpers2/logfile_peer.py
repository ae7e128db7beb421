#!/usr/bin/python3
"""logfile_peer.py: an independent reader and writer of LOGFILE.DAT, the
download-tool log. Texts on the command line and on output are GBK.

  logfile_peer.py read PATH
      checks the header and every record's frame (magic "HIID", length, the
      zero word after the text, the GUID repeated) and prints one line per
      record: TIME<TAB>TEXT with CR LF shown as "|". Exit 3 on a broken
      header or record.
  logfile_peer.py write PATH TEXT...
      writes a new log holding one record per text.
"""
import os
import struct
import sys
import uuid

SEED = 0x5A3C96E1
HEADER_TEXT = "自定义日志文件(二进制数据流)".encode("gbk") + b"\0"


def chain(data, scramble):
    out = bytearray(data)
    previous = SEED
    whole = len(data) // 4 * 4
    for i in range(0, whole, 4):
        (word,) = struct.unpack_from("<I", data, i)
        value = previous ^ word
        struct.pack_into("<I", out, i, value)
        previous = value if scramble else word
    for j in range(whole, len(data)):
        out[j] = data[j] ^ ((previous >> (8 * (j - whole))) & 0xFF)
    return bytes(out)


def out(text):
    sys.stdout.buffer.write(text.encode("gbk"))


def read(path):
    data = open(path, "rb").read()
    if len(data) < 512 or data[:4] != b"HLGF" or data[4:33] != HEADER_TEXT:
        return 3
    number, count, end, first = struct.unpack_from("<iiii", data, 40)
    if number != 26 or first != 512 or end > len(data):
        return 3
    offset, records = first, 0
    while offset < end:
        magic, length = data[offset:offset + 4], struct.unpack_from("<i", data, offset + 4)[0]
        n = length - 68
        if magic != b"HIID" or n < 1 or offset + length > end:
            return 3
        guid = data[offset + 8:offset + 24]
        time = data[offset + 24:offset + 48].rstrip(b"\0").decode("ascii")
        text = chain(data[offset + 48:offset + 48 + n], False)
        if text[-1:] != b"\0" or data[offset + 48 + n:offset + 52 + n] != b"\0\0\0\0" or \
                data[offset + 52 + n:offset + 68 + n] != guid:
            return 3
        out(time + "\t" + text[:-1].decode("gbk").replace("\r\n", "|") + "\n")
        offset += length
        records += 1
    return 0 if records == count else 3


def write(path, texts):
    header = bytearray(os.urandom(512))
    header[0:4] = b"HLGF"
    header[4:33] = HEADER_TEXT
    body = b""
    for text in texts:
        raw = text.encode("gbk") + b"\0"
        guid = uuid.uuid4().bytes
        stamp = b"2020.01.02 03:04:05".ljust(24, b"\0")
        body += b"HIID" + struct.pack("<i", len(raw) + 68) + guid + stamp + chain(raw, True) + b"\0" * 4 + guid
    struct.pack_into("<iiii", header, 40, 26, len(texts), 512 + len(body), 512)
    with open(path, "wb") as f:
        f.write(bytes(header) + body)
    return 0


def main():
    if sys.argv[1] == "read":
        return read(sys.argv[2])
    if sys.argv[1] == "write":
        return write(sys.argv[2], [os.fsencode(a).decode("gbk") for a in sys.argv[3:]])
    return 2


if __name__ == "__main__":
    sys.exit(main())
