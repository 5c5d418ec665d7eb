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
    "refuses it when the dialect has no way to write it, and SECTION names\n"
    "a git subsection as its header writes it: 'remote \"origin\"'.\n";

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

int dialectCommand(const char *path) {
  const int bits = iniDialectGuess(path);
  const char *name = iniDialectName(bits > 0 ? bits : INI_DIALECT_PLAIN);
  puts(name != NULL ? name : "plain");
  return STATUS_DONE;
}
