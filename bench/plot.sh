#!/usr/bin/env bash
# The plot of docs/performance.md from the JSON of inistore_bench:
# nanoseconds per insertion of short texts against the section's size, one
# line per implementation, warm heap on the left and cold on the right.
#
#   bench/plot.sh OUT.png FILE.json...
#
# Needs python3 and gnuplot (Debian: gnuplot-nox).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OUT.png FILE.json..." >&2; exit 2; }
png=$1
shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
python3 - "$data" "$@" <<'PY'
import collections, json, statistics, sys
runs = collections.defaultdict(list)
for b in (b for path in sys.argv[2:] for b in json.load(open(path))["benchmarks"]):
    parts = b["run_name"].split("/")
    if b.get("run_type") != "iteration" or parts[0] != "insert" or parts[2] != "short":
        continue
    runs[(parts[4], parts[1], int(parts[3]))].append(b["ns_per_insert"])
order = lambda i: (i != "inistore", i != "floor", i)
for heap in ("warm", "cold"):
    impls = sorted({k[1] for k in runs if k[0] == heap}, key=order)
    with open(f"{sys.argv[1]}/{heap}.dat", "w") as out:
        for impl in impls:
            out.write(f'"{impl}"\n')
            for size in sorted(k[2] for k in runs if k[0] == heap and k[1] == impl):
                out.write(f"{size} {statistics.median(runs[(heap, impl, size)])}\n")
            out.write("\n\n")
PY

gnuplot <<GP
set terminal pngcairo size 1200,500 noenhanced font ",10"
set output "$png"
set multiplot layout 1,2 title "iniPropertyInsert against the floor and the peers: short texts, ns per insertion (median)"
set logscale xy
set xlabel "properties in the section"
set ylabel "ns per insertion"
set xtics ("16" 16, "1,000" 1000, "100,000" 100000)
set xrange [10:160000]
set key top left
set grid
set title "warm heap"
plot for [i=0:*] "$data/warm.dat" index i using 1:2 with linespoints lw 2 title columnheader(1)
set title "cold heap (first fill in a fresh process)"
plot for [i=0:*] "$data/cold.dat" index i using 1:2 with linespoints lw 2 title columnheader(1)
unset multiplot
GP
echo "wrote $png"
