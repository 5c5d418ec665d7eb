#!/usr/bin/env python3
"""Tables in Markdown from the JSON of inistore_bench (--benchmark_out=FILE).

    bench/report.py FILE.json...

The runs of several files are pooled (bench/run.sh measures inistore and the
floor in one process, the peers in another).

    bench/report.py --pairs FILE.json...

One file per process: the ours/floor ratio of each case in each file, and
their median, least and greatest over the files (insertion, reading and
formatting).

    bench/report.py --io FILE.json...

The reading (parse/), formatting (format/), writing (write/) and look-up
(find/) cases: times, MB/s, bytes per property and the targets met or missed.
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
    if ratios:
        print("\n".join(lines))
    io_pairs(paths)


def io_pairs(paths):
    ratios = collections.defaultdict(list)
    for path in paths:
        data, _ = load_io([path])
        for (family, impl, case), values in data.items():
            floor = data.get((family, FLOOR, case), {}).get("ns_per_property")
            if impl == OURS and floor and "ns_per_property" in values:
                ratios[(family, case)].append(values["ns_per_property"] / floor)
    if not ratios:
        return
    head = ["routine", "text", "processes", "median ours/floor", "least", "greatest"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for family, case in sorted(ratios, key=lambda k: (k[0] != "parse", CORPORA.index(k[1]))):
        r = ratios[(family, case)]
        name = "iniFileParse" if family == "parse" else "iniFileFormat"
        lines.append(f"| {name} | {case} | {len(r)} | {statistics.median(r):.2f} "
                     f"| {min(r):.2f} | {max(r):.2f} |")
    print("\n".join(lines))


# ---- Reading, formatting, writing, look-up --------------------------------

CORPORA = ["short/1x16", "short/1x1000", "short/1x100000", "short/1000x10", "long900/1x1000"]
IO_FIRST = ["inistore", "inistore-read", "floor"]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_io(paths):
    """{(family, impl, case): {counter: median}} over the iterations runs."""
    runs = collections.defaultdict(lambda: collections.defaultdict(list))
    errors = {}
    for path in paths:
        with open(path) as f:
            benchmarks = json.load(f)["benchmarks"]
        for b in benchmarks:
            parts = b["run_name"].split("/")
            if parts[0] not in ("parse", "format", "write", "find"):
                continue
            family, impl = parts[0], parts[1]
            case = "/".join(parts[2:4])
            if b.get("error_occurred"):
                errors[(family, impl, case)] = b.get("error_message", "error")
                continue
            if b.get("run_type") != "iteration":
                continue
            values = runs[(family, impl, case)]
            values["time_ns"].append(b["real_time"] * UNIT_NS[b.get("time_unit", "ns")])
            for key in ("ns_per_property", "mb_per_s", "bytes_per_property", "same_text",
                        "output_bytes", "fsync_ns", "dir_fsync_ns", "create_write_ns",
                        "close_rename_ns", "properties"):
                if key in b:
                    values[key].append(b[key])
    medians = {k: {c: statistics.median(v) for c, v in cs.items()} for k, cs in runs.items()}
    return medians, errors


def io_impls(data, family):
    found = {k[1] for k in data if k[0] == family}
    return [i for i in IO_FIRST if i in found] + sorted(found - set(IO_FIRST))


def cell(data, family, impl, case, key, form):
    v = data.get((family, impl, case), {}).get(key)
    return form(v) if v is not None else "—"


def fastest_peer(data, family, case, key, peers):
    found = [(data[(family, p, case)][key], p) for p in peers
             if key in data.get((family, p, case), {})]
    return min(found) if found else (None, None)


def io_table(data, family, key, form, ratio=True):
    impls = io_impls(data, family)
    peers = [i for i in impls if i not in IO_FIRST]
    head = ["text"] + impls + (["ours/floor", "fastest peer/ours"] if ratio else [])
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for case in CORPORA:
        if not any((family, i, case) in data for i in impls):
            continue
        row = [case] + [cell(data, family, i, case, key, form) for i in impls]
        if ratio:
            ours = data.get((family, OURS, case), {}).get(key)
            floor = data.get((family, FLOOR, case), {}).get(key)
            best, name = fastest_peer(data, family, case, key, peers)
            row.append(f"{ours / floor:.2f}" if ours and floor else "—")
            row.append(f"{best / ours:.1f} ({name})" if ours and best else "—")
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def io_errors(errors, family):
    lines = [f"- {impl} on {case}: {message}" for (fam, impl, case), message in sorted(errors.items())
             if fam == family]
    return "\n".join(lines) if lines else "- none"


def write_table(data):
    head = ["text", "iniFileWrite µs", "steps µs", "steps without fsync µs", "fsync µs",
            "directory fsync µs", "both fsync / iniFileWrite"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    us = lambda v: f"{v / 1e3:,.1f}"
    for case in CORPORA:
        ours = data.get(("write", "inistore", case), {}).get("time_ns")
        steps = data.get(("write", "steps", case), {})
        nosync = data.get(("write", "steps-nofsync", case), {})
        if not steps:
            continue
        syncs = steps.get("fsync_ns", 0) + steps.get("dir_fsync_ns", 0)
        lines.append("| " + " | ".join([
            case, us(ours) if ours else "—", us(steps["time_ns"]),
            us(nosync["time_ns"]) if nosync else "—", us(steps.get("fsync_ns", 0)),
            us(steps.get("dir_fsync_ns", 0)), f"{syncs / ours:.0%}" if ours else "—"]) + " |")
    return "\n".join(lines)


def find_table(data):
    impls = io_impls(data, "find")
    peers = [i for i in impls if not i.startswith(OURS)]
    cases = sorted({k[2] for k in data if k[0] == "find"},
                   key=lambda c: (int(c.split("/")[0]),
                                  ["start", "middle", "end", "absent"].index(c.split("/")[1])))
    head = ["properties", "name"] + impls + ["fastest peer/ours"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for case in cases:
        size, where = case.split("/")
        row = [f"{int(size):,}", where] + [cell(data, "find", i, case, "time_ns", fmt) for i in impls]
        ours = data.get(("find", OURS, case), {}).get("time_ns")
        best, name = fastest_peer(data, "find", case, "time_ns", peers)
        row.append(f"{best / ours:.2f} ({name})" if ours and best else "—")
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def targets(data):
    """The targets of the reader, the formatter and the look-up, met or missed."""
    rows = []

    def get(family, impl, case, key="ns_per_property"):
        return data.get((family, impl, case), {}).get(key)

    def add(what, case, value, limit, better_low, detail):
        if value is None:
            rows.append((what, case, "not measured", "—"))
            return
        met = value <= limit if better_low else value >= limit
        rows.append((what, case, f"{value:.2f} ({detail})", "yes" if met else "**no**"))

    for case in CORPORA[1:]:
        ours, floor = get("parse", OURS, case), get("parse", FLOOR, case)
        add("reader ≤ 1.25 × floor", case, ours / floor if ours and floor else None, 1.25, True,
            f"{fmt(ours) if ours else '—'} / {fmt(floor) if floor else '—'} ns")
    parse_peers = [i for i in io_impls(data, "parse") if i not in IO_FIRST]
    for case, limit in (("short/1x1000", 2.0), ("short/1000x10", 2.0), ("short/1x100000", 1.5),
                        ("long900/1x1000", 1.5)):
        ours = get("parse", OURS, case)
        best, name = fastest_peer(data, "parse", case, "ns_per_property", parse_peers)
        add(f"reader ≥ {limit} × faster than the fastest peer", case,
            best / ours if ours and best else None, limit, False,
            f"{name} {fmt(best) if best else '—'} / {fmt(ours) if ours else '—'} ns")
    format_peers = [i for i in io_impls(data, "format") if i not in IO_FIRST]
    for case in CORPORA:
        ours, floor = get("format", OURS, case), get("format", FLOOR, case)
        add("formatter ≤ 1.5 × floor", case, ours / floor if ours and floor else None, 1.5, True,
            f"{fmt(ours) if ours else '—'} / {fmt(floor) if floor else '—'} ns")
    for case in CORPORA:
        limit = 1.5 if case == "short/1x100000" else 2.0
        ours = get("format", OURS, case)
        best, name = fastest_peer(data, "format", case, "ns_per_property", format_peers)
        add(f"formatter ≥ {limit} × faster than the fastest peer", case,
            best / ours if ours and best else None, limit, False,
            f"{name} {fmt(best) if best else '—'} / {fmt(ours) if ours else '—'} ns")
    find_peers = [i for i in io_impls(data, "find") if not i.startswith(OURS)]
    for where in ("start", "middle", "end", "absent"):
        case = f"16/{where}"
        ours = get("find", OURS, case, "time_ns")
        best, name = fastest_peer(data, "find", case, "time_ns", find_peers)
        add("find ahead of every peer", case, best / ours if ours and best else None, 1.0, False,
            f"{name} {fmt(best) if best else '—'} / {fmt(ours) if ours else '—'} ns")
    lines = ["| target | text | measured | met |", "|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} |" for a, b, c, d in rows]
    return "\n".join(lines)


def io_report(paths):
    data, errors = load_io(paths)
    ns = fmt
    mbs = lambda v: f"{v:,.0f}"
    whole = lambda v: f"{v:,.0f}"
    print("Reading, warm heap, ns per property:\n")
    print(io_table(data, "parse", "ns_per_property", ns))
    print("\nReading, MB/s of text:\n")
    print(io_table(data, "parse", "mb_per_s", mbs, ratio=False))
    print("\nReading, heap bytes per property (mallinfo2 growth over one parse):\n")
    print(io_table(data, "parse", "bytes_per_property", whole, ratio=False))
    print("\nTexts a reader could not read:\n")
    print(io_errors(errors, "parse"))
    print("\nFormatting, warm heap, ns per property:\n")
    print(io_table(data, "format", "ns_per_property", ns))
    print("\nFormatting, MB/s of each one's own text:\n")
    print(io_table(data, "format", "mb_per_s", mbs, ratio=False))
    print("\nFormatting, bytes of each one's text (* when it is the corpus text byte for byte):\n")
    marked = {k: dict(v, marked=f"{v['output_bytes']:,.0f}{'*' if v.get('same_text') else ''}")
              for k, v in data.items() if "output_bytes" in v}
    print(io_table(marked, "format", "marked", str, ratio=False))
    print("\nFormatting not measured:\n")
    print(io_errors(errors, "format"))
    print("\nWriting a file on the disk, µs per save:\n")
    print(write_table(data))
    print("\nLook-up, ns per call:\n")
    print(find_table(data))
    print("\nTargets:\n")
    print(targets(data))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--pairs":
        pairs(sys.argv[2:])
        return
    if sys.argv[1] == "--io":
        io_report(sys.argv[2:])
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
