/* --dialect and the dialect command: the profile a file is read and edited
 * in, named on the command line or picked by the file's name and folder
 * (iniDialectGuess()). */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "cli.h"

const char dialectUsage[] =
    "\n"
    "--dialect NAME, an option as the others: the dialect FILE is read and\n"
    "edited in by every command but format, as the program\n"
    "that owns it reads it: plain, git, python, systemd, mysql, php,\n"
    "samba, openssl or desktop, or auto (the default), which picks it by\n"
    "FILE's name and folder (.gitconfig, .git/config, *.gitconfig,\n"
    ".gitmodules: git; setup.cfg, tox.ini, .flake8, .coveragerc,\n"
    "pytest.ini, mypy.ini, pylintrc, .isort.cfg: python; *.service,\n"
    "*.socket, *.timer, *.mount, *.path, *.target, *.slice, *.network,\n"
    "*.netdev, *.link, ... and *.conf under a folder systemd: systemd;\n"
    "my.cnf, .my.cnf, *.cnf under mysql or mariadb: mysql; php.ini, *.ini\n"
    "under php: php; smb.conf: samba; openssl.cnf, *.cnf under ssl:\n"
    "openssl; *.desktop, *.directory, index.theme, *.service under\n"
    "dbus-1: desktop), else plain. Under a dialect get prints values as\n"
    "its owner reads them (inline comments left out, quotes and escapes\n"
    "resolved, continued lines joined), set keeps a line's inline comment\n"
    "and writes VALUE quoted or escaped as the owner's writer would, or\n"
    "refuses it when the dialect has no way to write it, and SECTION is\n"
    "read as the owner reads a header's name: white space at its ends is\n"
    "kept where the owner keeps it (python, systemd, php, samba, desktop;\n"
    "mysql at its start only), and a git subsection is named as its header\n"
    "writes it, 'remote \"origin\"', or in git's older form remote.origin\n"
    "(the subsection then lowercased, as git reads it).\n";

/* The profile --dialect named: -1 for auto, the default. */
static int chosen = -1;

int chooseDialect(const char *name) {
  int bits;
  if (strcmp(name, "auto") == 0) {
    chosen = -1;
    return 1;
  }
  bits = iniDialectFind(name);
  if (bits < 0) {
    return 0;
  }
  chosen = bits;
  return 1;
}

int commandFlags(const char *path) {
  const int bits = chosen >= 0 ? chosen : iniDialectGuess(path);
  return COMMAND_READ | (bits > 0 ? bits : INI_DIALECT_PLAIN);
}

const char *commandDialectName(const char *path) {
  const char *name = iniDialectName(commandFlags(path));
  return name != NULL ? name : "plain";
}

/* Whether the profile's headers cannot keep white space at an end of this
 * section name: the library says so (INI_CHECK_SPACE). */
static int endsTrimmed(int flags, const char *section) {
  return iniTextCheck(INI_PART_SECTION, section, strlen(section), flags) == INI_CHECK_SPACE;
}

void trimSection(const char *path, char *section) {
  const int flags = commandFlags(path);
  size_t end = strlen(section);
  if (!endsTrimmed(flags, section)) {
    return;
  }
  /* MySQL keeps white space at the start of a group's name only. */
  while (end > 0 && strchr(" \t\n\v\f\r", section[end - 1]) != NULL) {
    section[--end] = '\0';
  }
  if (endsTrimmed(flags, section)) {
    iniAllTrim(section);
  }
}

int dialectCommand(const char *path) {
  const int bits = iniDialectGuess(path);
  const char *name = iniDialectName(bits > 0 ? bits : INI_DIALECT_PLAIN);
  puts(name != NULL ? name : "plain");
  return STATUS_DONE;
}
