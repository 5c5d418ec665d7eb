# bash completion of the inistore command: its command words and options,
# FILE as a file name, and SECTION and NAME taken from FILE itself through
# `inistore get -z FILE` (the section names) and `inistore get -z FILE
# SECTION` (name=value items, each ended by NUL, so that a value's
# continuation lines are never taken for names). Needs nothing of the
# bash-completion package.

# Prints WORD as the shell would take it: quotes and backslashes removed,
# nothing expanded.
_inistore_dequote() {
  local word=$1 out='' quote='' c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote='' || out+=$c
    elif [[ $c == \\ ]]; then
      ((i++))
      out+=${word:i:1}
    elif [[ $quote == '"' ]]; then
      [[ $c == '"' ]] && quote='' || out+=$c
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    else
      out+=$c
    fi
  done
  # shellcheck disable=SC2088 # a leading ~/ typed as such
  [[ $out == '~/'* ]] && out=$HOME/${out#'~/'}
  printf '%s' "$out"
}

# Sets COMPREPLY to the items of standard input, each ended by NUL (as
# `inistore get -z` prints them), cut at the first '=' when CUT is 1, that
# begin with PREFIX, ASCII case aside as the command matches names, each
# quoted for the command line. A value with line feeds cannot be misread as
# names: they are inside an item.
_inistore_reply_items() {
  local prefix=$1 cut=$2 item
  COMPREPLY=()
  while IFS= read -r -d '' item; do
    ((cut)) && item=${item%%=*}
    [[ -n $item && ${item,,} == "${prefix,,}"* ]] && COMPREPLY+=("$(printf '%q' "$item")")
  done
}

_inistore() {
  local cur=${COMP_WORDS[COMP_CWORD]} cmd
  cmd=$(_inistore_dequote "${COMP_WORDS[0]}")
  local i word options=1 dialect=
  local -a words=() # the words that are no options: the command word first
  COMPREPLY=()

  # Options stand anywhere before "--"; --wait, --format and --dialect may
  # take the next word.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options)) && [[ $word == -?* ]]; then
      case $word in
        --) options=0 ;;
        --dialect)
          ((i++))
          if ((i == COMP_CWORD)); then # the dialect's NAME
            mapfile -t COMPREPLY < <(compgen -W 'auto plain git python systemd mysql php samba
              openssl desktop' -- "$cur")
            return 0
          fi
          dialect=${COMP_WORDS[i]}
          ;;
        --dialect=*) dialect=${word#--dialect=} ;;
        --wait | --format)
          ((i++))
          ((i == COMP_CWORD)) && return 0 # the option's value
          ;;
        --help | -h | --version) return 0 ;;
      esac
    else
      words+=("$word")
    fi
  done
  if ((options)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--wait --dialect --help --version --all --format=lines
      --format=sh --format=json -z --diff --dry-run -n --existing --existing=file
      --existing=section --existing=name --list --list= --in-place' -- "$cur")
    return 0
  fi
  if ((${#words[@]} == 0)); then
    mapfile -t COMPREPLY < <(compgen -W 'get set del rename merge check format merge3
      dialect' -- "$cur")
    return 0
  fi

  # The argument being completed: 0 is FILE, 1 SECTION, 2 NAME.
  local argument=$((${#words[@]} - 1)) last
  case ${words[0]} in
    get | rename) last=2 ;;
    set) last=$((argument >= 2 && argument % 2 == 0 ? argument : 2)) ;;
    del) last=$argument ;;
    merge) last=1 ;;
    merge3) last=2 ;;
    check | format | dialect) last=0 ;;
    *) return 0 ;;
  esac
  ((argument > last)) && return 0

  if ((argument == 0)) || [[ ${words[0]} == merge || ${words[0]} == merge3 ]]; then
    compopt -o filenames 2>/dev/null || true
    mapfile -t COMPREPLY < <(compgen -f -- "$(_inistore_dequote "$cur")")
    return 0
  fi
  local file section
  file=$(_inistore_dequote "${words[1]}")
  [[ -f $file ]] || return 0
  if ((argument == 1)); then
    _inistore_reply_items "$(_inistore_dequote "$cur")" 0 < <("$cmd" ${dialect:+--dialect "$dialect"} get -z -- "$file" 2>/dev/null)
  else
    section=$(_inistore_dequote "${words[2]}")
    _inistore_reply_items "$(_inistore_dequote "$cur")" 1 \
      < <("$cmd" ${dialect:+--dialect "$dialect"} get -z -- "$file" "$section" \
      2>/dev/null)
  fi
  return 0
}
complete -F _inistore inistore
