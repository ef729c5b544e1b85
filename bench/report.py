#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file of rirevozove_bench into Markdown.

First the targets: for every workload the ratios that they bound, each
marked met or not, and a summary of each target over all its rows. Then one
table per operation, a row per workload, a column per contender, each cell
the time per operation in ns and its ratio to the inline limit, and, with
--instructions FILE (the JSON of bench/instructions), the instructions per
operation beside it. Every ratio is taken between two figures of the same
run.

    report.py [--instructions FILE] RUN.json"""
import json
import statistics
import sys

# Contender ids in the benchmark names, and how the tables show them.
NAMES = {
    "c": "rirevozove C",
    "cxx": "rirevozove C++",
    "inline": "inline limit",
    "inline-4k": "inline, heads on 4 KiB pages",
    "plain": "plain call",
    "boost-xor": "Boost.Intrusive, XOR",
    "boost": "Boost.Intrusive, boost::hash",
    "uthash": "uthash",
    "std-map": "std::unordered_map",
    "absl-map": "absl::flat_hash_map",
    "c-batch": "zelvarke_find_batch",
    "cxx-batch": "C++ find_batch",
}
SINGLE = ["c", "cxx", "inline", "inline-4k", "plain", "boost-xor", "boost", "uthash",
          "std-map", "absl-map"]
BATCH = ["c-batch", "cxx-batch", "inline", "inline-4k", "c"]
OPERATIONS = {
    "find_hit": SINGLE, "find_miss": SINGLE, "find_dependent": SINGLE,
    "churn": SINGLE, "reinsert": SINGLE, "build": SINGLE, "iterate": SINGLE,
    "batch_hit": BATCH, "batch_miss": BATCH,
}
LARGE = 2_000_000  # the batch targets apply from this N on


def load(path):
    with open(path) as f:
        run = json.load(f)
    # A benchmark registered for several rounds appears once per round.
    rounds = {}
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        parts = name.split("/")
        if len(parts) == 5 and parts[1].startswith("N="):
            op, n, keys, shape, who = parts
            key = (op, int(n.split("=")[1]), keys, shape, who)
        else:
            key = name  # not named operation/N=n/keys/records/contender
        # ns per item where the benchmark counts items, else its own time
        per_item = 1e9 / b["items_per_second"] if b.get("items_per_second") else b["real_time"]
        rounds.setdefault(key, []).append(per_item)
    times = {key: statistics.median(t) for key, t in rounds.items()}
    ns = {key: t for key, t in times.items() if isinstance(key, tuple)}
    others = {key: t for key, t in times.items() if not isinstance(key, tuple)}
    most = max((len(t) for t in rounds.values()), default=0)
    return run["context"], ns, others, most


def workloads(ns):
    shape_order = {"bare": 0, "fat": 1}
    return sorted({(n, keys, shape) for (_, n, keys, shape, _) in ns},
                  key=lambda w: (w[0], w[1], shape_order.get(w[2], 2)))


class Target:
    """A bound on the ratio of two figures of one operation."""

    def __init__(self, label, op, who, over, bound, applies=lambda n: True):
        self.label, self.op, self.who, self.over = label, op, who, over
        self.bound, self.applies = bound, applies
        self.rows = []  # (workload, ratio)

    def ratio(self, ns, op, workload):
        n, keys, shape = workload
        a = ns.get((op, n, keys, shape, self.who))
        b = ns.get((op, n, keys, shape, self.over))
        if a is None or b is None or not self.applies(n):
            return None
        return a / b

    def cell(self, ns, op, workload):
        r = self.ratio(ns, op, workload)
        if r is None:
            return "-"
        self.rows.append(((op,) + workload, r))
        return f"{r:.2f} {'✓' if round(r, 2) <= self.bound else '✗'}"


def load_instructions(path):
    """Instructions per operation by (op, n, keys, records, contender)."""
    if not path:
        return {}
    with open(path) as f:
        named = json.load(f)["per_operation"]
    out = {}
    for name, count in named.items():
        parts = name.split("/")
        if len(parts) != 5:
            continue  # the keyed tables' counts, for keyed_report.py
        op, n, keys, shape, who = parts
        out[(op, int(n.split("=")[1]), keys, shape, who)] = count
    return out


class InstructionTarget(Target):
    """A bound on the ratio of two instruction counts of one operation, each
    net of the benchmark loop's own (the do-nothing contender's count)."""

    def __init__(self, label, op, who, over, bound, counts):
        super().__init__(label, op, who, over, bound)
        self.counts = counts

    def ratio(self, ns, op, workload):
        key = (op,) + workload
        a, b = self.counts.get(key + (self.who,)), self.counts.get(key + (self.over,))
        loop = self.counts.get(key + ("loop",), 0)
        if a is None or b is None or b <= loop:
            return None
        return (a - loop) / (b - loop)


def find_targets(counts):
    large = lambda n: n >= LARGE
    return [
        Target("C++ find ≤ 1.0× Boost.Intrusive (XOR)", "find", "cxx", "boost-xor", 1.0),
        Target("C++ find ≤ 1.1× inline", "find", "cxx", "inline", 1.1),
        Target("zelvarke_find ≤ 1.25× plain call", "find", "c", "plain", 1.25),
        InstructionTarget("zelvarke_find ≤ 1.3× plain call, instructions net of the loop",
                          "find", "c", "plain", 1.3, counts),
        Target("zelvarke_find_batch ≤ 0.8× inline loop (N ≥ 2 M)", "batch",
               "c-batch", "inline", 0.8, large),
        Target("zelvarke_find_batch ≤ 1.0× zelvarke_find loop", "batch",
               "c-batch", "c", 1.0),
        Target("C++ find_batch ≤ 0.8× inline loop (N ≥ 2 M)", "batch",
               "cxx-batch", "inline", 0.8, large),
        # Not a target of its own: whether the bucket array on huge pages
        # earns its keep, the inline limit against itself on small pages.
        Target("huge-page heads: inline ≤ 1.0× inline on 4 KiB heads (N ≥ 2 M)",
               "find", "inline", "inline-4k", 1.0, large),
    ]


def other_targets(counts):
    return [
        Target("churn: C++ ≤ 1.2× inline", "churn", "cxx", "inline", 1.2),
        Target("churn: C ≤ 1.25× two plain calls", "churn", "c", "plain", 1.25),
        Target("reinsert: C ≤ 1.5× Boost.Intrusive (XOR)", "reinsert", "c", "boost-xor", 1.5),
        InstructionTarget("reinsert: C ≤ 1.5× Boost.Intrusive (XOR), instructions net of the loop",
                          "reinsert", "c", "boost-xor", 1.5, counts),
        Target("reinsert: C++ ≤ 1.2× Boost.Intrusive (XOR)", "reinsert", "cxx", "boost-xor", 1.2),
        InstructionTarget("reinsert: C++ ≤ 1.2× Boost.Intrusive (XOR), instructions net of the loop",
                          "reinsert", "cxx", "boost-xor", 1.2, counts),
        Target("build: C ≤ 1.3× Boost.Intrusive (XOR)", "build", "c", "boost-xor", 1.3),
        InstructionTarget("build: C ≤ 1.3× Boost.Intrusive (XOR), instructions net of the loop",
                          "build", "c", "boost-xor", 1.3, counts),
        Target("build: C++ ≤ 1.3× Boost.Intrusive (XOR)", "build", "cxx", "boost-xor", 1.3),
        InstructionTarget("build: C++ ≤ 1.3× Boost.Intrusive (XOR), instructions net of the loop",
                          "build", "cxx", "boost-xor", 1.3, counts),
        Target("iteration: C++ ≤ 1.5× inline walk", "iterate", "cxx", "inline", 1.5),
    ]


def print_targets(ns, counts):
    finds, others = find_targets(counts), other_targets(counts)
    print("## Targets\n")
    print("Each cell: the ratio of the two figures, ✓ when within the "
          "target as printed (to two decimals), ✗ when not.\n")
    print("### Lookups (find: single lookups; batch: 32 keys a call)\n")
    print("| N | keys | records | lookups | "
          + " | ".join(t.label for t in finds) + " |")
    print("|---:|---|---|---|" + "---:|" * len(finds))
    for w in workloads(ns):
        for kind in ("hit", "miss"):
            cells = []
            for t in finds:
                op = ("find_" if t.op == "find" else "batch_") + kind
                cells.append(t.cell(ns, op, w))
            lookups = "hits" if kind == "hit" else "misses"
            print(f"| {w[0]:,} | {w[1]} | {w[2]} | {lookups} | " + " | ".join(cells) + " |")
    print()
    print("### Churn, reinsertion, building and iteration\n")
    print("| N | keys | records | " + " | ".join(t.label for t in others) + " |")
    print("|---:|---|---|" + "---:|" * len(others))
    for w in workloads(ns):
        cells = [t.cell(ns, t.op, w) for t in others]
        print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
    print()
    print("### Summary\n")
    print("| target | rows met | worst ratio | where |")
    print("|---|---:|---:|---|")
    for t in finds + others:
        if not t.rows:
            print(f"| {t.label} | - | - | no rows in this run |")
            continue
        met = sum(round(r, 2) <= t.bound for _, r in t.rows)
        (op, n, keys, shape), worst = max(t.rows, key=lambda row: row[1])
        verdict = "met" if met == len(t.rows) else "**not met**"
        print(f"| {t.label} | {met} of {len(t.rows)} ({verdict}) | {worst:.2f} | "
              f"{op}, N = {n:,}, {keys}, {shape} |")
    print()


def print_operations(ns, rounds, counts):
    print("## Times\n")
    print("Each cell: ns per operation (ratio to the inline limit)"
          + (f", the median of {rounds} rounds" if rounds > 1 else "")
          + (", then instructions per operation (callgrind, the benchmark's loop "
             "included)" if counts else "")
          + ". Iteration and building: per record. `-`: not measured "
          "(the plain-call bound has no iteration; uthash and the maps take "
          "bare records only).\n")
    # Operations this script does not know yet get a column for each
    # contender they have, in the order of the run.
    operations = dict(OPERATIONS)
    for (op, _, _, _, who) in ns:
        if op not in OPERATIONS:
            columns = operations.setdefault(op, [])
            if who not in columns:
                columns.append(who)
    for op, columns in operations.items():
        rows = [w for w in workloads(ns)
                if any((op,) + w + (who,) in ns for who in columns)]
        if not rows:
            continue
        print(f"### {op}\n")
        print("| N | keys | records | " + " | ".join(NAMES.get(c, c) for c in columns)
              + " |")
        print("|---:|---|---|" + "---:|" * len(columns))
        loops = set()
        for w in rows:
            base = ns.get((op,) + w + ("inline",))
            cells = []
            for who in columns:
                t = ns.get((op,) + w + (who,))
                if t is None:
                    cells.append("-")
                    continue
                cell = f"{t:.1f}" if base is None else f"{t:.1f} ({t / base:.2f}×)"
                count = counts.get((op,) + w + (who,))
                if count is not None:
                    cell += f" · {count:.1f}"
                cells.append(cell)
            loop = counts.get((op,) + w + ("loop",))
            if loop is not None:
                loops.add(round(loop, 1))
            print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
        print()
        if loops:
            print("Of each instruction count, the benchmark's loop alone takes "
                  + " to ".join(f"{x:g}" for x in sorted(loops)[::max(1, len(loops) - 1)])
                  + " (a contender that does nothing).\n")


def main(path, instructions=None):
    ctx, ns, others, rounds = load(path)
    counts = load_instructions(instructions)
    print(f"Machine: {ctx.get('host_name', '?')}, {ctx['num_cpus']} CPUs at "
          f"{ctx['mhz_per_cpu']} MHz; caches "
          + ", ".join(f"L{c['level']} {c['size'] // 1024} KiB" for c in ctx["caches"]
                      if c["type"] != "Instruction")
          + f". Run {ctx['date']}.\n")
    print_targets(ns, counts)
    print_operations(ns, rounds, counts)
    if others:
        print("### other benchmarks\n")
        print("| benchmark | ns per item |")
        print("|---|---:|")
        for name, t in others.items():
            print(f"| {name} | {t:.1f} |")
        print()


if __name__ == "__main__":
    args = sys.argv[1:]
    instructions = None
    if len(args) == 3 and args[0] == "--instructions":
        instructions, args = args[1], args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    main(args[0], instructions)
