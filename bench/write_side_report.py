#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file of rirevozove_write_side into Markdown.

    rirevozove_write_side --rounds=5 --benchmark_format=json > run.json
    bench/write_side_report.py run.json

First the ratios of one call to the two calls it saves (find_or_insert
against find + insert, replace against remove + insert), the target marked
where there is one; then the ratios to the peers; then one table of times
per operation. Each figure is ns per operation, the
median of the rounds; every ratio is taken between figures of one run."""
import json
import statistics
import sys

NAMES = {
    "c": "C",
    "c-two": "C, two calls",
    "cxx": "C++",
    "cxx-two": "C++, two calls",
    "boost-check": "Boost insert_check + insert_commit",
    "boost-two": "Boost, two calls",
    "lfht": "cds_lfht, one call",
    "lfht-two": "cds_lfht, two calls",
}
OPERATIONS = {
    "create90": ("create on a miss, 90 % new keys",
                 ["c", "c-two", "cxx", "cxx-two", "boost-check", "boost-two", "lfht", "lfht-two"]),
    "create10": ("create on a miss, 10 % new keys",
                 ["c", "c-two", "cxx", "cxx-two", "boost-check", "boost-two", "lfht", "lfht-two"]),
    "replace": ("replace a record by its updated copy",
                ["c", "c-two", "cxx", "cxx-two", "boost-two", "lfht", "lfht-two"]),
}
# (label, operation, contender, over, bound or None)
ONE_OR_TWO = [
    ("find_or_insert / find + insert, 90 % new ≤ 0.6", "create90", "c", "c-two", 0.6),
    ("C++ insert_or_find / find + insert, 90 % new ≤ 0.6", "create90", "cxx", "cxx-two", 0.6),
    ("find_or_insert / find + insert, 10 % new", "create10", "c", "c-two", None),
    ("C++ insert_or_find / find + insert, 10 % new", "create10", "cxx", "cxx-two", None),
    ("zelvarke_replace / remove + insert", "replace", "c", "c-two", None),
    ("C++ replace / erase + insert", "replace", "cxx", "cxx-two", None),
]
PEERS = [
    ("find_or_insert / Boost check + commit, 90 % new", "create90", "c", "boost-check"),
    ("C++ insert_or_find / Boost check + commit, 90 % new", "create90", "cxx", "boost-check"),
    ("find_or_insert / cds_lfht_add_unique, 90 % new", "create90", "c", "lfht"),
    ("zelvarke_replace / Boost erase + insert", "replace", "c", "boost-two"),
    ("C++ replace / Boost erase + insert", "replace", "cxx", "boost-two"),
    ("zelvarke_replace / cds_lfht_add_replace", "replace", "c", "lfht"),
]


def load(path):
    with open(path) as f:
        run = json.load(f)
    rounds = {}
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        # op/N=n/keys/records/contender, then /iterations:K, /manual_time
        parts = [p for p in b["run_name"].split("/")
                 if not p.startswith("iterations:") and p not in ("manual_time", "real_time")]
        op, n, keys, shape, who = parts
        key = (op, int(n.split("=")[1]), keys, shape, who)
        rounds.setdefault(key, []).append(1e9 / b["items_per_second"])
    most = max((len(t) for t in rounds.values()), default=0)
    return run["context"], {k: statistics.median(t) for k, t in rounds.items()}, most


def workloads(ns):
    order = {"bare": 0, "fat": 1}
    return sorted({(n, keys, shape) for (_, n, keys, shape, _) in ns},
                  key=lambda w: (w[0], w[1], order.get(w[2], 2)))


def ratio(ns, op, workload, who, over):
    a, b = ns.get((op,) + workload + (who,)), ns.get((op,) + workload + (over,))
    return None if a is None or b is None else a / b


def print_ratio_table(ns, columns, heading, note):
    print(f"### {heading}\n")
    print(note + "\n")
    print("| N | keys | records | " + " | ".join(c[0] for c in columns) + " |")
    print("|---:|---|---|" + "---:|" * len(columns))
    found = {c[0]: [] for c in columns}
    for w in workloads(ns):
        cells = []
        for label, op, who, over, *bound in columns:
            r = ratio(ns, op, w, who, over)
            if r is None:
                cells.append("-")
                continue
            found[label].append((w, r))
            mark = ""
            if bound and bound[0] is not None:
                mark = " ✓" if round(r, 2) <= bound[0] else " ✗"
            cells.append(f"{r:.2f}{mark}")
        print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
    print()
    return found


def print_summary(found, bounds):
    print("| ratio | range | target | rows met |")
    print("|---|---:|---|---:|")
    for label, rows in found.items():
        if not rows:
            continue
        low, high = min(r for _, r in rows), max(r for _, r in rows)
        bound = bounds.get(label)
        if bound is None:
            print(f"| {label} | {low:.2f}-{high:.2f} | - | - |")
        else:
            met = sum(round(r, 2) <= bound for _, r in rows)
            print(f"| {label} | {low:.2f}-{high:.2f} | ≤ {bound} | {met} of {len(rows)} |")
    print()


def print_times(ns, rounds):
    print("### Times\n")
    print("ns per operation"
          + (f", the median of {rounds} rounds" if rounds > 1 else "")
          + "; in brackets the ratio to the first column.\n")
    for op, (title, columns) in OPERATIONS.items():
        rows = [w for w in workloads(ns) if any((op,) + w + (c,) in ns for c in columns)]
        if not rows:
            continue
        print(f"#### {op}: {title}\n")
        print("| N | keys | records | " + " | ".join(NAMES[c] for c in columns) + " |")
        print("|---:|---|---|" + "---:|" * len(columns))
        for w in rows:
            base = ns.get((op,) + w + (columns[0],))
            cells = []
            for c in columns:
                t = ns.get((op,) + w + (c,))
                if t is None:
                    cells.append("-")
                elif base is None or c == columns[0]:
                    cells.append(f"{t:.1f}")
                else:
                    cells.append(f"{t:.1f} ({t / base:.2f}×)")
            print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
        print()


def main(path):
    ctx, ns, rounds = load(path)
    print(f"Machine: {ctx.get('host_name', '?')}, {ctx['num_cpus']} CPUs at "
          f"{ctx['mhz_per_cpu']} MHz, load average "
          + ", ".join(f"{x:.1f}" for x in ctx.get("load_avg", []))
          + f" at the start. Run {ctx['date']}.\n")
    found = print_ratio_table(
        ns, ONE_OR_TWO, "One call against the two it saves",
        "Each cell: time of the one call over time of the two calls on the same "
        "table; ✓ where within the target, to two decimals.")
    print_summary(found, {c[0]: c[4] for c in ONE_OR_TWO})
    found = print_ratio_table(
        ns, [c + (None,) for c in PEERS], "Against the peers",
        "Each cell: this library's time over the peer's, on the same keys and "
        "records; below 1 is faster.")
    print_summary(found, {})
    print_times(ns, rounds)


if __name__ == "__main__":
    main(sys.argv[1])
