#!/usr/bin/env python3
"""Fails when an operation's instruction count rose above its committed
baseline: the benchmarks' regression gate.

    bench/gate.py [--update] BASELINE COUNTS

COUNTS is the JSON of bench/instructions (its "per_operation" counts);
BASELINE is bench/instructions_baseline.json, the counts of the commit that
last changed them on purpose. Every operation of the baseline counted in
COUNTS is compared with its baseline figure:

- a count more than TOLERANCE (1 %) above its baseline fails the gate, as
  does an operation counted but missing from the baseline or one of the
  baseline's sizes no longer counted: a change that moves a count on
  purpose renews the baseline in the same commit (--update);
- a count more than TOLERANCE below its baseline passes, with a note that
  the baseline is stale.

Callgrind counts the same instructions on every run of one build, so the
tolerance is not there for noise: it lets a change of under one
instruction in a hundred through (a count is rounded to two decimals, and
an instruction more in a loop of a few hundred keys is a fraction of one
per operation), and stops any whole instruction more per operation in all
but the longest operations. The counts move with the compiler: a new one
renews the baseline too.

Only this library's contenders, the benchmarks' own loop and the peers
whose code the run compiles alike every time are gated. Two are left out:
absl::flat_hash_map, whose hash takes its seed from an address, and
std::unordered_map, whose count moves with how the program around it is
compiled (bench/instructions says so).

--update writes the gated counts of COUNTS to BASELINE instead."""
import argparse
import json
import sys

TOLERANCE = 0.01
UNGATED = ("absl-map", "std-map")


def gated(counts):
    """The counts the gate compares, by benchmark name."""
    return {name: count for name, count in counts.items()
            if name.split("/")[-1] not in UNGATED}


def size_of(name):
    """The workload size in a benchmark name (N=n, or a keyed name's last part)."""
    for part in name.split("/"):
        if part.startswith("N="):
            return int(part[2:])
    last = name.split("/")[-1]
    return int(last) if last.isdigit() else None


def compare(baseline, counts):
    """Lines of failures and of notes, comparing counts with baseline."""
    failures, notes = [], []
    sizes = {size_of(name) for name in counts}
    for name, count in sorted(counts.items()):
        if name not in baseline:
            failures.append(f"{name}: {count:.2f}, not in the baseline")
            continue
        base = baseline[name]
        if count > base * (1 + TOLERANCE):
            failures.append(f"{name}: {count:.2f} against {base:.2f} "
                            f"(+{100 * (count / base - 1):.1f} %)")
        elif count < base * (1 - TOLERANCE):
            notes.append(f"{name}: {count:.2f} against {base:.2f} "
                         f"({100 * (count / base - 1):.1f} %)")
    for name in sorted(baseline):
        if size_of(name) in sizes and name not in counts:
            failures.append(f"{name}: in the baseline, no longer counted")
    return failures, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("baseline")
    parser.add_argument("counts")
    parser.add_argument("--update", action="store_true",
                        help="write the counts to the baseline instead")
    args = parser.parse_args()
    with open(args.counts) as f:
        counts = gated(json.load(f)["per_operation"])
    if args.update:
        with open(args.baseline, "w") as f:
            json.dump({"per_operation": dict(sorted(counts.items()))}, f, indent=0)
            f.write("\n")
        print(f"{args.baseline}: {len(counts)} counts")
        return 0
    with open(args.baseline) as f:
        baseline = json.load(f)["per_operation"]
    failures, notes = compare(baseline, counts)
    if notes:
        print(f"{len(notes)} counts fell by more than {100 * TOLERANCE:g} % "
              f"(renew the baseline: bench/gate.py --update):")
        for line in notes:
            print("  " + line)
    if failures:
        print(f"instruction gate: {len(failures)} of {len(counts)} counts "
              f"failed (tolerance {100 * TOLERANCE:g} %):")
        for line in failures:
            print("  " + line)
        return 1
    print(f"instruction gate: {len(counts)} counts within "
          f"{100 * TOLERANCE:g} % of the baseline or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
