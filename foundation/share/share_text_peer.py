#!/usr/bin/python3
"""Independent codec of the shared-memory text scrambling, written from its
rules: the text is padded with "~" to a multiple of four bytes, byte i of
every scrambled group of four is byte (2, 0, 3, 1)[i] of the plain group,
and one digit naming the filler count ("0" to "3") follows. Decoding turns
it back; a text that is empty, whose length is not four times n plus one,
whose last character is not a filler digit, or whose filler count is longer
than its body decodes to nothing.

Input (argument 1): one case per line, "E hex" (encode) or "D hex" (decode);
"-" stands for an empty text. Output: one line per case, the result as hex
("-" when empty)."""
import sys

ORDER = (2, 0, 3, 1)


def encode(plain):
    filler = (4 - len(plain) % 4) % 4
    padded = plain + b"~" * filler
    out = bytearray()
    for g in range(0, len(padded), 4):
        group = padded[g:g + 4]
        out += bytes(group[k] for k in ORDER)
    return bytes(out) + str(filler).encode("ascii")


def decode(text):
    if not text or (len(text) - 1) % 4 != 0:
        return b""
    digit = text[-1:]
    if digit not in (b"0", b"1", b"2", b"3"):
        return b""
    filler = int(digit)
    body = text[:-1]
    if filler > len(body):
        return b""
    plain = bytearray(len(body))
    for g in range(0, len(body), 4):
        for i, k in enumerate(ORDER):
            plain[g + k] = body[g + i]
    return bytes(plain[:len(plain) - filler])


def main():
    with open(sys.argv[1], encoding="ascii") as cases:
        for line in cases:
            line = line.strip()
            if not line:
                continue
            kind, data = line.split(" ", 1)
            data = b"" if data == "-" else bytes.fromhex(data)
            result = encode(data) if kind == "E" else decode(data)
            print(result.hex() if result else "-")


if __name__ == "__main__":
    main()
