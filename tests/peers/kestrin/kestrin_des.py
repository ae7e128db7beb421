#!/usr/bin/env python3
"""Independent model of the score-text cipher, for tests.

DES (FIPS 46-3 tables) with three departures: bits of a byte numbered from
its least significant bit, S-box outputs placed least significant bit first,
and no exchange of the halves after round 16 (deciphering runs the rounds on
the mirrored halves). Two-key triple DES (EDE) in ECB over a 16-byte key.

Usage:
  kestrin_des.py CASES      one case per line: "e KEYHEX PLAINHEX" or
                            "d KEYHEX CIPHERTEXT"; prints one hex line each
  kestrin_des.py --selftest checks the standard form on FIPS vectors
"""
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
# The final permutation is computed as the inverse of IP.
FP = [0] * 64
for _out, _in in enumerate(IP):
    FP[_in - 1] = _out + 1
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27,
       19, 11, 3, 60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
SBOX_TEXT = """
14 4 13 1 2 15 11 8 3 10 6 12 5 9 0 7 0 15 7 4 14 2 13 1 10 6 12 11 9 5 3 8
4 1 14 8 13 6 2 11 15 12 9 7 3 10 5 0 15 12 8 2 4 9 1 7 5 11 3 14 10 0 6 13
15 1 8 14 6 11 3 4 9 7 2 13 12 0 5 10 3 13 4 7 15 2 8 14 12 0 1 10 6 9 11 5
0 14 7 11 10 4 13 1 5 8 12 6 9 3 2 15 13 8 10 1 3 15 4 2 11 6 7 12 0 5 14 9
10 0 9 14 6 3 15 5 1 13 12 7 11 4 2 8 13 7 0 9 3 4 6 10 2 8 5 14 12 11 15 1
13 6 4 9 8 15 3 0 11 1 2 12 5 10 14 7 1 10 13 0 6 9 8 7 4 15 14 3 11 5 2 12
7 13 14 3 0 6 9 10 1 2 8 5 11 12 4 15 13 8 11 5 6 15 0 3 4 7 2 12 1 10 14 9
10 6 9 0 12 11 7 13 15 1 3 14 5 2 8 4 3 15 0 6 10 1 13 8 9 4 5 11 12 7 2 14
2 12 4 1 7 10 11 6 8 5 3 15 13 0 14 9 14 11 2 12 4 7 13 1 5 0 15 10 3 9 8 6
4 2 1 11 10 13 7 8 15 9 12 5 6 3 0 14 11 8 12 7 1 14 2 13 6 15 0 9 10 4 5 3
12 1 10 15 9 2 6 8 0 13 3 4 14 7 5 11 10 15 4 2 7 12 9 5 6 1 13 14 0 11 3 8
9 14 15 5 2 8 12 3 7 0 4 10 1 13 11 6 4 3 2 12 9 5 15 10 11 14 1 7 6 0 8 13
4 11 2 14 15 0 8 13 3 12 9 7 5 10 6 1 13 0 11 7 4 9 1 10 14 3 5 12 2 15 8 6
1 4 11 13 12 3 7 14 10 15 6 8 0 5 9 2 6 11 13 8 1 4 10 7 9 5 0 15 14 2 3 12
13 2 8 4 6 15 11 1 10 9 3 14 5 0 12 7 1 15 13 8 10 3 7 4 12 5 6 11 0 14 9 2
7 11 4 1 9 12 14 2 0 6 10 13 15 3 5 8 2 1 14 7 4 10 8 13 15 12 9 0 3 5 6 11
"""
_numbers = [int(x) for x in SBOX_TEXT.split()]
SBOX = [_numbers[64 * b:64 * (b + 1)] for b in range(8)]  # row * 16 + column


class Des:
    """Single DES; standard=True gives FIPS 46-3 exactly."""

    def __init__(self, key8, standard=False):
        self.standard = standard
        k = self.bits(key8)
        c = [k[i - 1] for i in PC1[:28]]
        d = [k[i - 1] for i in PC1[28:]]
        self.subkeys = []
        for s in SHIFTS:
            c = c[s:] + c[:s]
            d = d[s:] + d[:s]
            cd = c + d
            self.subkeys.append([cd[i - 1] for i in PC2])

    def bits(self, data):
        out = []
        for byte in data:
            order = range(7, -1, -1) if self.standard else range(8)
            out.extend((byte >> n) & 1 for n in order)
        return out

    def unbits(self, bits):
        out = bytearray()
        for i in range(0, 64, 8):
            group = bits[i:i + 8]
            if self.standard:
                group = group[::-1]
            out.append(sum(b << n for n, b in enumerate(group)))
        return bytes(out)

    def f(self, r, k):
        x = [a ^ b for a, b in zip((r[i - 1] for i in E), k)]
        out = []
        for b in range(8):
            six = x[6 * b:6 * b + 6]
            v = SBOX[b][(six[0] * 2 + six[5]) * 16 + int("".join(map(str, six[1:5])), 2)]
            four = [(v >> n) & 1 for n in (3, 2, 1, 0)]
            out.extend(four if self.standard else four[::-1])
        return [out[i - 1] for i in P]

    def run(self, block, decipher):
        b = self.bits(block)
        b = [b[i - 1] for i in IP]
        left, right = b[:32], b[32:]
        keys = self.subkeys[::-1] if decipher else self.subkeys
        if self.standard or not decipher:
            for k in keys:
                left, right = right, [a ^ c for a, c in zip(left, self.f(right, k))]
            pre = right + left if self.standard else left + right
        else:
            for k in keys:
                left, right = [a ^ c for a, c in zip(self.f(left, k), right)], left
            pre = left + right
        return self.unbits([pre[i - 1] for i in FP])


def triple(key16, data, decipher):
    k1, k2 = Des(key16[:8]), Des(key16[8:16])
    out = bytearray()
    for i in range(0, len(data), 8):
        block = data[i:i + 8]
        if decipher:
            block = k1.run(k2.run(k1.run(block, True), False), True)
        else:
            block = k1.run(k2.run(k1.run(block, False), True), False)
        out += block
    return bytes(out)


def pad(data):
    return data + bytes(-len(data) % 8)


def case(line):
    parts = line.split()
    mode, key = parts[0], bytes.fromhex(parts[1])
    data = parts[2] if len(parts) > 2 else ""
    key16 = (key.split(b"\0")[0] + bytes(16))[:16]
    if mode == "e":
        return triple(key16, pad(bytes.fromhex(data)), False).hex().upper()
    return triple(key16, pad(bytes.fromhex(data)), True).hex().upper()


def selftest():
    vectors = [("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),
               ("0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"),
               ("0E329232EA6D0D73", "8787878787878787", "0000000000000000")]
    for key, plain, cipher in vectors:
        des = Des(bytes.fromhex(key), standard=True)
        assert des.run(bytes.fromhex(plain), False).hex().upper() == cipher, key
        assert des.run(bytes.fromhex(cipher), True).hex().upper() == plain, key
    print("ok")


if __name__ == "__main__":
    if sys.argv[1] == "--selftest":
        selftest()
    else:
        with open(sys.argv[1]) as f:
            for line in f:
                if line.strip():
                    print(case(line))
