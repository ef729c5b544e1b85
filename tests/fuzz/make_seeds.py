#!/usr/bin/env python3
"""Writes the seed corpus: short programs that exercise each operation on
each table shape. Run from this directory; the output is committed."""
import os
import random

OPS = 15
TABLES = 8

def op(code, table=0):
    return bytes([(table << 4) | code])

def word_bytes(words):
    """Key words as the target reads them: one byte for 0 to 7, else 200
    and four bytes; at most 15 words."""
    out = bytearray()
    for w in words[:15]:
        out += bytes([w]) if w < 8 else bytes([200]) + w.to_bytes(4, "big")
    return bytes(out)

def fill(t, kw, rnd, miss_op):
    """Table t given twelve records of kw words (key bytes drawn from rnd),
    then twelve rounds of lookups with and without the context and of a key
    that is not there (miss_op: 3 without the context, 4 with it), then
    walks and checks."""
    prog = bytearray()
    for r in range(12):
        prog += op(0) + bytes([r, kw, r]) + bytes(rnd.randrange(8) for _ in range(kw + 1))
        prog += op(1, t) + bytes([r])
    for r in range(12):
        prog += op(3, t) + bytes([r]) + op(4, t) + bytes([r])
        prog += op(miss_op, t) + bytes([200, 1, 2, 3, 4, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8])
    prog += op(7, t) + op(10, t) + op(8, t) + bytes([1]) + op(10, t)
    return bytes(prog)

def seeds():
    rnd = random.Random(2026)
    out = {}
    # Fill every table, look things up, walk, check, remove as we go.
    for t in range(TABLES):
        kw = [1, 2, 2, 4, 15, 0, 1, 4][t]
        out[f"fill-table-{t}"] = fill(t, kw, rnd, miss_op=4)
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
    # Every program runs a second time on the second set of tables, whose
    # key lengths the first lacks; these fill each of them with keys of its
    # own length, look them up, walk and empty them (exclusive-or 0 to 7,
    # keyed 8 to 15).
    second = random.Random(2028)
    lengths = [3, 3, 5, 6, 7, 8, 11, 14]
    for t in range(2 * TABLES):
        out[f"second-set-fill-{t}"] = fill(t, lengths[t % TABLES], second, miss_op=3)
    # One chain (table 1 of the second set: 3 words, one bucket) of keys
    # mostly of its length, some of others ahead of them, looked up while
    # entries are removed from it and put back.
    prog = bytearray()
    for r in range(16):
        kw = 3 if r % 3 else r % 5
        prog += op(0) + bytes([r, kw, 0]) + bytes([r % 4, r % 2, r % 3, 1, 0, 0])
        prog += op(1, 1) + bytes([r])
    for r in range(16):
        prog += op(3, 1) + bytes([r]) + op(4, 1) + bytes([15 - r])
        prog += op(6, 1) + bytes([(r * 7) % 16]) + op(3, 1) + bytes([(r * 7 + 1) % 16])
        prog += op(2, 1) + bytes([(r * 7) % 16])
    prog += op(7, 1) + op(10, 1)
    out["second-set-mixed-lengths"] = bytes(prog)
    # Twins in every exclusive-or table of both sets, keys that share a
    # bucket and differ only at their end: in their last two words, by the
    # same bits (which keeps the exclusive-or), or in the last word alone,
    # by a multiple of the bucket count in bits the others leave clear
    # (which keeps the remainder). Each must find its own record.
    twins = random.Random(2029)
    sets = (("first", [1, 2, 2, 4, 15, 0, 1, 4], [1, 2, 7, 16, 13, 8, 31, 64]),
            ("second", lengths, [5, 1, 11, 4, 9, 32, 3, 17]))
    for name, set_lengths, buckets in sets:
        for t in range(TABLES):
            kw = set_lengths[t]
            if kw < 1:
                continue
            prog = bytearray()
            for r in range(0, 12, 2):
                key = [twins.randrange(8) for _ in range(kw)]
                twin = list(key)
                if r < 6 and kw >= 2:
                    twin[kw - 2] ^= 1
                    twin[kw - 1] ^= 1
                else:
                    twin[kw - 1] ^= buckets[t] << 20
                for record, words in ((r, key), (r + 1, twin)):
                    prog += op(0) + bytes([record, kw, record]) + word_bytes(words + [0])
                    prog += op(1, t) + bytes([record])
            for r in range(12):
                prog += op(3, t) + bytes([r]) + op(4, t) + bytes([r])
            prog += op(10, t)
            out[f"twins-{name}-set-{t}"] = bytes(prog)
    return out

if __name__ == "__main__":
    os.makedirs("corpus", exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join("corpus", name), "wb") as f:
            f.write(data)
