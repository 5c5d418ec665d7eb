#!/usr/bin/env bash
# Instructions of the benchmark's dialect/get and dialect/scan readings under
# each profile and under plain on the same text, counted by callgrind (the
# same figures on every run of the same build, however busy the machine).
#
#   bench/dialect_callgrind.sh [BUILD_DIR [PROFILE...]]
#
# BUILD_DIR defaults to build/bench (cmake --preset bench && cmake --build
# --preset bench); PROFILE to all eight.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
shift $(($# < 1 ? $# : 1))
profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(git python systemd mysql php samba openssl desktop)
driver="$build/bench/inistore_bench_dialect"
[ -x "$driver" ] || { echo "no $driver: build it first (cmake --build --preset bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

collected() {
  valgrind --tool=callgrind --toggle-collect=countedReading --callgrind-out-file="$out/cg" \
    "$driver" "$@" >/dev/null 2>"$out/log"
  sed -n 's/^summary: *//p' "$out/cg"
}

printf '%-8s %-5s %12s %12s %7s\n' profile kind profile plain ratio
for profile in "${profiles[@]}"; do
  for kind in get scan; do
    ours=$(collected "$profile" "$kind")
    plain=$(collected "$profile" "$kind" plain)
    awk -v p="$profile" -v k="$kind" -v o="$ours" -v b="$plain" \
      'BEGIN { printf "%-8s %-5s %12d %12d %7.3f\n", p, k, o, b, o / b }'
  done
done
