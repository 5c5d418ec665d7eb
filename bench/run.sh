#!/usr/bin/env bash
# The run behind docs/performance.md: every case of inistore_bench, the
# ours/floor ratios over several processes, the callgrind counts, the tables
# and the plot.
#
#   bench/run.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR defaults to build/bench (cmake --preset bench && cmake --build
# --preset bench), OUT_DIR to BUILD_DIR/results. Set INISTORE_BENCH_CPU to a
# core number to pin every run to that core with taskset. INISTORE_BENCH_PARTS
# picks the parts: "insert" (iniPropertyInsert, about seven minutes, most of it
# iniparser at 100,000 properties), "io" (reading, formatting, writing and
# look-up, about three minutes), "lookup" (iniIndexFind, iniFileLookup and the
# C++ get beside the peers up to 100,000 properties, reading then looking up
# every name, iniIndexCreate against iniFileParse, colliding names; about three
# minutes); all three by default.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
out=${2:-$build/results}
processes=${INISTORE_BENCH_PROCESSES:-9}
bin="$build/bench/inistore_bench"
[ -x "$bin" ] || { echo "no $bin: build it first (cmake --build --preset bench)" >&2; exit 1; }
parts=${INISTORE_BENCH_PARTS:-insert io lookup}
mkdir -p "$out"

run() {
  if [ -n "${INISTORE_BENCH_CPU:-}" ]; then
    taskset -c "$INISTORE_BENCH_CPU" "$bin" "$@"
  else
    "$bin" "$@"
  fi
}

if [[ " $parts " == *" insert "* ]]; then
  # inistore and the floor, every case, their repetitions interleaved at random
  # so that a slow spell of the machine falls on both.
  run --benchmark_filter='^(clock_bracket|insert/(inistore|floor)/)' --benchmark_min_time=0.1 \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/ours.json" --benchmark_out_format=json >"$out/ours.txt"

  # The peers, in a process of their own, so that their heap is not ours.
  run --benchmark_filter='^insert/(gkeyfile|simpleini|iniparser|ptree)/' --benchmark_min_time=0.1 \
    --benchmark_repetitions=3 --benchmark_out="$out/peers.json" --benchmark_out_format=json \
    >"$out/peers.txt"

  # The ratio on a warm heap in several processes: the layout of each process's
  # heap and stack moves the times by more than the ratio moves.
  for i in $(seq "$processes"); do
    run --benchmark_filter='^insert/(inistore|floor)/(short|padded)/.*/warm' \
      --benchmark_min_time=0.1 --benchmark_repetitions=3 \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/pair-$i.json" --benchmark_out_format=json >/dev/null
  done

  {
    python3 bench/report.py "$out/ours.json" "$out/peers.json"
    echo
    echo "ours/floor on a warm heap, one figure per process ($processes processes):"
    echo
    python3 bench/report.py --pairs "$out"/pair-*.json
    echo
    echo "Instructions per insertion (callgrind), 1,000 and 10,000 insertions:"
    echo
    bench/callgrind.sh "$build" 1000 short padded long over
    bench/callgrind.sh "$build" 10000 short padded long over
  } | tee "$out/tables.md"
  if command -v gnuplot >/dev/null; then
    bench/plot.sh "$out/insert.png" "$out/ours.json" "$out/peers.json"
fi
fi

if [[ " $parts " == *" io "* ]]; then
  # inistore and its floors, reading and formatting every corpus, the file
  # writes, the streamed and gathered texts and the look-ups, their repetitions
  # interleaved at random.
  run --benchmark_filter='^(parse|format)/(inistore|inistore-read|floor)/|^(write|stream)/|^find/inistore/' \
    --benchmark_min_time=0.1 --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/io-ours.json" --benchmark_out_format=json >"$out/io-ours.txt"

  # The peers in a process of their own. iniparser loads 100,000 keys in
  # seconds (n * n / 2 hash comparisons): that parse is timed once.
  run --benchmark_filter='^(parse|format|find)/(gkeyfile|simpleini|iniparser|ptree|inih)/' \
    --benchmark_min_time=0.1 --benchmark_repetitions=3 \
    --benchmark_out="$out/io-peers.json" --benchmark_out_format=json >"$out/io-peers.txt"

  # ours/floor of the reader and the formatter in several processes.
  for i in $(seq "$processes"); do
    run --benchmark_filter='^(parse|format)/(inistore|floor)/' --benchmark_min_time=0.05 \
      --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/io-pair-$i.json" --benchmark_out_format=json >/dev/null
  done

  {
    python3 bench/report.py --io "$out/io-ours.json" "$out/io-peers.json"
    echo
    echo "iniFileParse and iniFileFormat over their floors, one figure per process" \
      "($processes processes):"
    echo
    python3 bench/report.py --pairs "$out"/io-pair-*.json
  } | tee "$out/io-tables.md"
fi

if [[ " $parts " == *" lookup "* ]]; then
  # Ours and the peers in one process, so that the look-ups are side by side.
  run --benchmark_filter='^find/(inistore-index|inistore-lookup|inistore-cxx|gkeyfile|simpleini|iniparser|ptree)/|^readlookup/|^indexcreate/|^parse/inistore/|^collide/' \
    --benchmark_min_time=0.1 --benchmark_repetitions=3 \
    --benchmark_out="$out/lookup.json" --benchmark_out_format=json >"$out/lookup.txt"
  python3 bench/lookup_report.py "$out/lookup.json" | tee "$out/lookup-tables.md"
fi
