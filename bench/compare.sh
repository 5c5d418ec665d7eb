#!/usr/bin/env bash
# Two builds of inistore_bench side by side in one run: each round runs the
# one binary, then the other, pinned to the same core, and the medians of all
# rounds' repetitions are printed for each case and binary.
#
#   bench/compare.sh BEFORE AFTER [CORE] [ROUNDS] [FILTER]
#
# e.g. bench/compare.sh build/base/bench/inistore_bench build/bench/bench/inistore_bench 7 5 \
#        '^(parse/(inistore|inistore-read|floor)/|scan/)'
set -euo pipefail
before=$1
after=$2
core=${3:-2}
rounds=${4:-5}
filter=${5:-'^(parse/(inistore|inistore-read|floor)/|scan/)'}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in $(seq "$rounds"); do
  for side in before after; do
    binary=$before
    [ "$side" = after ] && binary=$after
    taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_repetitions=5 \
      --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
      --benchmark_format=json >"$out/$side-$round.json" 2>/dev/null
  done
done
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys, collections
out, rounds = sys.argv[1], int(sys.argv[2])
times = collections.defaultdict(list)
for side in ("before", "after"):
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{out}/{side}-{r}.json"))["benchmarks"]:
            if b.get("run_type") == "iteration":
                times[(b["run_name"], side)].append(b["real_time"])
names = sorted({n for n, _ in times}, key=lambda n: (n.split("/")[2:], n))
print(f"{'case':60} {'before':>12} {'after':>12}  (median real time over {rounds}x5 repetitions, unit as the benchmark's)")
for n in names:
    b = statistics.median(times[(n, "before")]) if times[(n, "before")] else float("nan")
    a = statistics.median(times[(n, "after")]) if times[(n, "after")] else float("nan")
    print(f"{n:60} {b:12.2f} {a:12.2f}")
PY
