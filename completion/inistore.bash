# bash completion of the inistore command: its command words and options,
# FILE as a file name, and SECTION and NAME taken from FILE itself through
# `inistore get FILE` (the section names) and `inistore get FILE SECTION`
# (name=value lines). Needs nothing of the bash-completion package.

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

# Sets COMPREPLY to the lines of standard input that begin with PREFIX, ASCII
# case aside as the command matches names, each quoted for the command line.
_inistore_reply_lines() {
  local prefix=$1 line
  COMPREPLY=()
  while IFS= read -r line; do
    [[ -n $line && ${line,,} == "${prefix,,}"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
  done
}

_inistore() {
  local cur=${COMP_WORDS[COMP_CWORD]} cmd
  cmd=$(_inistore_dequote "${COMP_WORDS[0]}")
  local i=1 word command=
  COMPREPLY=()

  # Options before the command word: --wait takes the next word.
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    case $word in
      --wait | --dialect) ((i += 2)) ;;
      --help | -h | --version) return 0 ;;
      -*) ((i++)) ;;
      *)
        command=$word
        ((i++))
        break
        ;;
    esac
  done
  if ((i > COMP_CWORD)); then
    # The NAME of --dialect; the SECONDS of --wait.
    if [[ ${COMP_WORDS[COMP_CWORD - 1]} == --dialect ]]; then
      mapfile -t COMPREPLY < <(compgen -W 'auto plain git python systemd mysql php samba openssl desktop' -- "$cur")
    fi
    return 0
  fi
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--wait --dialect --help --version' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'get set del check format dialect' -- "$cur")
    fi
    return 0
  fi

  if [[ $command == get && $i -lt $COMP_CWORD && ${COMP_WORDS[i]} == --all ]]; then
    ((i++))
  elif [[ $command == get && $i -eq $COMP_CWORD && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--all' -- "$cur")
    return 0
  fi
  # The argument being completed: 0 is FILE, 1 SECTION, 2 NAME.
  local argument=$((COMP_CWORD - i)) last
  case $command in
    get | set | del) last=2 ;;
    check | format | dialect) last=0 ;;
    *) return 0 ;;
  esac
  ((argument > last)) && return 0

  if ((argument == 0)); then
    compopt -o filenames 2>/dev/null || true
    mapfile -t COMPREPLY < <(compgen -f -- "$(_inistore_dequote "$cur")")
    return 0
  fi
  local file section
  file=$(_inistore_dequote "${COMP_WORDS[i]}")
  [[ -f $file ]] || return 0
  if ((argument == 1)); then
    _inistore_reply_lines "$(_inistore_dequote "$cur")" < <("$cmd" get "$file" 2>/dev/null)
  else
    section=$(_inistore_dequote "${COMP_WORDS[i + 1]}")
    _inistore_reply_lines "$(_inistore_dequote "$cur")" < <("$cmd" get "$file" "$section" 2>/dev/null |
      while IFS= read -r word; do printf '%s\n' "${word%%=*}"; done)
  fi
  return 0
}
complete -F _inistore inistore
