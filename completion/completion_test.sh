#!/usr/bin/env bash
# Drives the completion as bash does: sets COMP_WORDS and COMP_CWORD for a
# command line, calls the completion function and compares COMPREPLY, sorted,
# with what the line must offer.
#
#   completion_test.sh COMPLETION INISTORE SCRATCH-DIR GROUP
#
# GROUP picks the cases: words (command words, options, file names), names
# (NAME from `inistore get FILE SECTION`) or sections (SECTION from
# `inistore get FILE`).
set -euo pipefail
completion=$1
inistore=$2
dir=$3
group=$4

rm -rf "$dir"
mkdir -p "$dir/sub dir"
cd "$dir"
printf '%s\n' '; a small file' 'top = 1' '[server]' 'host = example.org' 'port = 8080' \
  '[web server]' 'root = /srv' '[Server]' 'Port = 8081' 'timeout = 30' '# the end' \
  '[multi]' 'cont = a' '  b = c' >app.ini
: >apple.txt
: >"sub dir/inner.ini"

# shellcheck source=completion/inistore.bash
source "$completion"
[ "$(complete -p inistore)" = "complete -F _inistore inistore" ] || {
  echo "the completion is not registered for inistore" >&2
  exit 1
}

# Splits a command line into words as bash does for COMP_WORDS: at blanks
# outside quotes and not escaped, each word kept as typed. A line ending in a
# blank gets an empty last word.
split_words() {
  local line=$1 word='' quote='' c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=''
    elif [[ $c == \\ ]]; then
      word+=${line:i:2}
      ((i++))
    elif [[ $c == "'" || $c == '"' ]]; then
      word+=$c
      quote=$c
    elif [[ $c == ' ' ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=''
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
}

failures=0
# expect 'WORD...' 'REPLY...': the last word is the one being completed; the
# replies are one a line, in any order.
expect() {
  local line=$1 want=$2 got
  split_words "$line"
  COMP_WORDS[0]=$inistore
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  # bash runs a completion function without errexit.
  set +e
  _inistore inistore "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  set -e
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
  want=$(printf '%s\n' "$want" | sed '/^$/d' | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "${want//$'\n'/ }" "${got//$'\n'/ }"
    failures=$((failures + 1))
  else
    printf 'ok: "%s" -> %s\n' "$line" "${got//$'\n'/ }"
  fi
}

case $group in
  words)
    expect 'inistore ' $'get\nset\ndel\nrename\nmerge\ncheck\nformat\nmerge3\ndialect'
    expect 'inistore g' 'get'
    expect 'inistore --d' $'--diff\n--dry-run\n--dialect'
    expect 'inistore --e' $'--existing\n--existing=file\n--existing=section\n--existing=name'
    expect 'inistore --w' '--wait'
    expect 'inistore --dialect ' $'auto\nplain\ngit\npython\nsystemd\nmysql\nphp\nsamba\nopenssl\ndesktop'
    expect 'inistore --dialect g' 'git'
    expect 'inistore --dialect git s' 'set'
    expect 'inistore get --dialect=python ap' $'app.ini\napple.txt'
    expect 'inistore --wait 1 --dialect python get ap' $'app.ini\napple.txt'
    expect 'inistore dialect app.' 'app.ini'
    expect 'inistore dialect app.ini ' ''
    expect 'inistore --wait ' ''
    expect 'inistore --wait 5 ' $'get\nset\ndel\nrename\nmerge\ncheck\nformat\nmerge3\ndialect'
    expect 'inistore --wait 5 s' 'set'
    expect 'inistore --help ' ''
    expect 'inistore frobnicate ' ''
    expect 'inistore get --a' '--all'
    expect 'inistore get --format ' ''
    expect 'inistore merge app.ini ap' $'app.ini\napple.txt'
    expect 'inistore get ap' $'app.ini\napple.txt'
    expect 'inistore get --all ap' $'app.ini\napple.txt'
    expect 'inistore check app.' 'app.ini'
    expect 'inistore format sub' 'sub dir'
    expect 'inistore merge3 app.ini - ap' $'app.ini\napple.txt'
    expect 'inistore set sub\ dir/in' 'sub dir/inner.ini'
    expect 'inistore check app.ini ' ''
    expect 'inistore set app.ini server port ' ''
    expect 'inistore get missing.ini ' ''
    ;;
  names)
    expect 'inistore get app.ini web\ server ' 'root'
    expect 'inistore get app.ini SERVER p' 'port'
    expect 'inistore get app.ini web\ server R' 'root'
    expect 'inistore del app.ini web\ server ' 'root'
    expect "inistore get --all app.ini 'web server' r" 'root'
    expect 'inistore get app.ini nosuch ' ''
    # A continuation line holding '=' is part of a value, never a name.
    expect 'inistore get app.ini multi ' 'cont'
    # set's NAME VALUE pairs: a NAME after each VALUE.
    expect 'inistore set app.ini web\ server root /x r' 'root'
    expect 'inistore del app.ini web\ server root r' 'root'
    expect 'inistore --diff get -z app.ini web\ server ' 'root'
    expect 'inistore --dialect plain get app.ini web\ server ' 'root'
    ;;
  sections)
    expect 'inistore get app.ini ' $'server\nweb\\ server\nmulti'
    expect 'inistore set app.ini w' 'web\ server'
    expect 'inistore set app.ini WEB' 'web\ server'
    expect 'inistore --wait 0 del app.ini s' 'server'
    expect 'inistore get --all app.ini ' $'server\nweb\\ server\nmulti'
    expect 'inistore get app.ini x' ''
    # [server] and [Server] are one section: the names of both, each once.
    expect 'inistore get app.ini server ' $'host\nport\ntimeout'
    expect 'inistore --wait 3 set app.ini server t' 'timeout'
    ;;
  *)
    echo "unknown group $group" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
