#!/usr/bin/python3
"""Independent reader of the simulated servers' logs: swaps the two 4-bit
halves of every byte back and prints the text (bytes kept as they are)."""
import sys

data = open(sys.argv[1], 'rb').read()
sys.stdout.buffer.write(bytes(((b << 4) | (b >> 4)) & 0xFF for b in data))
