#!/usr/bin/env bash
# The README's three merges of package upgrades, on this machine's stock
# files as BASE: a copy edited as an administrator would (OURS) and a copy
# edited as a vendor would (THEIRS), merged by inistore merge3 and, for
# comparison, by git merge-file.
#
#   examples/upgrade_merges.sh [INISTORE]
set -uo pipefail
inistore=$(realpath "${1:-build/dev/cli/inistore}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 2

show() {
  echo "\$ $*"
  "$@"
  local status=$?
  [ "$status" -eq 0 ] || echo "(status $status)"
}

# git merge-file on the same three: the number of conflicts it finds.
diff3() {
  echo "$ git merge-file -p $* >/dev/null"
  git merge-file -p "$@" >/dev/null 2>&1
  echo "(status $?: conflicts)"
}

# systemd's journald.conf: the administrator sets two defaults; the vendor
# changes two commented-out defaults, one next to the administrator's line.
cp /etc/systemd/journald.conf journald.conf.dpkg-old
sed -e 's/^#Storage=auto$/Storage=persistent/' -e 's/^#SystemMaxUse=$/SystemMaxUse=500M/' \
  journald.conf.dpkg-old >journald.conf
sed -e 's/^#Compress=yes$/#Compress=zstd/' -e 's/^#SystemMaxFiles=100$/#SystemMaxFiles=200/' \
  journald.conf.dpkg-old >journald.conf.dpkg-dist
show "$inistore" merge3 --diff journald.conf journald.conf.dpkg-old journald.conf.dpkg-dist
diff3 journald.conf journald.conf.dpkg-old journald.conf.dpkg-dist

# PHP's php.ini: the administrator raises two limits and sets the time zone;
# the vendor changes two values, one of them the administrator's too,
# rewords the comments above memory_limit and adds a property.
cp /etc/php/8.2/cli/php.ini php.ini.base
sed -e 's/^memory_limit = -1$/memory_limit = 512M/' \
  -e 's/^upload_max_filesize = 2M$/upload_max_filesize = 64M/' \
  -e 's|^;date.timezone =$|date.timezone = Europe/Berlin|' php.ini.base >php.ini
sed -e 's/^max_execution_time = 30$/max_execution_time = 60/' \
  -e 's/^upload_max_filesize = 2M$/upload_max_filesize = 8M/' \
  -e 's/^; Maximum amount of memory a script may consume$/; The most memory a script may consume/' \
  -e 's|^; https://php.net/memory-limit$|; https://www.php.net/memory-limit|' \
  -e 's/^zend.exception_string_param_max_len = 0$/&\n\n; The stack size of a fiber or the main thread (0: the system'"'"'s)\nzend.max_allowed_stack_size = 0/' \
  php.ini.base >php.ini.rpmnew
show "$inistore" merge3 --diff php.ini php.ini.base php.ini.rpmnew
diff3 php.ini php.ini.base php.ini.rpmnew

# MariaDB's mariadb.cnf: the administrator sets the port below its
# commented-out default; the vendor moves the socket, rewords the comment
# above it and adds a section.
cp /etc/mysql/mariadb.cnf mariadb.cnf.dpkg-old
sed -e 's/^# port = 3306$/port = 3307/' mariadb.cnf.dpkg-old >mariadb.cnf
sed -e 's|^socket = /run/mysqld/mysqld.sock$|socket = /run/mariadb/mariadb.sock|' \
  -e 's|^# Port or socket location where to connect$|# Port or socket location to connect to|' \
  -e 's|^!includedir /etc/mysql/mariadb.conf.d/$|&\n\n[client]\n# The character set of the client\ndefault-character-set = utf8mb4|' \
  mariadb.cnf.dpkg-old >mariadb.cnf.dpkg-dist
show "$inistore" merge3 --dry-run mariadb.cnf mariadb.cnf.dpkg-old mariadb.cnf.dpkg-dist
diff3 mariadb.cnf mariadb.cnf.dpkg-old mariadb.cnf.dpkg-dist
cp -p mariadb.cnf mariadb.cnf.mine
show "$inistore" merge3 --in-place mariadb.cnf mariadb.cnf.dpkg-old mariadb.cnf.dpkg-dist
show diff -u --label mariadb.cnf.mine --label mariadb.cnf mariadb.cnf.mine mariadb.cnf

