#!/usr/bin/env bash
# Edits, in the README's session style, copies of this machine's own files of
# the profiles mysql, php, samba, openssl and desktop with the inistore
# command, the profile picked by `auto` from the file's name and folder.
# After each edit: the owner's reader reads the edited name as asked (or no
# longer, after del), everything else the owner reads is as before, and the
# text differs from the one before the edit in the edited lines only.
#
#   real_files.sh INISTORE OWNER_PY OPENSSL_ORACLE GLIB_ORACLE [WORK_DIR]
#
# Prints each edit's diff. Exits 77 (skipped) when none of the files or
# owners are on this machine, 1 when an edit fails a check.
set -uo pipefail
inistore=$1 owner_py=$2 openssl_oracle=$3 glib_oracle=$4
work=${5:-$(mktemp -d /tmp/inistore-real-XXXXXX)}
mkdir -p "$work"
failures=0
done_any=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The owner's whole reading of a file, one value a line, sorted, for the
# comparison before and after an edit.
reading() {
  local profile=$1 file=$2
  shift 2
  case $profile in
  mysql) my_print_defaults --defaults-file="$file" "$@" | sort ;;
  php) php -r 'var_export(parse_ini_file($argv[1], true, INI_SCANNER_RAW));' "$file" ;;
  samba) testparm -s "$file" 2>/dev/null ;;
  openssl) "$openssl_oracle" "$file" | tr '\0\n' '\n\\' | paste -d'|' - - - | sort ;;
  desktop) "$glib_oracle" "$file" | tr '\0\n' '\n\\' | paste -d'|' - - - | sort ;;
  esac
}

# The owner's value of one name (status 1 when it has none).
value() {
  local profile=$1 file=$2 section=$3 name=$4
  {
    case $profile in
    mysql | php | samba) python3 "$owner_py" "$profile" "$file" "$section" "$name" ;;
    openssl) "$openssl_oracle" "$file" "$section" "$name" ;;
    desktop) "$glib_oracle" "$file" "$section" "$name" ;;
    esac
  } | {
    IFS= read -r -d '' _ || return 1
    IFS= read -r -d '' _
    IFS= read -r -d '' v
    printf '%s' "$v"
  }
}

# edit PROFILE FILE GROUPS SECTION NAME CHANGED [VALUE]: set, or del without VALUE;
# GROUPS are the groups my_print_defaults is asked for (mysql only). The
# owner's reading may change only on lines that hold CHANGED (a pattern).
edit() {
  local profile=$1 file=$2 groups=$3 section=$4 name=$5 changed=$6
  shift 6
  local before after got
  before=$(reading "$profile" "$file" $groups)
  cp "$file" "$file.before"
  if [ $# -gt 0 ]; then
    echo "\$ inistore set $file '$section' '$name' '$1'"
    "$inistore" set "$file" "$section" "$name" "$1" || { fail "set $name"; return; }
  else
    echo "\$ inistore del $file '$section' '$name'"
    "$inistore" del "$file" "$section" "$name" || { fail "del $name"; return; }
  fi
  diff -u "$file.before" "$file" | tail -n +3
  if [ $# -gt 0 ]; then
    got=$(value "$profile" "$file" "$section" "$name") || fail "$profile reads no $name"
    [ "$got" = "$1" ] || fail "$profile reads $name as '$got', not '$1'"
    got=$("$inistore" get "$file" "$section" "$name")
    [ "$got" = "$1" ] || fail "inistore get gives '$got' for $name"
  elif [ "$profile" = samba ]; then
    # Every parameter Samba knows has a value: without the line, its default.
    printf '[%s]\n' "$section" >"$work/default.conf"
    [ "$(value samba "$file" "$section" "$name")" = "$(value samba "$work/default.conf" "$section" "$name")" ] ||
      fail "samba reads $name as other than its default"
  elif value "$profile" "$file" "$section" "$name" >/dev/null; then
    fail "$profile still reads $name"
  fi
  after=$(reading "$profile" "$file" $groups)
  local others
  others=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^[<>]' |
    grep -v -i -E -e "$changed")
  [ -z "$others" ] || fail "$profile reads other values differently after editing $name: $others"
  # No line but the edited one changes: at most one line goes, at most one
  # comes (a continued value may take its continuation lines with it).
  local added
  added=$(diff "$file.before" "$file" | grep -c '^>')
  [ "$added" -le 1 ] || fail "$added lines added for $name"
  rm -f "$file.before"
  echo
}

# copy FROM TO: a copy of FROM at $work/TO, in folders that `auto` reads.
copy() {
  [ -r "$1" ] || return 1
  mkdir -p "$(dirname "$work/$2")"
  cp "$1" "$work/$2"
  echo "== $2 (a copy of $1; inistore dialect: $("$inistore" dialect "$work/$2"))"
}

if command -v my_print_defaults >/dev/null && [ -r /etc/mysql/conf.d/mysqldump.cnf ]; then
  done_any=1
  copy /etc/mysql/my.cnf mysql/my.cnf
  to=$work/mysql/my.cnf
  edit mysql "$to" client-server client-server socket 'socket' /tmp/mysqld.sock
  copy /etc/mysql/conf.d/mysqldump.cnf mysql/conf.d/mysqldump.cnf
  to=$work/mysql/conf.d/mysqldump.cnf
  edit mysql "$to" mysqldump mysqldump max_allowed_packet 'max.allowed.packet' 64M
  edit mysql "$to" mysqldump mysqldump quote_names 'quote.names'
  edit mysql "$to" mysqldump mysqldump password 'password' 'p#ss word'
fi

if command -v php >/dev/null && [ -r /etc/php/8.2/cli/php.ini ]; then
  done_any=1
  copy /etc/php/8.2/cli/php.ini php/8.2/cli/php.ini
  to=$work/php/8.2/cli/php.ini
  edit php "$to" "" PHP memory_limit "'memory_limit'" 256M
  edit php "$to" "" PHP error_reporting "'error_reporting'" 'E_ALL & ~E_NOTICE'
  edit php "$to" "" PHP include_path "'include_path'" '.;/usr/share/php'
  edit php "$to" "" Date date.timezone "'date.timezone'" 'Europe/Berlin'
fi

if command -v testparm >/dev/null && [ -r /etc/samba/smb.conf ]; then
  done_any=1
  copy /etc/samba/smb.conf samba/smb.conf
  to=$work/samba/smb.conf
  edit samba "$to" "" global workgroup 'workgroup' CORP
  edit samba "$to" "" global 'server string' 'server string' 'Files of %h'
  edit samba "$to" "" global 'max log size' 'max log size'
  edit samba "$to" "" homes comment 'comment' 'Home ; directories'
fi

if [ -x "$openssl_oracle" ] && [ -r /etc/ssl/openssl.cnf ]; then
  done_any=1
  copy /etc/ssl/openssl.cnf ssl/openssl.cnf
  to=$work/ssl/openssl.cnf
  edit openssl "$to" "" CA_default default_days 'default_days' 730
  edit openssl "$to" "" CA_default default_md 'default_md' sha256
  edit openssl "$to" "" req default_bits 'default_bits' 4096
  edit openssl "$to" "" req x509_extensions 'x509_extensions' 'v3_ca # for roots'
fi

desktop=$(ls /usr/share/applications/*.desktop 2>/dev/null | head -n 1)
if [ -x "$glib_oracle" ] && [ -n "$desktop" ]; then
  done_any=1
  copy "$desktop" applications/"$(basename "$desktop")"
  to=$work/applications/$(basename "$desktop")
  edit desktop "$to" "" 'Desktop Entry' Terminal 'Terminal' false
  edit desktop "$to" "" 'Desktop Entry' 'Name[de]' 'Name\[de\]' 'Python – Übersetzer'
  edit desktop "$to" "" 'Desktop Entry' Comment 'Comment' $' two lines\nand a tab\t'
  edit desktop "$to" "" 'Desktop Entry' Exec 'Exec' '/usr/bin/env python3 %F'
fi

[ "$done_any" = 1 ] || {
  echo "none of the files or their owners are on this machine: skipped"
  exit 77
}
[ "$failures" = 0 ] || {
  echo "$failures checks failed"
  exit 1
}
echo "every edit read back by its owner; no other line changed"
