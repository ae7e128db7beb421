#!/usr/bin/env python3
"""An independent reader and writer of the HL05 media container.

Written from the layout alone: a 270-byte header (magic "HL05", six
characters of time text, the source path in 258 NUL-padded bytes, a 16-bit
zero) stored as ((byte ^ key[i % 9]) with its two nibbles swapped), then the
media bytes, each XOR-ed with time[(offset % 1024) % 6].

  hl05_container.py read CONTAINER MEDIA        exit 0, or 1 when refused
  hl05_container.py write MEDIA CONTAINER HH MM SS [PATH-TEXT]
  hl05_container.py header CONTAINER            prints time text and path
"""
import sys

KEY = b"VM3141592"
HEADER = 270
PIECE = 1024


def swap(b):
    return ((b << 4) & 0xF0) | (b >> 4)


def unscramble(stored):
    return bytes(swap(b) ^ KEY[i % 9] for i, b in enumerate(stored))


def scramble(plain):
    return bytes(swap(b ^ KEY[i % 9]) for i, b in enumerate(plain))


def code_body(body, time):
    return bytes(b ^ time[(i % PIECE) % 6] for i, b in enumerate(body))


def decode(data):
    if len(data) < HEADER:
        raise ValueError("short header")
    header = unscramble(data[:HEADER])
    if header[:4] != b"HL05":
        raise ValueError("wrong magic")
    return header, code_body(data[HEADER:], header[4:10])


def encode(media, hour, minute, second, path):
    time = ("%2d%2d%2d" % (hour, minute, second)).encode("ascii")
    assert len(time) == 6 and len(path) < 258
    header = b"HL05" + time + path + bytes(258 - len(path)) + b"\0\0"
    assert len(header) == HEADER
    return scramble(header) + code_body(media, time)


def main(argv):
    if len(argv) >= 3 and argv[0] == "read":
        with open(argv[1], "rb") as f:
            data = f.read()
        try:
            _, media = decode(data)
        except ValueError as e:
            print(e)
            return 1
        with open(argv[2], "wb") as f:
            f.write(media)
        return 0
    if len(argv) >= 6 and argv[0] == "write":
        with open(argv[1], "rb") as f:
            media = f.read()
        path = (argv[6] if len(argv) > 6 else argv[1]).encode("utf-8")
        with open(argv[2], "wb") as f:
            f.write(encode(media, int(argv[3]), int(argv[4]), int(argv[5]), path))
        return 0
    if len(argv) >= 2 and argv[0] == "header":
        with open(argv[1], "rb") as f:
            header = unscramble(f.read(HEADER))
        path = header[10:268].split(b"\0", 1)[0]
        print(header[:4].decode("latin-1"))
        print(header[4:10].decode("latin-1"))
        print(path.decode("utf-8", "replace"))
        print(int.from_bytes(header[268:270], "little"))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
