#!/usr/bin/env python3
"""Markdown table of a rirevozove_concurrent run (Google Benchmark JSON).

One row per reader count, one column per table: million lookups per second
over all readers (the median of the repetitions when there are several),
with the ratio to this library's figure of the same row, and each table's
speed-up over its own single reader. A writer that fell behind its
replacement rate (the readers held it back) is noted with its pace.
"""
import json
import statistics
import sys
from collections import defaultdict

TABLES = ["rirevozove rcu", "rirevozove rwlock", "rirevozove rwlock batched", "cds_lfht"]


def main(path):
    with open(path) as f:
        run = json.load(f)
    rates = defaultdict(list)
    paces = defaultdict(list)
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        # concurrent/<table>/real_time/threads:<n>
        parts = b["run_name"].split("/")
        table = parts[1]
        threads = int(parts[-1].split(":")[1])
        rates[(table, threads)].append(b["items_per_second"] / 1e6)
        if "writer_pace" in b:
            paces[(table, threads)].append(b["writer_pace"])
    median = {key: statistics.median(v) for key, v in rates.items()}
    pace = {key: statistics.median(v) for key, v in paces.items()}
    counts = sorted({threads for _, threads in median})

    print("| readers | " + " | ".join(TABLES) + " |")
    print("|---:|" + "---:|" * len(TABLES))
    for n in counts:
        ours = median.get((TABLES[0], n))
        cells = []
        for table in TABLES:
            rate = median.get((table, n))
            one = median.get((table, 1))
            if rate is None:
                cells.append("")
                continue
            cell = f"{rate:.2f} M/s"
            if ours:
                cell += f" ({rate / ours:.2f}×)"
            if one:
                cell += f", {rate / one:.1f}× its 1 reader"
            if (table, n) in pace and pace[(table, n)] < 0.95:
                cell += f", writer at {100 * pace[(table, n)]:.0f} % pace"
            cells.append(cell)
        print(f"| {n} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1])
