"""Independent reading of worksheet addresses, for the cell address tests.

Reads one address text per line from the file named by the first argument
and prints, per text, what a reader of the classic worksheet's A1 and R1C1
notations makes of it (256 columns, 65536 rows):
  cell <ok> <column> <row> <relative A1> <absolute A1> <R1C1>
  range <ok> <left> <top> <right> <bottom> <absolute A1> <R1C1> <single ok>
  r1c1 <ok> <absolute A1 range>
Texts that do not read give -1 numbers and "-" texts.
"""
import re
import sys

COLUMNS, ROWS = 256, 65536
INT32_MAX = 2**31 - 1


def ascii_upper(text):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


def letters(column):
    # Bijective base 26: A..Z, AA..AZ, BA.. IV.
    out = ""
    while column > 0:
        column, rest = divmod(column - 1, 26)
        out = chr(65 + rest) + out
    return out


def column_of(text):
    if not 1 <= len(text) <= 2 or not all("A" <= c <= "Z" for c in text):
        return -1
    value = 0
    for c in text:
        value = value * 26 + ord(c) - 64
    return value if 1 <= value <= COLUMNS else -1


def valid(cell):
    return cell is not None and 1 <= cell[0] <= COLUMNS and 1 <= cell[1] <= ROWS


def read_a1(text):
    if len(text.encode("latin-1")) >= 26:
        return None
    m = re.fullmatch(r"\$?([A-Z]*)\$?([0-9]*)", ascii_upper(text))
    if not m:
        return None
    row = min(int(m.group(2)), INT32_MAX) if m.group(2) else 0
    cell = (column_of(m.group(1)), row)
    return cell if valid(cell) else None


def read_r1c1(text):
    if len(text.encode("latin-1")) >= 26:
        return None
    m = re.fullmatch(r"R([0-9]+)C([0-9]+)", ascii_upper(text))
    if not m:
        return None
    cell = (min(int(m.group(2)), INT32_MAX), min(int(m.group(1)), INT32_MAX))
    return cell if valid(cell) else None


def read_range(text, reader, single):
    colon = text.find(":")
    if colon > 0:
        a, b = reader(text[:colon]), reader(text[colon + 1:])
    elif single:
        a = b = reader(text)
    else:
        return None
    if a is None or b is None or b[0] < a[0] or b[1] < a[1]:
        return None
    return a, b


def a1(cell, absolute):
    d = "$" if absolute else ""
    return "%s%s%s%d" % (d, letters(cell[0]), d, cell[1])


def r1c1(cell):
    return "R%dC%d" % (cell[1], cell[0])


def main():
    with open(sys.argv[1], encoding="latin-1") as f:
        texts = f.read().split("\n")[:-1]
    out = []
    for text in texts:
        cell = read_a1(text)
        if cell:
            out.append("cell 1 %d %d %s %s %s" % (cell[0], cell[1], a1(cell, False), a1(cell, True), r1c1(cell)))
        else:
            out.append("cell 0 -1 -1 - - -")
        rng = read_range(text, read_a1, False)
        single = 1 if read_range(text, read_a1, True) else 0
        if rng:
            (l, t), (r, b) = rng
            out.append("range 1 %d %d %d %d %s:%s %s:%s %d" % (
                l, t, r, b, a1(rng[0], True), a1(rng[1], True), r1c1(rng[0]), r1c1(rng[1]), single))
        else:
            out.append("range 0 -1 -1 -1 -1 - - %d" % single)
        rng = read_range(text, read_r1c1, True)
        out.append("r1c1 1 %s:%s" % (a1(rng[0], True), a1(rng[1], True)) if rng else "r1c1 0 -")
    sys.stdout.write("\n".join(out) + "\n")


main()
