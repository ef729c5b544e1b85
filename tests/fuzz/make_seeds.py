#!/usr/bin/env python3
"""Writes the seed corpus: short programs that exercise each operation on
each table shape. Run from this directory; the output is committed."""
import os
import random

OPS = 15
TABLES = 8

def op(code, table=0):
    return bytes([(table << 4) | code])

def seeds():
    rnd = random.Random(2026)
    out = {}
    # Fill every table, look things up, walk, check, remove as we go.
    for t in range(TABLES):
        prog = bytearray()
        for r in range(12):
            kw = [1, 2, 2, 4, 15, 0, 1, 4][t]
            prog += op(0) + bytes([r, kw, r]) + bytes(rnd.randrange(8) for _ in range(kw + 1))
            prog += op(1, t) + bytes([r])
        for r in range(12):
            prog += op(3, t) + bytes([r]) + op(4, t) + bytes([r])
            prog += op(4, t) + bytes([200, 1, 2, 3, 4, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8])
        prog += op(7, t) + op(10, t) + op(8, t) + bytes([1]) + op(10, t)
        out[f"fill-table-{t}"] = bytes(prog)
    # Keys of mixed lengths in one table, removals by key and by entry.
    prog = bytearray()
    for r in range(16):
        prog += op(0) + bytes([r, r % 4, 0, r % 3, r % 2, 1, 0, 0])
        prog += op(2, 2) + bytes([r])
    for r in range(16):
        prog += op(5, 2) + bytes([r]) + op(6, 2) + bytes([r + 1]) + op(9) + bytes([r, r + 3, r])
    prog += op(7, 2) + op(10, 2)
    out["mixed-lengths"] = bytes(prog)
    # Random programs.
    for i in range(6):
        out[f"random-{i}"] = bytes(rnd.randrange(256) for _ in range(400))
    # The keyed tables, 8 to 15, filled, looked up, walked and emptied.
    keyed = random.Random(2027)
    for t in range(TABLES, 2 * TABLES):
        prog = bytearray()
        kw = [1, 2, 2, 4, 15, 0, 1, 4][t - TABLES]
        for r in range(12):
            prog += op(0) + bytes([r, kw, r]) + bytes(keyed.randrange(8) for _ in range(kw + 1))
            prog += op(1, t) + bytes([r])
        for r in range(12):
            prog += op(4, t) + bytes([r]) + op(5, t) + bytes([200, r, 0, 0, 0])
        prog += op(7, t) + op(10, t) + op(8, t) + bytes([2]) + op(10, t)
        out[f"fill-keyed-table-{t - TABLES}"] = bytes(prog)
    # The write side on one exclusive-or or keyed table of each key-length
    # policy: find-or-insert records, replace them with twins and back,
    # refuse what is linked, read the stats, remove every entry in a safe
    # walk, refill.
    for t in [0, 2, 3, 4, 5, 9, 11, 12]:
        kw = [1, 2, 2, 4, 15, 0, 1, 4][t % TABLES]
        # Set-key reads one word more than the key length, at most 15.
        n = min(kw + 1, 15)
        words = [bytes(rnd.randrange(8) for _ in range(n)) for _ in range(8)]
        prog = bytearray()
        for r in range(8):
            prog += op(0) + bytes([r, kw, r]) + words[r] + op(11, t) + bytes([r])
        for r in range(8, 16):
            prog += op(0) + bytes([r, kw, r]) + words[r - 8]
            prog += op(11, t) + bytes([r]) + op(12, t) + bytes([r, r % 2])
        for r in range(8):
            prog += op(12, t) + bytes([r, 0]) + op(12, t) + bytes([r, 1])
            prog += op(12, t) + bytes([r + 8, 1])
        prog += op(14, t) + op(7, t) + op(10, t) + op(13, t) + op(14, t)
        for r in range(16, 24):
            prog += op(0) + bytes([r, kw, r]) + bytes(rnd.randrange(8) for _ in range(n))
            prog += op(12, t) + bytes([r, 0]) + op(11, t) + bytes([r - 16])
        prog += op(14, t) + op(10, t) + op(13, t) + op(14, t) + op(10, t)
        out[f"write-side-{t}"] = bytes(prog)
    # The same with keys of mixed lengths, empty ones among them.
    prog = bytearray()
    for r in range(12):
        prog += op(0) + bytes([r, r % 4, 0, r % 3, r % 2, 1, 0, 0])
        prog += op(11, 2) + bytes([r]) + op(12, 2) + bytes([(r * 5) % 12, r % 2])
    prog += op(14, 2) + op(7, 2) + op(13, 2) + op(14, 2) + op(10, 2)
    out["write-side-mixed-lengths"] = bytes(prog)
    # In table 2 (7 buckets, 2 words) record 0, key {1, 2}, lies behind
    # record 1, whose empty key {3} hashes to the same bucket and equals
    # every key: replacing record 0 must still be refused, and
    # find-or-insert gives record 1.
    prog = bytearray()
    prog += op(0) + bytes([0, 2, 0, 1, 2, 0]) + op(11, 2) + bytes([0])
    prog += op(0) + bytes([1, 0, 0, 3]) + op(1, 2) + bytes([1])
    prog += op(12, 2) + bytes([0, 0]) + op(11, 2) + bytes([0]) + op(14, 2) + op(7, 2)
    prog += op(12, 2) + bytes([1, 0]) + op(10, 2) + op(13, 2)
    out["write-side-behind-an-equal-key"] = bytes(prog)
    return out

if __name__ == "__main__":
    os.makedirs("corpus", exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join("corpus", name), "wb") as f:
            f.write(data)
