#!/usr/bin/env python3
"""Turns the JSON output of rirevozove_keyed_bench into Markdown tables: for
each workload the exclusive-or and the keyed table side by side, in ns per
lookup (median of the repetitions when there are several), and their ratio.
    rirevozove_keyed_bench --benchmark_format=json > run.json
    bench/keyed_report.py [--instructions FILE] run.json
With the JSON of bench/instructions, the instructions per lookup of each
(callgrind, the loop included) stand beside the times."""
import json
import sys
from collections import OrderedDict


def main(path, instructions=None):
    counts = {}
    if instructions:
        with open(instructions) as f:
            counts = json.load(f)["per_operation"]
    with open(path) as f:
        run = json.load(f)
    figures = OrderedDict()
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        group, hash_kind, workload = b["run_name"].split("/", 2)
        ns = 1e9 / b["items_per_second"]
        figures.setdefault(group, OrderedDict()).setdefault(workload, {})[hash_kind] = ns
    for group, rows in figures.items():
        print(f"### {group}\n")
        counted = any(f"{group}/xor/{w}" in counts for w in rows)
        print("| workload | exclusive-or | keyed | keyed / exclusive-or |"
              + (" instructions, exclusive-or | keyed |" if counted else ""))
        print("|---|---:|---:|---:|" + ("---:|---:|" if counted else ""))
        for workload, by in rows.items():
            x, k = by.get("xor"), by.get("keyed")
            if x is None or k is None:
                continue
            line = f"| {workload} | {x:,.1f} | {k:,.1f} | {k / x:.3g}× |"
            if counted:
                cx = counts.get(f"{group}/xor/{workload}")
                ck = counts.get(f"{group}/keyed/{workload}")
                line += "".join(f" {c:.1f} |" if c is not None else " - |" for c in (cx, ck))
            print(line)
        print()


if __name__ == "__main__":
    args = sys.argv[1:]
    instructions = None
    if len(args) == 3 and args[0] == "--instructions":
        instructions, args = args[1], args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    main(args[0], instructions)
