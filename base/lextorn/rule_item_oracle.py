#!/usr/bin/python3
"""Independent expectations for numeric rule items.

Prints one case per line: operator, actual, value text, expected (0/1),
kind ("real" or "long"). Reals are allowed 5 % of the larger magnitude,
integers nothing; "<" and ">" are strict apart from that tolerance.
"""
import random
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 1)


def real_cases():
    for _ in range(4000):
        v = rng.choice([rng.uniform(-1e6, 1e6), rng.uniform(-10, 10), float(rng.randint(-100, 100))])
        factor = rng.choice([1.0, 1.05, 0.95, 1 / 1.05, 1 / 0.95, rng.uniform(0.8, 1.2)])
        a = v * factor + rng.choice([0.0, 0.0, 1e-9, -1e-9, rng.uniform(-1, 1)])
        tol = 5 * max(abs(a), abs(v)) * 0.01
        yield "==", a, repr(v), abs(a - v) <= tol
        yield "!=", a, repr(v), abs(a - v) > tol
        yield ">=", a, repr(v), a >= v - tol
        yield ">", a, repr(v), a > v - tol
        yield "<=", a, repr(v), a <= v + tol
        yield "<", a, repr(v), a < v + tol
        hi = v + abs(rng.uniform(0, 10))
        yield "=@=", a, repr(v) + ".." + repr(hi), v - tol <= a <= hi + tol


def long_cases():
    edges = [-2**31, -2**31 + 1, -1, 0, 1, 2**31 - 2, 2**31 - 1]
    for _ in range(3000):
        v = rng.choice(edges + [rng.randint(-2**31, 2**31 - 1), rng.randint(-50, 50)])
        a = max(-2**31, min(2**31 - 1, v + rng.choice([-1, 0, 1, rng.randint(-5, 5)])))
        yield "==", a, str(v), a == v
        yield "!=", a, str(v), a != v
        yield ">=", a, str(v), a >= v
        yield ">", a, str(v), a > v
        yield "<=", a, str(v), a <= v
        yield "<", a, str(v), a < v
        hi = min(2**31 - 1, v + rng.randint(0, 3))
        yield "=@=", a, f"{v}..{hi}", v <= a <= hi


for op, a, v, ok in real_cases():
    print(f"real {op} {a!r} {v} {int(ok)}")
for op, a, v, ok in long_cases():
    print(f"long {op} {a} {v} {int(ok)}")
