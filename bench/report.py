#!/usr/bin/env python3
"""Turns the Google Benchmark JSON files of the benchmark programs into
Markdown tables and, with --plots, SVG plots of the main results.

    report.py [--instructions FILE] [--plots DIR] RUN.json...

Each RUN.json is the output of one program (--benchmark_format=json or
--benchmark_out), told apart by the program that wrote it:
- rirevozove_bench: the targets, each marked met or not, then a table per
  operation, a row per workload, a column per contender, each cell the time
  per operation in ns and its ratio to the inline limit;
- rirevozove_write_side: its targets (times and, with --instructions,
  instructions net of the loop), one call against the two it saves, against the
  peers, then the times;
- rirevozove_keyed_bench: the exclusive-or and the keyed table side by side;
- rirevozove_concurrent: lookups per second of 1 to 8 readers beside one
  writer.
With --instructions FILE (the JSON of bench/instructions) the instructions
per operation stand beside the times and bound the targets that are on
instructions. Every ratio is taken between two figures of one run; a
benchmark run in several rounds or repetitions gives the median of them.
--plots DIR writes the plots there (Debian's python3-matplotlib): time and
instructions per lookup against N, per contender; churn and reinsertion;
the batched lookups; creating on a miss and replacing."""
import argparse
import json
import os
import statistics
from collections import OrderedDict

# --- reading the runs --------------------------------------------------------


def load(path):
    """The run's context, the program that made it, and each benchmark's
    runs by name (the name without the benchmark library's suffixes), in the
    order of the file."""
    with open(path) as f:
        run = json.load(f)
    ctx = run["context"]
    program = os.path.basename(ctx.get("executable", ""))
    runs = OrderedDict()
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = "/".join(p for p in b.get("run_name", b["name"]).split("/")
                        if not p.startswith("iterations:") and p not in ("manual_time", "real_time"))
        runs.setdefault(name, []).append(b)
    return ctx, program, runs


def ns_per_item(b):
    """ns per item where the benchmark counts items, else its own time."""
    return 1e9 / b["items_per_second"] if b.get("items_per_second") else b["real_time"]


def medians(runs, figure=ns_per_item):
    return OrderedDict((name, statistics.median(figure(b) for b in bs)) for name, bs in runs.items())


def by_workload(times):
    """{(op, n, keys, shape, who): figure} of the names
    operation/N=n/keys/records/contender, and the other names apart."""
    ns, others = {}, OrderedDict()
    for name, t in times.items():
        parts = name.split("/")
        if len(parts) == 5 and parts[1].startswith("N="):
            op, n, keys, shape, who = parts
            ns[(op, int(n.split("=")[1]), keys, shape, who)] = t
        else:
            others[name] = t
    return ns, others


def workloads(ns):
    shape_order = {"bare": 0, "fat": 1, "split": 2}
    return sorted({(n, keys, shape) for (_, n, keys, shape, _) in ns},
                  key=lambda w: (w[0], w[1], shape_order.get(w[2], 2)))


def load_instructions(path):
    """Instructions per operation by benchmark name, {} without a file."""
    if not path:
        return {}
    with open(path) as f:
        return json.load(f)["per_operation"]


def machine(ctx, load_average=False):
    return (f"Machine: {ctx.get('host_name', '?')}, {ctx['num_cpus']} CPUs at "
            f"{ctx['mhz_per_cpu']} MHz"
            + ("; caches " + ", ".join(f"L{c['level']} {c['size'] // 1024} KiB"
                                      for c in ctx["caches"] if c["type"] != "Instruction")
               if not load_average else
               ", load average " + ", ".join(f"{x:.1f}" for x in ctx.get("load_avg", []))
               + " at the start")
            + f". Run {ctx['date']}.\n")


def rounds_note(rounds):
    return f", the median of {rounds} rounds" if rounds > 1 else ""


def table_head(first_columns, columns, aligns="---:|---|---|"):
    print("| " + " | ".join(first_columns) + " | " + " | ".join(columns) + " |")
    print("|" + aligns + "---:|" * len(columns))


# --- bounds on ratios --------------------------------------------------------


class Target:
    """A bound on the ratio of two figures of one operation, from the times
    or, with counts, from the instructions net of the benchmark loop's own
    (the do-nothing contender's count)."""

    def __init__(self, label, op, who, over, bound, applies=lambda n: True, counts=None):
        self.label, self.op, self.who, self.over = label, op, who, over
        self.bound, self.applies, self.counts = bound, applies, counts
        self.rows = []  # (workload, ratio)

    def ratio(self, ns, op, workload):
        n, keys, shape = workload
        if self.counts is not None:
            name = f"{op}/N={n}/{keys}/{shape}/"
            a, b = self.counts.get(name + self.who), self.counts.get(name + self.over)
            loop = self.counts.get(name + "loop", 0)
            if a is None or b is None or b <= loop:
                return None
            return (a - loop) / (b - loop)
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

    def met(self):
        return sum(round(r, 2) <= self.bound for _, r in self.rows)


def targets(table, counts):
    """Targets from rows (label, op, who, over, bound[, applies]); a row
    whose label ends in "instructions" bounds the counts."""
    out = []
    for label, op, who, over, bound, *applies in table:
        on_counts = label.endswith("instructions net of the loop")
        out.append(Target(label, op, who, over, bound, *applies, counts=counts if on_counts else None))
    return out


# --- rirevozove_bench --------------------------------------------------------

LOOKUP_NAMES = {
    "c": "rirevozove C",
    "c-inline": "C, inline (rirevozove/inline.h)",
    "cxx": "rirevozove C++",
    "c-uniform": "C, uniform table",
    "cxx-uniform": "C++, uniform table",
    "c-inline-uniform": "C, inline, uniform table",
    "inline-uniform": "inline limit, uniform table",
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
SINGLE = ["c", "c-inline", "cxx", "c-uniform", "c-inline-uniform", "cxx-uniform", "inline",
          "inline-uniform", "inline-4k", "plain", "boost-xor", "boost", "uthash", "std-map",
          "absl-map"]
BATCH = ["c-batch", "cxx-batch", "inline", "inline-4k", "c", "c-inline"]
LOOKUP_OPERATIONS = {
    "find_hit": SINGLE, "find_miss": SINGLE, "find_dependent": SINGLE,
    "churn": SINGLE, "reinsert": SINGLE, "build": SINGLE, "iterate": SINGLE,
    "batch_hit": BATCH, "batch_miss": BATCH,
}
LARGE = 2_000_000  # the batch targets apply from this N on
NET = "instructions net of the loop"
FIND_TARGETS = [
    ("C++ find, uniform table ≤ 1.0× Boost.Intrusive (XOR)", "find", "cxx-uniform",
     "boost-xor", 1.0),
    (f"C++ find, uniform table ≤ 1.0× Boost.Intrusive (XOR), {NET}", "find", "cxx-uniform",
     "boost-xor", 1.0),
    ("inline C lookup, uniform table ≤ 1.1× inline, uniform table", "find", "c-inline-uniform",
     "inline-uniform", 1.1),
    (f"inline C lookup, uniform table ≤ 1.05× inline, uniform table, {NET}", "find",
     "c-inline-uniform", "inline-uniform", 1.05),
    ("zelvarke_find, uniform table ≤ 1.15× plain call", "find", "c-uniform", "plain", 1.15),
    (f"zelvarke_find, uniform table ≤ 1.15× plain call, {NET}", "find", "c-uniform", "plain",
     1.15),
    ("C++ find ≤ 1.0× Boost.Intrusive (XOR)", "find", "cxx", "boost-xor", 1.0),
    ("C++ find ≤ 1.1× inline", "find", "cxx", "inline", 1.1),
    ("inline C lookup ≤ 1.1× inline", "find", "c-inline", "inline", 1.1),
    (f"inline C lookup ≤ 1.05× inline, {NET}", "find", "c-inline", "inline", 1.05),
    ("zelvarke_find ≤ 1.25× plain call", "find", "c", "plain", 1.25),
    (f"zelvarke_find ≤ 1.3× plain call, {NET}", "find", "c", "plain", 1.3),
    ("zelvarke_find_batch ≤ 0.8× inline loop (N ≥ 2 M)", "batch", "c-batch", "inline", 0.8,
     lambda n: n >= LARGE),
    ("zelvarke_find_batch ≤ 1.0× zelvarke_find loop", "batch", "c-batch", "c", 1.0),
    ("C++ find_batch ≤ 0.8× inline loop (N ≥ 2 M)", "batch", "cxx-batch", "inline", 0.8,
     lambda n: n >= LARGE),
    ("zelvarke_find_batch ≤ 0.7× inline loop (N = 2 M)", "batch", "c-batch", "inline", 0.7,
     lambda n: n == LARGE),
    ("C++ find_batch ≤ 0.7× inline loop (N = 2 M)", "batch", "cxx-batch", "inline", 0.7,
     lambda n: n == LARGE),
    # Not a target of its own: whether the bucket array on huge pages
    # earns its keep, the inline limit against itself on small pages.
    ("huge-page heads: inline ≤ 1.0× inline on 4 KiB heads (N ≥ 2 M)", "find", "inline",
     "inline-4k", 1.0, lambda n: n >= LARGE),
]


def against_boost_xor(rows):
    """Each (op, who, label, bound) as two targets against Boost.Intrusive
    (XOR): on the times and on the instructions net of the loop."""
    return [target for op, who, label, bound in rows
            for target in [(f"{label} ≤ {bound}× Boost.Intrusive (XOR)", op, who, "boost-xor", bound),
                           (f"{label} ≤ {bound}× Boost.Intrusive (XOR), {NET}", op, who, "boost-xor",
                            bound)]]


# Each of reinsertion and building bounded by time and by instructions.
OTHER_TARGETS = [
    ("churn: C++ ≤ 1.2× inline", "churn", "cxx", "inline", 1.2),
    ("churn: C ≤ 1.25× two plain calls", "churn", "c", "plain", 1.25),
] + against_boost_xor([
    ("reinsert", "c", "reinsert: C", 1.5), ("reinsert", "cxx", "reinsert: C++", 1.2),
    ("build", "c", "build: C", 1.3), ("build", "cxx", "build: C++", 1.3),
]) + [("iteration: C++ ≤ 1.5× inline walk", "iterate", "cxx", "inline", 1.5)
] + against_boost_xor([
    # On uniform tables: reinsert is the churn of every record (each removed
    # and inserted again, in random order).
    ("reinsert", "c-uniform", "churn, uniform: C", 1.35),
    ("reinsert", "cxx-uniform", "churn, uniform: C++", 1.1),
    ("build", "c-uniform", "build, uniform: C", 1.5),
    ("build", "cxx-uniform", "build, uniform: C++", 1.1),
])


def print_lookup_targets(ns, counts):
    finds, others = targets(FIND_TARGETS, counts), targets(OTHER_TARGETS, counts)
    print("## Targets\n")
    print("Each cell: the ratio of the two figures, ✓ when within the "
          "target as printed (to two decimals), ✗ when not.\n")
    print("### Lookups (find: single lookups; batch: 32 keys a call)\n")
    table_head(["N", "keys", "records", "lookups"], [t.label for t in finds], "---:|---|---|---|")
    for w in workloads(ns):
        for kind in ("hit", "miss"):
            cells = [t.cell(ns, ("find_" if t.op == "find" else "batch_") + kind, w) for t in finds]
            lookups = "hits" if kind == "hit" else "misses"
            print(f"| {w[0]:,} | {w[1]} | {w[2]} | {lookups} | " + " | ".join(cells) + " |")
    print()
    print("### Churn, reinsertion, building and iteration\n")
    table_head(["N", "keys", "records"], [t.label for t in others])
    for w in workloads(ns):
        cells = [t.cell(ns, t.op, w) for t in others]
        print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
    print()
    print_target_summary(finds + others)


def print_target_summary(checked):
    """Each target's rows met and its worst row, of the cells printed."""
    print("### Summary\n")
    print("| target | rows met | worst ratio | where |")
    print("|---|---:|---:|---|")
    for t in checked:
        if not t.rows:
            print(f"| {t.label} | - | - | no rows in this run |")
            continue
        (op, n, keys, shape), worst = max(t.rows, key=lambda row: row[1])
        verdict = "met" if t.met() == len(t.rows) else "**not met**"
        print(f"| {t.label} | {t.met()} of {len(t.rows)} ({verdict}) | {worst:.2f} | "
              f"{op}, N = {n:,}, {keys}, {shape} |")
    print()


def print_lookup_times(ns, rounds, counts):
    print("## Times\n")
    print("Each cell: ns per operation (ratio to the inline limit)" + rounds_note(rounds)
          + (", then instructions per operation (callgrind, the benchmark's loop "
             "included)" if counts else "")
          + ". Iteration and building: per record. `-`: not measured "
          "(the plain-call bound has no iteration; uthash and the maps take "
          "bare records only).\n")
    # Operations this script does not know yet get a column for each
    # contender they have, in the order of the run.
    operations = dict(LOOKUP_OPERATIONS)
    for (op, _, _, _, who) in ns:
        if op not in LOOKUP_OPERATIONS:
            columns = operations.setdefault(op, [])
            if who not in columns:
                columns.append(who)
    for op, columns in operations.items():
        rows = [w for w in workloads(ns) if any((op,) + w + (who,) in ns for who in columns)]
        if not rows:
            continue
        print(f"### {op}\n")
        table_head(["N", "keys", "records"], [LOOKUP_NAMES.get(c, c) for c in columns])
        loops = set()
        for w in rows:
            base = ns.get((op,) + w + ("inline",))
            name = f"{op}/N={w[0]}/{w[1]}/{w[2]}/"
            cells = []
            for who in columns:
                t = ns.get((op,) + w + (who,))
                if t is None:
                    cells.append("-")
                    continue
                cell = f"{t:.1f}" if base is None else f"{t:.1f} ({t / base:.2f}×)"
                if name + who in counts:
                    cell += f" · {counts[name + who]:.1f}"
                cells.append(cell)
            if name + "loop" in counts:
                loops.add(round(counts[name + "loop"], 1))
            print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
        print()
        if loops:
            print("Of each instruction count, the benchmark's loop alone takes "
                  + " to ".join(f"{x:g}" for x in sorted(loops)[::max(1, len(loops) - 1)])
                  + " (a contender that does nothing).\n")


def report_lookups(ctx, runs, counts):
    ns, others = by_workload(medians(runs))
    rounds = max((len(bs) for bs in runs.values()), default=0)
    print(machine(ctx))
    print_lookup_targets(ns, counts)
    print_lookup_times(ns, rounds, counts)
    if others:
        print("### other benchmarks\n")
        print("| benchmark | ns per item |")
        print("|---|---:|")
        for name, t in others.items():
            print(f"| {name} | {t:.1f} |")
        print()
    return ns


# --- rirevozove_write_side ---------------------------------------------------

WRITE_NAMES = {
    "c": "C",
    "c-two": "C, two calls",
    "cxx": "C++",
    "cxx-two": "C++, two calls",
    "boost-check": "Boost insert_check + insert_commit",
    "boost-two": "Boost, two calls",
    "lfht": "cds_lfht, one call",
    "lfht-two": "cds_lfht, two calls",
    "c-uniform": "C, uniform table",
    "c-uniform-two": "C, two calls, uniform table",
    "cxx-uniform": "C++, uniform table",
    "cxx-uniform-two": "C++, two calls, uniform table",
}
LIBRARY_WRITERS = ["c", "c-two", "cxx", "cxx-two", "c-uniform", "c-uniform-two", "cxx-uniform",
                   "cxx-uniform-two"]
CREATORS = LIBRARY_WRITERS + ["boost-check", "boost-two", "lfht", "lfht-two"]
WRITE_OPERATIONS = {
    "create90": ("create on a miss, 90 % new keys", CREATORS),
    "create10": ("create on a miss, 10 % new keys", CREATORS),
    "replace": ("replace a record by its updated copy",
                LIBRARY_WRITERS + ["boost-two", "lfht", "lfht-two"]),
}
# The write side's targets, each bounding the times and the instructions
# net of the loop (the "loop" contender's count), on tables created as
# before and on uniform ones.
WRITE_TARGETS = [row for label, op, who, over, bound in [
    ("replace: C ≤ 1.2× Boost's erase + insert", "replace", "c", "boost-two", 1.2),
    ("replace: C++ ≤ 1.0× Boost's erase + insert", "replace", "cxx", "boost-two", 1.0),
    ("replace, uniform table: C ≤ 1.2× Boost's erase + insert", "replace", "c-uniform",
     "boost-two", 1.2),
    ("replace, uniform table: C++ ≤ 1.0× Boost's erase + insert", "replace", "cxx-uniform",
     "boost-two", 1.0),
    ("find_or_insert ≤ 0.6× find + insert, 90 % new", "create90", "c", "c-two", 0.6),
    ("C++ insert_or_find ≤ 0.6× find + insert, 90 % new", "create90", "cxx", "cxx-two", 0.6),
    ("find_or_insert, uniform table ≤ 0.6× find + insert, 90 % new", "create90", "c-uniform",
     "c-uniform-two", 0.6),
    ("C++ insert_or_find, uniform table ≤ 0.6× find + insert, 90 % new", "create90",
     "cxx-uniform", "cxx-uniform-two", 0.6)]
    for row in [(label, op, who, over, bound), (f"{label}, {NET}", op, who, over, bound)]]
# (label, operation, contender, over, bound or None)
ONE_OR_TWO = [
    ("find_or_insert / find + insert, 90 % new ≤ 0.6", "create90", "c", "c-two", 0.6),
    ("C++ insert_or_find / find + insert, 90 % new ≤ 0.6", "create90", "cxx", "cxx-two", 0.6),
    ("find_or_insert / find + insert, 10 % new", "create10", "c", "c-two", None),
    ("C++ insert_or_find / find + insert, 10 % new", "create10", "cxx", "cxx-two", None),
    ("zelvarke_replace / remove + insert", "replace", "c", "c-two", None),
    ("C++ replace / erase + insert", "replace", "cxx", "cxx-two", None),
    ("find_or_insert / find + insert, uniform table, 90 % new ≤ 0.6", "create90", "c-uniform",
     "c-uniform-two", 0.6),
    ("C++ insert_or_find / find + insert, uniform table, 90 % new ≤ 0.6", "create90",
     "cxx-uniform", "cxx-uniform-two", 0.6),
    ("find_or_insert / find + insert, uniform table, 10 % new", "create10", "c-uniform",
     "c-uniform-two", None),
    ("C++ insert_or_find / find + insert, uniform table, 10 % new", "create10", "cxx-uniform",
     "cxx-uniform-two", None),
    ("zelvarke_replace / remove + insert, uniform table", "replace", "c-uniform",
     "c-uniform-two", None),
    ("C++ replace / erase + insert, uniform table", "replace", "cxx-uniform", "cxx-uniform-two",
     None),
]
PEERS = [
    ("find_or_insert / Boost check + commit, 90 % new", "create90", "c", "boost-check", None),
    ("C++ insert_or_find / Boost check + commit, 90 % new", "create90", "cxx", "boost-check", None),
    ("find_or_insert / cds_lfht_add_unique, 90 % new", "create90", "c", "lfht", None),
    ("zelvarke_replace / Boost erase + insert ≤ 1.2", "replace", "c", "boost-two", 1.2),
    ("C++ replace / Boost erase + insert ≤ 1.0", "replace", "cxx", "boost-two", 1.0),
    ("zelvarke_replace / cds_lfht_add_replace", "replace", "c", "lfht", None),
    ("find_or_insert, uniform table / Boost check + commit, 90 % new", "create90", "c-uniform",
     "boost-check", None),
    ("C++ insert_or_find, uniform table / Boost check + commit, 90 % new", "create90",
     "cxx-uniform", "boost-check", None),
    ("zelvarke_replace, uniform table / Boost erase + insert ≤ 1.2", "replace", "c-uniform",
     "boost-two", 1.2),
    ("C++ replace, uniform table / Boost erase + insert ≤ 1.0", "replace", "cxx-uniform",
     "boost-two", 1.0),
]
WRITE_COUNTED = [1000, 100000]  # the sizes bench/instructions counts


def print_ratio_table(ns, columns, heading, note):
    """One ratio a column over every workload, then each ratio's range and
    the rows within its bound, where it has one."""
    print(f"### {heading}\n")
    print(note + "\n")
    table_head(["N", "keys", "records"], [c[0] for c in columns])
    found = {c[0]: [] for c in columns}
    for w in workloads(ns):
        cells = []
        for label, op, who, over, bound in columns:
            a, b = ns.get((op,) + w + (who,)), ns.get((op,) + w + (over,))
            if a is None or b is None:
                cells.append("-")
                continue
            r = a / b
            found[label].append(r)
            mark = "" if bound is None else (" ✓" if round(r, 2) <= bound else " ✗")
            cells.append(f"{r:.2f}{mark}")
        print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
    print()
    print("| ratio | range | target | rows met |")
    print("|---|---:|---|---:|")
    for label, _, _, _, bound in columns:
        rows = found[label]
        if not rows:
            continue
        span = f"{min(rows):.2f}-{max(rows):.2f}"
        if bound is None:
            print(f"| {label} | {span} | - | - |")
        else:
            met = sum(round(r, 2) <= bound for r in rows)
            print(f"| {label} | {span} | ≤ {bound} | {met} of {len(rows)} |")
    print()


def print_write_targets(ns, counts):
    """The write side's targets over every workload, on the times and on
    the instructions net of the loop, as the lookups' targets."""
    checked = targets(WRITE_TARGETS, counts)
    print("### Targets\n")
    print("Each cell: the ratio of the two figures (instructions: net of the "
          "loop's, bare records only), ✓ when within the target as printed (to "
          "two decimals), ✗ when not.\n")
    table_head(["N", "keys", "records"], [t.label for t in checked])
    for w in workloads(ns):
        cells = [t.cell(ns, t.op, w) for t in checked]
        print(f"| {w[0]:,} | {w[1]} | {w[2]} | " + " | ".join(cells) + " |")
    print()
    print_target_summary(checked)


def print_write_times(ns, rounds):
    print("### Times\n")
    print("ns per operation" + rounds_note(rounds) + "; in brackets the ratio to the first column.\n")
    for op, (title, columns) in WRITE_OPERATIONS.items():
        rows = [w for w in workloads(ns) if any((op,) + w + (c,) in ns for c in columns)]
        if not rows:
            continue
        print(f"#### {op}: {title}\n")
        table_head(["N", "keys", "records"], [WRITE_NAMES[c] for c in columns])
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


def print_write_instructions(counts, in_library):
    """The counts of bench/instructions: a row a contender, a column a size
    and key length, bare records."""
    columns = [(n, w) for n in WRITE_COUNTED for w in (1, 4)]
    if not any(f"replace/N={n}/{w}w-random/bare/c" in counts for n, w in columns):
        return
    print("### Instructions per operation\n")
    print("`bench/instructions`, bare records (the fat layout runs the same "
          "instructions, to within one an operation); each cell: all instructions of the timed loop (of "
          "them, in the shared library); `loop`: the loop alone, a contender "
          "that does nothing.\n")
    for op, (_, writers) in WRITE_OPERATIONS.items():
        contenders = writers + ["loop"]
        print(f"#### {op}\n")
        table_head(["contender"], [f"N = {n:,}, {w}w" for n, w in columns], "---|")
        for who in contenders:
            cells = []
            for n, w in columns:
                name = f"{op}/N={n}/{w}w-random/bare/{who}"
                total, lib = counts.get(name), in_library.get(name)
                cells.append("-" if total is None else
                             f"{total:.1f} ({lib:.1f})" if lib else f"{total:.1f}")
            print(f"| {who} | " + " | ".join(cells) + " |")
        print()


def report_write_side(ctx, runs, counts, in_library):
    ns, _ = by_workload(medians(runs))
    rounds = max((len(bs) for bs in runs.values()), default=0)
    print(machine(ctx, load_average=True))
    print_write_targets(ns, counts)
    print_ratio_table(ns, ONE_OR_TWO, "One call against the two it saves",
                      "Each cell: time of the one call over time of the two calls on the same "
                      "table; ✓ where within the target, to two decimals.")
    print_ratio_table(ns, PEERS, "Against the peers",
                      "Each cell: this library's time over the peer's, on the same keys and "
                      "records; below 1 is faster.")
    print_write_times(ns, rounds)
    print_write_instructions(counts, in_library)
    return ns


# --- rirevozove_keyed_bench --------------------------------------------------


def report_keyed(runs, counts):
    """For each group, the exclusive-or and the keyed table of each workload
    side by side, ns per lookup, their ratio, and the counts where given."""
    figures = OrderedDict()
    for name, t in medians(runs).items():
        group, hash_kind, workload = name.split("/", 2)
        figures.setdefault(group, OrderedDict()).setdefault(workload, {})[hash_kind] = t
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
                for hash_kind in ("xor", "keyed"):
                    c = counts.get(f"{group}/{hash_kind}/{workload}")
                    line += f" {c:.1f} |" if c is not None else " - |"
            print(line)
        print()
    return figures


# --- rirevozove_concurrent ---------------------------------------------------

TABLES = ["rirevozove rcu", "rirevozove rwlock", "rirevozove rwlock batched", "cds_lfht"]


def report_concurrent(runs):
    """A row per reader count, a column per table: million lookups per
    second over all readers, its ratio to this library's in the row, its
    speed-up over its own single reader, and the writer's pace where the
    readers held it back."""
    rate, pace = {}, {}
    for name, bs in runs.items():
        # concurrent/<table>/threads:<n>
        parts = name.split("/")
        key = (parts[1], int(parts[-1].split(":")[1]))
        rate[key] = statistics.median(b["items_per_second"] / 1e6 for b in bs)
        paces = [b["writer_pace"] for b in bs if "writer_pace" in b]
        if paces:
            pace[key] = statistics.median(paces)
    print("| readers | " + " | ".join(TABLES) + " |")
    print("|---:|" + "---:|" * len(TABLES))
    for n in sorted({threads for _, threads in rate}):
        ours = rate.get((TABLES[0], n))
        cells = []
        for table in TABLES:
            r, one = rate.get((table, n)), rate.get((table, 1))
            if r is None:
                cells.append("")
                continue
            cell = f"{r:.2f} M/s"
            if ours:
                cell += f" ({r / ours:.2f}×)"
            if one:
                cell += f", {r / one:.1f}× its 1 reader"
            if (table, n) in pace and pace[(table, n)] < 0.95:
                cell += f", writer at {100 * pace[(table, n)]:.0f} % pace"
            cells.append(cell)
        print(f"| {n} | " + " | ".join(cells) + " |")
    return rate


# --- plots -------------------------------------------------------------------

# The key sets and records whose figures are plotted against N.
PLOTTED = [("1w-random", "bare"), ("4w-random", "bare")]


def series(figures, op, keys, shape, contenders, names):
    """{label: ([N], [figure])} of the contenders of op that have figures."""
    out = OrderedDict()
    for who in contenders:
        points = sorted((n, t) for (o, n, k, s, w), t in figures.items()
                        if (o, k, s, w) == (op, keys, shape, who))
        if points:
            out[names.get(who, who)] = ([n for n, _ in points], [t for _, t in points])
    return out


def counted(counts, op, keys, shape, contenders, names):
    figures = {}
    for name, c in counts.items():
        parts = name.split("/")
        if len(parts) == 5 and parts[1].startswith("N="):
            figures[(parts[0], int(parts[1][2:]), parts[2], parts[3], parts[4])] = c
    return series(figures, op, keys, shape, contenders, names)


MARKERS = "os^vD<>pXh"


def draw_grid(plt, ticker, path, title, panels):
    """panels: rows of (subtitle, y label, log scale, {label: (xs, ys)})."""
    rows = [row for row in panels if any(p[3] for p in row)]
    if not rows:
        return None
    columns = max(len(row) for row in rows)
    fig, axes = plt.subplots(len(rows), columns, figsize=(4.6 * columns, 3.6 * len(rows)),
                             squeeze=False)
    handles = OrderedDict()
    for r, row in enumerate(rows):
        for c in range(columns):
            ax = axes[r][c]
            if c >= len(row) or not row[c][3]:
                ax.set_visible(False)
                continue
            subtitle, ylabel, log, lines = row[c]
            for i, (label, (xs, ys)) in enumerate(lines.items()):
                (handles[label],) = ax.plot(xs, ys, marker=MARKERS[i % len(MARKERS)], markersize=3.5,
                                            linewidth=1.1, linestyle="-" if i < 10 else "--",
                                            label=label)
            ax.set_xscale("log")
            if log:
                ax.set_yscale("log")
                ax.yaxis.set_major_formatter(ticker.FormatStrFormatter("%g"))
                ax.yaxis.set_minor_formatter(ticker.NullFormatter())
            ax.set_title(subtitle, fontsize=9)
            ax.set_xlabel("N (records)", fontsize=8)
            ax.set_ylabel(ylabel, fontsize=8)
            ax.tick_params(labelsize=7)
            ax.grid(True, which="major", linewidth=0.3)
    fig.suptitle(title, fontsize=10)
    fig.legend(list(handles.values()), list(handles.keys()), loc="lower center",
               ncol=min(6, len(handles)), fontsize=7, frameon=False)
    fig.tight_layout(rect=(0, 0.04 + 0.02 * (len(handles) // 6), 1, 0.96))
    fig.savefig(path, format="svg", metadata={"Date": None})
    plt.close(fig)
    return path


def plot_all(directory, results, counts, ctx):
    """The plots of the results read, as SVG files in directory; returns
    their paths."""
    import matplotlib

    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    from matplotlib import ticker

    plt.rcParams["svg.fonttype"] = "none"  # text stays text
    plt.rcParams["svg.hashsalt"] = "rirevozove"  # the same ids every time
    os.makedirs(directory, exist_ok=True)
    when = f"{ctx.get('host_name', '?')}, {ctx['date'][:10]}" if ctx else ""
    written = []
    ns = results.get("lookups", {})
    groups = [("lookups", "Lookups", ["find_hit", "find_miss", "find_dependent"], SINGLE),
              ("writes", "Churn, reinsertion and building", ["churn", "reinsert", "build"], SINGLE),
              ("batch", "Batched lookups (32 keys a call)", ["batch_hit", "batch_miss"], BATCH)]
    for stem, title, ops, contenders in groups:
        for keys, shape in PLOTTED:
            times = [(op, "ns per operation", True, series(ns, op, keys, shape, contenders, LOOKUP_NAMES))
                     for op in ops]
            instructions = [(op, "instructions per operation", False,
                             counted(counts, op, keys, shape, contenders, LOOKUP_NAMES)) for op in ops]
            written.append(draw_grid(plt, ticker, os.path.join(directory, f"{stem}-{keys}-{shape}.svg"),
                                     f"{title}: {keys} keys, {shape} records ({when})",
                                     [times, instructions]))
    ws = results.get("write_side", {})
    for keys, shape in PLOTTED:
        panels = [(f"{op}: {WRITE_OPERATIONS[op][0]}", "ns per operation", True,
                   series(ws, op, keys, shape, WRITE_OPERATIONS[op][1], WRITE_NAMES))
                  for op in WRITE_OPERATIONS]
        instructions = [(op, "instructions per operation", False,
                         counted(counts, op, keys, shape, WRITE_OPERATIONS[op][1], WRITE_NAMES))
                        for op in WRITE_OPERATIONS]
        written.append(draw_grid(plt, ticker, os.path.join(directory, f"write-side-{keys}-{shape}.svg"),
                                 f"The write side: {keys} keys, {shape} records ({when})",
                                 [panels, instructions]))
    keyed = results.get("keyed", {})
    panels = []
    for group in ("find_hit", "find_batch", "find_dependent"):
        lines = OrderedDict()
        for words in (1, 2, 4):
            for hash_kind, label in (("xor", "exclusive-or"), ("keyed", "keyed")):
                points = sorted((int(w.split("/")[1]), by[hash_kind])
                                for w, by in keyed.get(group, {}).items()
                                if w.startswith(f"{words}w-random/") and hash_kind in by)
                if points:
                    lines[f"{label}, {words} word{'s' if words > 1 else ''}"] = (
                        [n for n, _ in points], [t for _, t in points])
        panels.append((group, "ns per lookup", True, lines))
    written.append(draw_grid(plt, ticker, os.path.join(directory, "keyed.svg"),
                             f"Keyed against exclusive-or tables ({when})", [panels]))
    rate = results.get("concurrent", {})
    if rate:
        fig, ax = plt.subplots(figsize=(5.5, 3.8))
        for table in TABLES:
            points = sorted((n, r) for (t, n), r in rate.items() if t == table)
            if points:
                ax.plot([n for n, _ in points], [r for _, r in points], marker="o", label=table)
        ax.set_xlabel("readers", fontsize=8)
        ax.set_ylabel("million lookups per second, all readers", fontsize=8)
        ax.set_xscale("log", base=2)
        ax.set_title(f"Readers beside one writer ({when})", fontsize=10)
        ax.legend(fontsize=7)
        ax.grid(True, linewidth=0.3)
        fig.tight_layout()
        path = os.path.join(directory, "concurrent.svg")
        fig.savefig(path, format="svg", metadata={"Date": None})
        plt.close(fig)
        written.append(path)
    return [p for p in written if p]


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].strip())
    parser.add_argument("runs", nargs="+", metavar="RUN.json")
    parser.add_argument("--instructions")
    parser.add_argument("--plots")
    args = parser.parse_args()
    counts = load_instructions(args.instructions)
    in_library = {}
    if args.instructions:
        with open(args.instructions) as f:
            in_library = json.load(f)["in_library"]
    results, context = {}, None
    for path in args.runs:
        ctx, program, runs = load(path)
        context = context or ctx
        if len(args.runs) > 1:
            print(f"## {program or path}\n")
        if program == "rirevozove_write_side":
            results["write_side"] = report_write_side(ctx, runs, counts, in_library)
        elif program == "rirevozove_keyed_bench":
            results["keyed"] = report_keyed(runs, counts)
        elif program == "rirevozove_concurrent":
            results["concurrent"] = report_concurrent(runs)
        else:
            results["lookups"] = report_lookups(ctx, runs, counts)
    if args.plots:
        try:
            import matplotlib  # noqa: F401 (Debian's python3-matplotlib)
        except ImportError:
            raise SystemExit("--plots: matplotlib is not installed (python3-matplotlib)")
        for path in plot_all(args.plots, results, counts, context):
            print(f"Plot: {path}")


if __name__ == "__main__":
    main()
