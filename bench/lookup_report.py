#!/usr/bin/env python3
"""Tables and goals of the look-up part of bench/run.sh (docs/performance.md,
"Look-ups for programs"), from Google Benchmark JSON files: find/ of
iniIndexFind, iniFileLookup and the C++ get beside the peers, readlookup/,
indexcreate/ against parse/inistore/, and collide/. Medians over repetitions.

    bench/lookup_report.py RESULT.json [RESULT.json ...]
"""
import collections
import json
import statistics
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
WHERE = ["start", "middle", "end", "absent"]
OURS = ["inistore-index", "inistore-lookup", "inistore-cxx", "inistore"]
PEERS = ["gkeyfile", "simpleini", "iniparser", "ptree"]


def load(paths):
    times = collections.defaultdict(list)
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") != "iteration" or b.get("error_occurred"):
                    continue
                name = b["run_name"].removesuffix("/manual_time")
                times[name].append(b["real_time"] * UNIT_NS[b.get("time_unit", "ns")])
    return {name: statistics.median(v) for name, v in times.items()}


def fmt(ns):
    if ns is None:
        return "—"
    if ns >= 1e6:
        return f"{ns / 1e6:,.2f} ms"
    if ns >= 1e4:
        return f"{ns / 1e3:,.1f} µs"
    return f"{ns:,.1f}"


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main(paths):
    t = load(paths)
    sizes = sorted({int(n.split("/")[2]) for n in t if n.startswith("find/")})
    present = [i for i in OURS + PEERS if any(n.startswith(f"find/{i}/") for n in t)]
    peers = [i for i in PEERS if i in present]
    rows = []
    for size in sizes:
        for where in WHERE:
            rows.append([f"{size:,}", where] + [fmt(t.get(f"find/{i}/{size}/{where}"))
                                                for i in present])
    print("Nanoseconds per look-up (find/IMPL/SIZE/WHERE):\n")
    print(table(["properties", "name"] + present, rows))

    read = sorted({int(n.split("/")[2]) for n in t if n.startswith("readlookup/")})
    impls = [i for i in ["inistore-index", "inistore-cxx", "inistore-lookup", "inistore-find"]
             + PEERS if any(n.startswith(f"readlookup/{i}/") for n in t)]
    print("\nReading the text and looking up each name once (readlookup/IMPL/N), per run:\n")
    print(table(["names"] + impls,
                [[f"{n:,}"] + [fmt(t.get(f"readlookup/{i}/{n}")) for i in impls] for n in read]))

    shapes = sorted({n.split("/", 2)[2] for n in t if n.startswith("indexcreate/")})
    rows = []
    for shape in shapes:
        index, parse = t.get(f"indexcreate/inistore/{shape}"), t.get(f"parse/inistore/{shape}")
        rows.append([shape, fmt(index), fmt(parse),
                     f"{index / parse:.2f}" if index and parse else "—"])
    print("\niniIndexCreate against iniFileParse of the same text, per call:\n")
    print(table(["text", "iniIndexCreate", "iniFileParse", "ratio"], rows))

    print("\nNames made to share one slot under a known key (collide/KEY/1000):\n")
    print(table(["index", "look-up of the last name (ns)"],
                [[k, fmt(t.get(f"collide/{k}/1000"))] for k in ("fixed", "seeded")]))

    goals = []

    def goal(what, value, limit, detail):
        met = "—" if value is None else ("yes" if value <= limit else "**no**")
        goals.append([what, detail, "—" if value is None else f"{value:.2f}", met])

    for size in sizes:
        for where in WHERE:
            ours, gk = t.get(f"find/inistore-index/{size}/{where}"), t.get(f"find/gkeyfile/{size}/{where}")
            goal("iniIndexFind ≤ 1 × gkeyfile", ours / gk if ours and gk else None, 1.0,
                 f"{size:,}/{where}: {fmt(ours)} / {fmt(gk)}")
    for where in WHERE:
        big, small = t.get(f"find/inistore-index/100000/{where}"), t.get(f"find/inistore-index/64/{where}")
        goal("iniIndexFind at 100,000 ≤ 1.5 × at 64", big / small if big and small else None, 1.5,
             f"{where}: {fmt(big)} / {fmt(small)}")
    for shape in shapes:
        index, parse = t.get(f"indexcreate/inistore/{shape}"), t.get(f"parse/inistore/{shape}")
        goal("iniIndexCreate ≤ 0.5 × iniFileParse", index / parse if index and parse else None, 0.5,
             f"{shape}: {fmt(index)} / {fmt(parse)}")
    ours, gk = t.get("readlookup/inistore-index/10000"), t.get("readlookup/gkeyfile/10000")
    goal("read, index, 10,000 look-ups ≤ 1 × gkeyfile", ours / gk if ours and gk else None, 1.0,
         f"{fmt(ours)} / {fmt(gk)}")
    ours = sum(t.get(f"find/inistore-lookup/16/{w}", 0) for w in WHERE)
    for peer in peers:
        theirs = sum(t.get(f"find/{peer}/16/{w}", 0) for w in WHERE)
        goal(f"iniFileLookup ahead of {peer} at 16 (four names)",
             ours / theirs if ours and theirs else None, 1.0, f"{fmt(ours)} / {fmt(theirs)}")
    for size in sizes:
        c = "inistore-index" if size >= 64 else "inistore-lookup"
        cxx = sum(t.get(f"find/inistore-cxx/{size}/{w}", 0) for w in WHERE)
        base = sum(t.get(f"find/{c}/{size}/{w}", 0) for w in WHERE)
        goal("C++ get ≤ 1.1 × the C call", cxx / base if cxx and base else None, 1.1,
             f"{size:,} ({c}, four names): {fmt(cxx)} / {fmt(base)}")
    print("\nGoals:\n")
    print(table(["goal", "case", "ratio", "met"], goals))


if __name__ == "__main__":
    main(sys.argv[1:])
