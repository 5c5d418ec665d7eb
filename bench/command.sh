#!/usr/bin/env bash
# The command against git config, as whole processes, side by side in one
# run: `inistore get` beside `git config -f FILE --get`, and `inistore set`
# beside `git config -f FILE NAME VALUE`, on a file of 10,000 lines (1,000
# sections of 9 properties) on tmpfs; each set starts from a fresh copy of the
# file (not timed), so that every run changes a value and replaces the file.
# Also the peak resident set of one get, on this file and on one 100 times
# longer.
#
#   bench/command.sh [INISTORE [RUNS]]
#
# INISTORE defaults to build/bench/cli/inistore (cmake --build --preset
# bench), RUNS to 200. With hyperfine installed it does the timing and prints
# its table; without, each command is timed in a loop of RUNS and the mean is
# printed (the CI smoke run uses this, with few runs).
set -euo pipefail
cd "$(dirname "$0")/.."

inistore=$(realpath "${1:-build/bench/cli/inistore}")
runs=${2:-200}
[ -x "$inistore" ] || { echo "no $inistore: build it first (cmake --build --preset bench)" >&2; exit 1; }
command -v git >/dev/null || { echo "git is needed, as the peer" >&2; exit 1; }
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/inistore-command-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# sections(N): N sections of 9 properties, 10 lines each.
sections() {
  awk -v n="$1" 'BEGIN {
    for (s = 0; s < n; s++) {
      printf "[s%d]\n", s
      for (k = 0; k < 9; k++) printf "\tk%d = value-%d-%d\n", k, s, k
    }
  }'
}
sections 1000 >"$dir/base.ini"
sections 100000 >"$dir/big.ini"
cp "$dir/base.ini" "$dir/get.ini"
echo "file: $(wc -l <"$dir/base.ini") lines, $(wc -c <"$dir/base.ini") bytes, in $dir"
echo "inistore: $inistore ($("$inistore" --version)); $(git --version)"

# The answers must agree before anything is timed: the last section's last
# property, and the file after each set, read back by the other tool.
[ "$("$inistore" get "$dir/get.ini" s999 k8)" = value-999-8 ]
[ "$(git config -f "$dir/get.ini" --get s999.k8)" = value-999-8 ]
cp "$dir/base.ini" "$dir/a.ini" && "$inistore" set "$dir/a.ini" s500 k4 new
cp "$dir/base.ini" "$dir/b.ini" && git config -f "$dir/b.ini" s500.k4 new
[ "$(git config -f "$dir/a.ini" --get s500.k4)" = new ]
[ "$("$inistore" get "$dir/b.ini" s500 k4)" = new ]
[ "$(diff "$dir/base.ini" "$dir/a.ini" | grep -c '^[<>]')" = 2 ]

get_inistore="$inistore get $dir/get.ini s999 k8"
get_git="git config -f $dir/get.ini --get s999.k8"
set_inistore="$inistore set $dir/set-inistore.ini s500 k4 new"
set_git="git config -f $dir/set-git.ini s500.k4 new"
fresh_inistore="cp $dir/base.ini $dir/set-inistore.ini"
fresh_git="cp $dir/base.ini $dir/set-git.ini"

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 20 --runs "$runs" --export-markdown "$dir/get.md" \
    -n 'inistore get' "$get_inistore" -n 'git config --get' "$get_git"
  hyperfine -N --warmup 20 --runs "$runs" --export-markdown "$dir/set.md" \
    --prepare "$fresh_inistore" -n 'inistore set' "$set_inistore" \
    --prepare "$fresh_git" -n 'git config (set)' "$set_git"
  cat "$dir/get.md" "$dir/set.md"
else
  # mean(LABEL PREPARE COMMAND): the mean wall time of RUNS runs, in ms.
  mean() {
    local label=$1 prepare=$2 total=0 i start end
    shift 2
    for ((i = 0; i < runs; i++)); do
      [ -z "$prepare" ] || $prepare
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      total=$((total + end - start))
    done
    awk -v t="$total" -v n="$runs" -v l="$label" 'BEGIN { printf "%-18s %8.3f ms mean of %d\n", l, t / n / 1e6, n }'
  }
  # shellcheck disable=SC2086 # the command lines are split into words
  {
    mean 'inistore get' '' $get_inistore
    mean 'git config --get' '' $get_git
    mean 'inistore set' "$fresh_inistore" $set_inistore
    mean 'git config (set)' "$fresh_git" $set_git
  }
fi

if [ -x /usr/bin/time ]; then
  for file in get big; do
    lines=$(wc -l <"$dir/$file.ini")
    last=$(((lines / 10) - 1))
    for tool in inistore git; do
      if [ $tool = inistore ]; then
        words=("$inistore" get "$dir/$file.ini" "s$last" k8)
      else
        words=(git config -f "$dir/$file.ini" --get "s$last.k8")
      fi
      /usr/bin/time -f "%M" -o "$dir/rss" "${words[@]}" >/dev/null
      echo "peak resident set of $tool get on $lines lines: $(cat "$dir/rss") KiB"
    done
  done
fi
