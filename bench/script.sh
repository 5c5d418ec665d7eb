#!/usr/bin/env bash
# The command as scripts use it, as whole processes, side by side in one run:
# a set of five names in one call against five calls of one name each, on a
# file of 10,000 lines (1,000 sections of 9 properties, not indented, which
# Python's configparser under crudini would read as continuations) on tmpfs; and a merge
# of a snippet of 100 properties into that file against crudini --merge of
# the same snippet. Each run starts from a fresh copy of the file (not
# timed), so that every run changes values and replaces the file.
#
#   bench/script.sh [INISTORE [RUNS]]
#
# INISTORE defaults to build/bench/cli/inistore (cmake --build --preset
# bench), RUNS to 100. Needs hyperfine; crudini is timed when installed
# (apt-get install crudini).
set -euo pipefail
cd "$(dirname "$0")/.."

inistore=$(realpath "${1:-build/bench/cli/inistore}")
runs=${2:-100}
[ -x "$inistore" ] || { echo "no $inistore: build it first (cmake --build --preset bench)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/inistore-script-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# sections(N): N sections of 9 properties, 10 lines each.
awk 'BEGIN {
  for (s = 0; s < 1000; s++) {
    printf "[s%d]\n", s
    for (k = 0; k < 9; k++) printf "k%d = value-%d-%d\n", k, s, k
  }
}' >"$dir/base.ini"
# The snippet: 100 properties, 90 of them in 10 sections spread over the
# file (k0 to k8 of every 100th section) and 10 new ones in a new section.
awk 'BEGIN {
  for (s = 0; s < 1000; s += 100) {
    printf "[s%d]\n", s
    for (k = 0; k < 9; k++) printf "k%d = merged-%d-%d\n", k, s, k
  }
  printf "[new]\n"
  for (k = 0; k < 10; k++) printf "n%d = %d\n", k, k
}' >"$dir/snippet.ini"
echo "file: $(wc -l <"$dir/base.ini") lines, $(wc -c <"$dir/base.ini") bytes;" \
  "snippet: $(grep -c = "$dir/snippet.ini") properties; in $dir"

five_names=(s500 k0 a k2 b k4 c k6 d k8 e)
one_call="$inistore set $dir/f.ini ${five_names[*]}"
five_calls=""
for k in 0 2 4 6 8; do
  five_calls+="$inistore set $dir/f.ini s500 k$k v$k; "
done
hyperfine --runs "$runs" --warmup 5 --prepare "cp $dir/base.ini $dir/f.ini" \
  --command-name "inistore set: five names in one call" "$one_call" \
  --command-name "inistore set: five calls of one name" "$five_calls"

merges=(--command-name "inistore merge (100 properties)" "$inistore merge $dir/f.ini $dir/snippet.ini")
if command -v crudini >/dev/null; then
  merges+=(--command-name "crudini --merge (100 properties)" "crudini --merge $dir/f.ini < $dir/snippet.ini")
fi
hyperfine --runs "$runs" --warmup 5 --prepare "cp $dir/base.ini $dir/f.ini" "${merges[@]}"

# The two merges give the same values (crudini respaces what it writes, so
# the values are compared, not the bytes).
cp "$dir/base.ini" "$dir/f.ini"
"$inistore" merge "$dir/f.ini" "$dir/snippet.ini"
"$inistore" get --format=json "$dir/f.ini" >"$dir/inistore.json"
if command -v crudini >/dev/null; then
  cp "$dir/base.ini" "$dir/c.ini"
  crudini --merge "$dir/c.ini" <"$dir/snippet.ini" >/dev/null 2>&1 || { echo "crudini --merge failed" >&2; exit 1; }
  "$inistore" get --format=json "$dir/c.ini" >"$dir/crudini.json"
  if ! cmp -s "$dir/inistore.json" "$dir/crudini.json"; then
    echo "the two merges differ" >&2
    exit 1
  fi
  echo "the two merges give the same values"
fi
