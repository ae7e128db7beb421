#!/usr/bin/python3
"""Independent check of the typing comparison: the counts of correct, wrong,
missing and extra characters of a standard and a typed GBK text, from
difflib's alignment (longest common run first, earliest in the standard
text, then earliest in the typed text; the parts before and after it
aligned the same way).

Input (argument 1): one case per line, "standard_hex typed_hex" (GBK bytes;
an empty text is "-"). Both texts lose line breaks, other bytes up to 0x20
and the full-width blank before they are compared. Output: one line per
case, "correct wrong missing extra wrong_pieces missing_pieces
extra_pieces", the pieces as hex joined by "," in sorted order ("-" for
none)."""
import difflib
import sys


def units(data):
    out = []
    i = 0
    while i < len(data):
        c = data[i]
        if c <= 0x20:
            i += 1
        elif c >= 0x80:
            if i + 1 >= len(data):
                break
            if not (c == 0xA1 and data[i + 1] == 0xA1):
                out.append(bytes(data[i:i + 2]))
            i += 2
        else:
            out.append(bytes([c]))
            i += 1
    return out


def hexes(pieces):
    return ",".join(sorted(p.hex() for p in pieces)) or "-"


def compare(standard, typed):
    a, b = units(standard), units(typed)
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    correct = wrong = missing = extra = 0
    wrongs, missings, extras = [], [], []
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        s, t = i2 - i1, j2 - j1
        if tag == "equal":
            correct += s
            continue
        same = min(s, t)
        wrong += same
        if same:
            wrongs.append(b"".join(a[i1:i1 + same]) + b"--" + b"".join(b[j1:j1 + same]))
        if s > t:
            missing += s - t
            missings.append(b"".join(a[i1 + t:i2]))
        elif t > s:
            extra += t - s
            extras.append(b"".join(b[j1 + s:j2]))
    return correct, wrong, missing, extra, hexes(wrongs), hexes(missings), hexes(extras)


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            fields = line.split()
            if len(fields) != 2:
                continue
            standard, typed = (b"" if f == "-" else bytes.fromhex(f) for f in fields)
            print(" ".join(str(v) for v in compare(standard, typed)))


if __name__ == "__main__":
    main()
