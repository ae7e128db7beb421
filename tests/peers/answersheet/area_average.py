#!/usr/bin/python3
"""Area-averaging resampler written from its description, in exact
rational arithmetic: each destination pixel is the mean of the source
pixels it covers, each weighted by the covered fraction in both directions,
rounded half up.

  area_average.py IN.ppm OUT.ppm N M      (binary P6 files, 8 bits)
"""
import sys
from fractions import Fraction


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255"
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h * 3]
    return w, h, pixels


def overlaps(source, dest):
    """For each destination cell, [(source index, covered fraction)]."""
    cells = []
    for d in range(dest):
        lo, hi = Fraction(d * source, dest), Fraction((d + 1) * source, dest)
        parts = []
        for s in range(int(lo), min(source, int(hi) + 1)):
            cover = min(hi, s + 1) - max(lo, s)
            if cover > 0:
                parts.append((s, cover))
        cells.append(parts)
    return cells


def main(argv):
    w, h, pixels = read_ppm(argv[1])
    n, m = int(argv[3]), int(argv[4])
    cols, rows = overlaps(w, n), overlaps(h, m)
    area = Fraction(w, n) * Fraction(h, m)
    out = bytearray()
    for y in range(m):
        for x in range(n):
            for k in range(3):
                total = sum(pixels[(sy * w + sx) * 3 + k] * fy * fx for sy, fy in rows[y] for sx, fx in cols[x])
                value = total / area
                out.append(min(255, int(value + Fraction(1, 2))))
    with open(argv[2], "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (n, m) + bytes(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
