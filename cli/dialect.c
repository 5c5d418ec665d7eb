/* --dialect and the dialect command: the profile a file is read and edited
 * in, named on the command line or picked by the file's name and folder
 * (iniDialectGuess()). */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "cli.h"

const char dialectUsage[] =
    "\n"
    "OPTIONS, before the command: --wait SECONDS (see below) and\n"
    "--dialect NAME, the dialect FILE is read and edited in, as the program\n"
    "that owns it reads it: plain, git, python or systemd, or auto (the\n"
    "default), which picks it by FILE's name and folder (.gitconfig,\n"
    ".git/config, *.gitconfig, .gitmodules: git; setup.cfg, tox.ini,\n"
    ".flake8, .coveragerc, pytest.ini, mypy.ini, pylintrc, .isort.cfg:\n"
    "python; *.service, *.socket, *.timer, *.mount, *.path, *.target,\n"
    "*.slice, *.network, *.netdev, *.link, ... and *.conf under a folder\n"
    "systemd: systemd), else plain. Under a dialect get prints values as\n"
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
