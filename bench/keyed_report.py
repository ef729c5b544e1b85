#!/usr/bin/env python3
"""Turns the JSON output of rirevozove_keyed_bench into Markdown tables: for
each workload the exclusive-or and the keyed table side by side, in ns per
lookup (median of the repetitions when there are several), and their ratio.
    rirevozove_keyed_bench --benchmark_format=json > run.json
    bench/keyed_report.py run.json"""
import json
import sys
from collections import OrderedDict


def main(path):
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
        print("| workload | exclusive-or | keyed | keyed / exclusive-or |")
        print("|---|---:|---:|---:|")
        for workload, by in rows.items():
            x, k = by.get("xor"), by.get("keyed")
            if x is None or k is None:
                continue
            print(f"| {workload} | {x:,.1f} | {k:,.1f} | {k / x:.3g}× |")
        print()


if __name__ == "__main__":
    main(sys.argv[1])
