#!/usr/bin/env python3
"""Instructions per operation of each write-side contender, counted by
callgrind, at N = 1 000 and 100 000, 1- and 4-word keys, bare records.

    bench/write_side_callgrind.py [--jobs 4] [--exe build/bench/bench/rirevozove_write_side]
                                  [--workdir DIR]

Each row of rirevozove_write_side runs alone (--benchmark_filter) for a fixed
number of iterations (--iterations) under

    valgrind --tool=callgrind --toggle-collect='*measured_*'

so that only the timed functions (measured_flow, measured_replace) and
what they call are counted: the world's construction,
the untimed clean-up between batches and the benchmark library are not.
Instructions per operation = the instructions collected / the operations
the row reports (its "ops" counter). "in the library" is the part spent in
the shared object of the calls (rirevozove.so, liburcu-cds.so and
liburcu.so); the rest is the timed loop itself with whatever it inlines
(all of the C++ layer and of Boost.Intrusive)."""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import tempfile

CONTENDERS = {
    "create90": ["c", "c-two", "cxx", "cxx-two", "boost-check", "boost-two", "lfht", "lfht-two"],
    "create10": ["c", "c-two", "cxx", "cxx-two", "boost-check", "boost-two", "lfht", "lfht-two"],
    "replace": ["c", "c-two", "cxx", "cxx-two", "boost-two", "lfht", "lfht-two"],
}
SIZES = [1000, 100000]
WORDS = [1, 4]
LIBRARIES = ("rirevozove.so", "liburcu-cds.so", "liburcu.so", "liburcu-memb.so")


def iterations(op, n):
    """Enough operations for a steady figure, few enough for valgrind."""
    if op.startswith("create"):
        return 40 if n < 100000 else 8  # batches of 128 and 1024 keys
    if op == "replace":
        return 20  # 256 replacements each
    return 5 if n < 100000 else 2  # whole tables


def count(exe, workdir, op, n, words, who):
    name = f"{op}/N={n}/{words}w-random/bare/{who}"
    stem = os.path.join(workdir, name.replace("/", "_"))
    subprocess.run(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={stem}.out",
         "--toggle-collect=*measured_*", exe, f"--iterations={iterations(op, n)}",
         f"--benchmark_filter=^{name}/", "--benchmark_format=json",
         f"--benchmark_out={stem}.json"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(f"{stem}.json") as f:
        ops = json.load(f)["benchmarks"][0]["ops"]
    # Self cost per function, with the object it lies in.
    annotate = subprocess.run(
        ["callgrind_annotate", "--inclusive=no", "--threshold=100", f"{stem}.out"],
        check=True, capture_output=True, text=True).stdout
    total = in_library = 0
    for line in annotate.splitlines():
        m = re.match(r"\s*([\d,]+) \([\d. %]+\)\s+(.*)", line)
        if not m or "PROGRAM TOTALS" in line:
            continue
        ir = int(m.group(1).replace(",", ""))
        total += ir
        obj = re.search(r"\[([^\]]+)\]\s*$", m.group(2))
        if obj and os.path.basename(obj.group(1)).startswith(LIBRARIES):
            in_library += ir
    return (op, n, words, who), total / ops, in_library / ops


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", default="build/bench/bench/rirevozove_write_side")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--workdir", help="where callgrind's files go (default: a temporary directory)")
    args = parser.parse_args()
    workdir = args.workdir or tempfile.mkdtemp(prefix="write_side_callgrind.")
    os.makedirs(workdir, exist_ok=True)
    jobs = [(op, n, w, who) for op, whos in CONTENDERS.items() for who in whos
            for n in SIZES for w in WORDS]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for key, total, lib in pool.map(lambda j: count(args.exe, workdir, *j), jobs):
            results[key] = (total, lib)

    columns = [(n, w) for n in SIZES for w in WORDS]
    print("Instructions per operation, callgrind; "
          "each cell: all instructions of the timed loop (of them, in the "
          "shared library).\n")
    for op, whos in CONTENDERS.items():
        print(f"#### {op}\n")
        print("| contender | " + " | ".join(f"N = {n:,}, {w}w" for n, w in columns) + " |")
        print("|---|" + "---:|" * len(columns))
        for who in whos:
            cells = []
            for n, w in columns:
                total, lib = results[(op, n, w, who)]
                cells.append(f"{total:.1f} ({lib:.1f})" if lib else f"{total:.1f}")
            print(f"| {who} | " + " | ".join(cells) + " |")
        print()


if __name__ == "__main__":
    main()
