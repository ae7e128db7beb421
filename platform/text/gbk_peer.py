#!/usr/bin/python3
"""Reference conversions with Python's "gbk" codec for the text tests.

Reads the file named on the command line, one case a line: an operation and
the input bytes in hex ("d" GBK to UTF-8, "e" UTF-8 to GBK, "w" GBK to
UTF-16LE, "u" UTF-16LE to GBK). Prints one line each: the output in hex, or
"-" when the codec refuses the input.
"""
import sys

CODECS = {
    "d": ("gbk", "utf-8"),
    "e": ("utf-8", "gbk"),
    "w": ("gbk", "utf-16-le"),
    "u": ("utf-16-le", "gbk"),
}

out = []
with open(sys.argv[1]) as f:
    for line in f:
        op, _, data = line.strip().partition(" ")
        src, dst = CODECS[op]
        try:
            out.append(bytes.fromhex(data).decode(src).encode(dst).hex())
        except (UnicodeDecodeError, UnicodeEncodeError):
            out.append("-")
sys.stdout.write("\n".join(out) + "\n")
