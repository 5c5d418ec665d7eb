#!/usr/bin/env python3
"""Tables in Markdown from the JSON of inistore_bench (--benchmark_out=FILE).

    bench/report.py FILE.json...

The runs of several files are pooled (bench/run.sh measures inistore and the
floor in one process, the peers in another).

    bench/report.py --pairs FILE.json...

One file per process: the ours/floor ratio of each case in each file, and
their median, least and greatest over the files.
Each figure is nanoseconds per insertion: the median over repetitions when the
run had repetitions, else the one run. Ratios: ours/floor is inistore's time
over the floor's; peer/ours is the fastest peer's time over inistore's.
"""
import collections
import json
import statistics
import sys

OURS, FLOOR = "inistore", "floor"
KINDS = ["short", "padded", "long", "over"]


def load(paths):
    runs = collections.defaultdict(list)
    bytes_per = {}
    benchmarks = []
    for path in paths:
        with open(path) as f:
            benchmarks += json.load(f)["benchmarks"]
    for b in benchmarks:
        if b.get("run_type") != "iteration" or "error_occurred" in b and b["error_occurred"]:
            continue
        parts = b["run_name"].split("/")
        if parts[0] != "insert":
            continue
        impl, kind, size, heap = parts[1], parts[2], int(parts[3]), parts[4]
        runs[(impl, kind, size, heap)].append(b["ns_per_insert"])
        if "bytes_per_property" in b:
            bytes_per[(impl, kind, size)] = b["bytes_per_property"]
    times = {k: statistics.median(v) for k, v in runs.items()}
    return times, bytes_per


def fmt(ns):
    return f"{ns:,.1f}" if ns < 10000 else f"{ns:,.0f}"


def table(times, heap, peers):
    sizes = sorted({k[2] for k in times})
    head = ["text", "properties", OURS, FLOOR, "ours/floor"] + peers + ["fastest peer/ours"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for kind in KINDS:
        for size in sizes:
            ours = times.get((OURS, kind, size, heap))
            floor = times.get((FLOOR, kind, size, heap))
            if ours is None or floor is None:
                continue
            row = [kind, f"{size:,}", fmt(ours), fmt(floor), f"{ours / floor:.2f}"]
            found = []
            for peer in peers:
                t = times.get((peer, kind, size, heap))
                row.append(fmt(t) if t is not None else "—")
                if t is not None:
                    found.append((t, peer))
            if found:
                best, name = min(found)
                row.append(f"{best / ours:.1f} ({name})")
            else:
                row.append("—")
            lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def bytes_table(bytes_per, impls):
    sizes = sorted({k[2] for k in bytes_per})
    head = ["text", "properties"] + impls
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for kind in KINDS:
        for size in sizes:
            row = [kind, f"{size:,}"]
            for impl in impls:
                b = bytes_per.get((impl, kind, size))
                row.append(f"{b:,.0f}" if b is not None else "—")
            if any(bytes_per.get((impl, kind, size)) is not None for impl in impls):
                lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def pairs(paths):
    ratios = collections.defaultdict(list)
    for path in paths:
        times, _ = load([path])
        for (impl, kind, size, heap), ours in times.items():
            floor = times.get((FLOOR, kind, size, heap))
            if impl == OURS and floor:
                ratios[(kind, size, heap)].append(ours / floor)
    head = ["text", "properties", "heap", "processes", "median ours/floor", "least", "greatest"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for kind, size, heap in sorted(ratios, key=lambda k: (k[2], KINDS.index(k[0]), k[1])):
        r = ratios[(kind, size, heap)]
        lines.append(f"| {kind} | {size:,} | {heap} | {len(r)} | {statistics.median(r):.2f} "
                     f"| {min(r):.2f} | {max(r):.2f} |")
    print("\n".join(lines))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--pairs":
        pairs(sys.argv[2:])
        return
    times, bytes_per = load(sys.argv[1:])
    impls = sorted({k[0] for k in times}, key=lambda i: (i != OURS, i != FLOOR, i))
    peers = [i for i in impls if i not in (OURS, FLOOR)]
    print("Warm heap, nanoseconds per insertion:\n")
    print(table(times, "warm", peers))
    print("\nCold heap (first fill in a fresh process), nanoseconds per insertion:\n")
    print(table(times, "cold", peers))
    print("\nHeap bytes per property (mallinfo2 growth over one fill):\n")
    print(bytes_table(bytes_per, impls))


if __name__ == "__main__":
    main()
