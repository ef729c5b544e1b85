#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file of rirevozove_bench into Markdown:
one table per operation, a row per workload, a column per table, each cell
the time per operation in ns and its ratio to the inline limit."""
import json
import sys

CONTENDERS = ["rirevozove", "inline", "uthash", "boost.intrusive-xor",
              "boost.intrusive", "std::unordered_map", "absl::flat_hash_map"]
OPERATIONS = ["find_hit", "find_miss", "find_dependent", "churn", "iterate"]


def main(path):
    with open(path) as f:
        run = json.load(f)
    ns = {}
    medians = any(b.get("aggregate_name") == "median" for b in run["benchmarks"])
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        op, n, keys, who = name.split("/")
        ns[(op, n, keys, who)] = 1e9 / b["items_per_second"]

    ctx = run["context"]
    print(f"Machine: {ctx.get('host_name', '?')}, {ctx['num_cpus']} CPUs at "
          f"{ctx['mhz_per_cpu']} MHz; caches "
          + ", ".join(f"L{c['level']} {c['size'] // 1024} KiB" for c in ctx["caches"]
                      if c["type"] != "Instruction")
          + f". Run {ctx['date']}.\n")
    print("Each cell: ns per operation (ratio to the inline limit)"
          + (", the median of the repetitions" if medians else "")
          + ". Iteration: ns per record visited.\n")

    workloads = sorted({(int(n.split("=")[1]), keys) for (_, n, keys, _) in ns})
    for op in OPERATIONS:
        columns = list(CONTENDERS)
        if op == "find_hit":
            columns.insert(1, "rirevozove batch")
        print(f"### {op}\n")
        print("| N | keys | " + " | ".join(columns) + " |")
        print("|---:|---|" + "---:|" * len(columns))
        for n, keys in workloads:
            key = f"N={n}"
            base = ns.get((op, key, keys, "inline"))
            cells = []
            for who in columns:
                if who == "rirevozove batch":
                    t = ns.get(("find_batch", key, keys, "rirevozove"))
                else:
                    t = ns.get((op, key, keys, who))
                if t is None or base is None:
                    cells.append("-")
                else:
                    cells.append(f"{t:.1f} ({t / base:.2f}×)")
            print(f"| {n:,} | {keys} | " + " | ".join(cells) + " |")
        print()


if __name__ == "__main__":
    main(sys.argv[1])
