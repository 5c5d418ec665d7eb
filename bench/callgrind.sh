#!/usr/bin/env bash
# Instructions per insertion, counted by callgrind, for iniPropertyInsert and
# for the floor, on a warm heap.
#
#   bench/callgrind.sh [BUILD_DIR [COUNT [KIND...]]]
#
# BUILD_DIR defaults to build/bench (cmake --preset bench && cmake --build
# --preset bench), COUNT to 10000 insertions, KIND to short (also padded, long,
# over). Callgrind collects only inside countedFill(), the driver's loop over
# the insertions; the same loop around an insert that does nothing ("none") is
# subtracted, so the figure is the insert call alone.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
count=${2:-10000}
shift $(($# < 2 ? $# : 2))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(short)
driver="$build/bench/inistore_bench_count"
[ -x "$driver" ] || { echo "no $driver: build it first (cmake --build --preset bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions collected in countedFill() for one run of the driver.
collected() {
  valgrind --tool=callgrind --toggle-collect=countedFill --callgrind-out-file="$out/cg" \
    "$driver" "$1" "$2" "$count" >/dev/null 2>"$out/log"
  sed -n 's/^summary: *//p' "$out/cg"
}

printf '%-8s %12s %12s %8s\n' kind inistore floor ratio
for kind in "${kinds[@]}"; do
  none=$(collected none "$kind")
  ours=$(collected inistore "$kind")
  floor=$(collected floor "$kind")
  awk -v k="$kind" -v n="$count" -v z="$none" -v o="$ours" -v f="$floor" 'BEGIN {
    a = (o - z) / n; b = (f - z) / n
    printf "%-8s %12.1f %12.1f %8.3f\n", k, a, b, a / b }'
done
