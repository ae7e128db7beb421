#!/usr/bin/python3
"""The Flash export script's storage, from its description alone: every
byte has its two 4-bit halves swapped and is then XORed with the mask.

  enf_tool.py scramble PLAIN ENF MASK
      writes the stored form of the plain script PLAIN to ENF.
  enf_tool.py workscript ENF OUTPUT MASK
      writes to standard output the work script that Flash is given: the
      unscrambled script, then the commands that save the output panel to
      OUTPUT (a Windows path, "\\" written as "/") and clear it.
"""
import sys


def swap(b):
    return ((b << 4) | (b >> 4)) & 0xFF


def main(argv):
    if len(argv) == 5 and argv[1] == "scramble":
        mask = int(argv[4], 0)
        with open(argv[2], "rb") as f:
            plain = f.read()
        with open(argv[3], "wb") as f:
            f.write(bytes(swap(b) ^ mask for b in plain))
        return 0
    if len(argv) == 5 and argv[1] == "workscript":
        mask = int(argv[4], 0)
        with open(argv[2], "rb") as f:
            stored = f.read()
        output = argv[3].encode("latin-1").replace(b"\\", b"/")
        script = bytes(swap(b ^ mask) for b in stored)
        script += b'fl.outputPanel.save("file:///' + output + b'");\nfl.outputPanel.clear();'
        sys.stdout.buffer.write(script)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
