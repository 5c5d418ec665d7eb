#!/usr/bin/env bash
# inistore merge3 against git merge-file, as whole processes, side by side in
# one run, on the same three files of 10,000 lines each (1,000 sections of a
# comment and 9 properties; SECTIONS sets another count) on tmpfs: BASE, OURS with an administrator's
# edits (every 7th value changed, every 50th section given a property of its
# own, comments reworded here and there) and THEIRS with a vendor's (every
# 5th value changed, some of them the administrator's too, every 11th
# property removed, 100 properties and 10 sections added, comments reworded
# next to the administrator's changes). Both print the merge on stdout
# (to /dev/null).
#
#   bench/merge3.sh [INISTORE [RUNS [SECTIONS]]]
#
# INISTORE defaults to build/bench/cli/inistore (cmake --build --preset
# bench), RUNS to 100, SECTIONS to 1000 (10000 and 100000 give files of about
# 110,000 and 1,100,000 lines). With hyperfine installed it does the timing and prints
# its table with the medians; without, each command is timed in a loop of
# RUNS and the mean is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

inistore=$(realpath "${1:-build/bench/cli/inistore}")
runs=${2:-100}
sections=${3:-1000}
[ -x "$inistore" ] || { echo "no $inistore: build it first (cmake --build --preset bench)" >&2; exit 1; }
command -v git >/dev/null || { echo "git is needed, as the peer" >&2; exit 1; }
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/inistore-merge3-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# version(WHO): the file as BASE has it, or as OURS or THEIRS edits it.
version() {
  awk -v who="$1" -v sections="$sections" 'BEGIN {
    for (s = 0; s < sections; s++) {
      comment = "# the section s" s
      if (who == "theirs" && s % 13 == 0) comment = comment ", reworded"
      if (who == "ours" && s % 17 == 0) comment = comment " (mine)"
      if (who == "theirs" && s % 100 == 5) printf "# new\n[n%d]\nx = 1\ny = 2\n\n", s
      printf "%s\n[s%d]\n", comment, s
      for (k = 0; k < 9; k++) {
        i = s * 9 + k
        value = "value-" s "-" k
        if (who == "ours" && i % 7 == 0) value = value "-ours"
        if (who == "theirs" && i % 5 == 0) value = value "-theirs"
        if (who == "theirs" && i % 11 == 0) continue
        printf "k%d = %s\n", k, value
        if (who == "theirs" && i % 90 == 3) printf "# added\nadded%d = %d\n", k, i
      }
      if (who == "ours" && s % 50 == 0) printf "mine = 1\n"
    }
  }'
}
version base >"$dir/base.ini"
version ours >"$dir/ours.ini"
version theirs >"$dir/theirs.ini"
for f in base ours theirs; do
  echo "$f.ini: $(wc -l <"$dir/$f.ini") lines, $(wc -c <"$dir/$f.ini") bytes"
done
set +e
"$inistore" merge3 "$dir/ours.ini" "$dir/base.ini" "$dir/theirs.ini" >"$dir/merged.ini" 2>"$dir/notes"
echo "inistore merge3: status $?, $(wc -l <"$dir/notes") conflicts and kept properties reported"
git merge-file -p "$dir/ours.ini" "$dir/base.ini" "$dir/theirs.ini" >/dev/null 2>&1
echo "git merge-file: $? conflicts"
set -e

merge3="$inistore merge3 $dir/ours.ini $dir/base.ini $dir/theirs.ini"
diff3="git merge-file -p $dir/ours.ini $dir/base.ini $dir/theirs.ini"
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 5 --runs "$runs" -i --export-json "$dir/times.json" \
    -n "inistore merge3" "$merge3" -n "git merge-file" "$diff3" >/dev/null
  python3 - "$dir/times.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:16s} median {r['median'] * 1000:7.2f} ms  mean {r['mean'] * 1000:7.2f} ms"
          f"  min {r['min'] * 1000:7.2f} ms  ({len(r['times'])} runs)")
PY
else
  for name in merge3 diff3; do
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do ${!name} >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo "$name: mean $(((end - start) / runs / 1000)) us over $runs runs"
  done
fi
