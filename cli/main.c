/* inistore: reads, edits and prints INI files from the shell.
 *
 *   inistore [--wait SECONDS] [--dialect NAME] get FILE [SECTION [NAME]]
 *   inistore [--wait SECONDS] [--dialect NAME] get --all FILE SECTION NAME
 *   inistore [--wait SECONDS] [--dialect NAME] set FILE SECTION NAME VALUE
 *   inistore [--wait SECONDS] [--dialect NAME] del FILE SECTION [NAME]
 *   inistore [--dialect NAME] check FILE
 *   inistore format FILE
 *   inistore dialect FILE
 *   inistore --help | --version
 *
 * Exit status: 0 done, 1 the section or property asked for is absent, 2 a
 * usage error or a file that cannot be read, read whole or written. Messages
 * go to standard error as "inistore: FILE:LINE: reason" or
 * "inistore: FILE: reason"; standard output carries only the values asked
 * for. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

enum { DEFAULT_WAIT = 30, LONGEST_WAIT = 1000000 };

static const char usage[] =
    "usage: inistore [--wait SECONDS] get FILE [SECTION [NAME]]\n"
    "       inistore [--wait SECONDS] get --all FILE SECTION NAME\n"
    "       inistore [--wait SECONDS] set FILE SECTION NAME VALUE\n"
    "       inistore [--wait SECONDS] del FILE SECTION [NAME]\n"
    "       inistore check FILE\n"
    "       inistore format FILE\n"
    "       inistore dialect FILE\n"
    "       (--dialect NAME may stand before any command but format)\n"
    "       inistore --help | --version\n"
    "\n"
    "  get     print the value of NAME in SECTION that readers take: the last\n"
    "          of that name, whole, continuation lines joined by line feeds;\n"
    "          with --all every value of NAME in SECTION, in file order, one a\n"
    "          line; without NAME each name of SECTION once, as name=value, in\n"
    "          the order names first appear (not its comments); without\n"
    "          SECTION the section names, each once, in order\n"
    "  set     give NAME in SECTION the VALUE: the last NAME's value is\n"
    "          replaced in place, or a new line follows the section's last\n"
    "          property; a missing SECTION is appended, a missing FILE is\n"
    "          created (mode 0666 less the umask)\n"
    "  del     remove every NAME in SECTION, or without NAME the whole section,\n"
    "          with the comments directly above its header\n"
    "  check   read FILE as get, set and del read it and report its first fault\n"
    "  dialect print the dialect that --dialect auto picks for FILE\n"
    "  format  print FILE as the library's store writes it: one blank line\n"
    "          between sections, no spaces around '=', no continuation lines\n"
    "          (texts longer than 1000 characters are cut, with a warning)\n"
    "\n"
    "SECTION and NAME are trimmed of white space and matched ASCII\n"
    "case-insensitively; the sections of one name are one section, however\n"
    "often its header appears. FILE is read with its comments, names without\n"
    "'=' (as in MySQL's option files) and continuation lines: a line indented\n"
    "deeper than the property line above it continues its value. There is no\n"
    "limit to the length of a line.\n"
    "\n"
    "set and del edit the text: every byte they were not asked to change is\n"
    "kept, blank lines, spacing, indentation, CR LF line ends and the byte\n"
    "order mark included. Properties before the first header are SECTION \"\";\n"
    "no \"[]\" header is written for them. They find FILE once, as open()\n"
    "does (the kernel follows a symbolic link, with its protections, and the\n"
    "link is kept), then read it, and replace it atomically by a rename over\n"
    "the very name it was found under, only when its bytes change: a set to\n"
    "the value already there leaves FILE untouched. They refuse a FIFO, a\n"
    "device or any other file that is not regular (\"not a regular file\"),\n"
    "before reading or waiting. Edits of one file made at once all land: each\n"
    "holds a flock() on a lock file FILE.inistore-lock beside it (mode 0600,\n"
    "removed when the edit ends) from the read to the write. One that waits\n"
    "says so after a second and gives up after --wait SECONDS (30 by\n"
    "default; 0 gives up at once). Readers cannot delay an edit; programs\n"
    "that write FILE without this lock are not kept out. They refuse, leaving\n"
    "FILE untouched, a file with a fault, and a SECTION, NAME or VALUE the\n"
    "file could not read back as given. del of a missing FILE is an error.\n"
    "\n"
    "Exit status: 0 done; 1 the section or property asked for is absent;\n"
    "2 a usage error, or a file that cannot be read, read whole or written,\n"
    "or another edit that did not finish in time.\n";

static int usageError(const char *reason) {
  fprintf(stderr, "inistore: %s\n%s%s", reason, usage, dialectUsage);
  return STATUS_TROUBLE;
}

/* SECONDS of --wait: a whole number from 0 to LONGEST_WAIT, or -1. */
static long waitSeconds(const char *text) {
  long seconds = 0;
  if (*text == '\0') {
    return -1;
  }
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') {
      return -1;
    }
    seconds = seconds * 10 + (*text - '0');
    if (seconds > LONGEST_WAIT) {
      return -1;
    }
  }
  return seconds;
}

/* --dialect NAME before the command: 1, or 0 after a message. */
static int dialectOption(const char *name) {
  if (name == NULL || !chooseDialect(name)) {
    usageError(
        "--dialect takes auto, plain, git, python, systemd, mysql, php, samba, openssl or "
        "desktop");
    return 0;
  }
  return 1;
}

static int run(int argc, char **argv) {
  const char *command;
  long wait = DEFAULT_WAIT;
  for (;;) {
    if (argc >= 2 && strcmp(argv[1], "--wait") == 0) {
      if (argc < 3 || (wait = waitSeconds(argv[2])) < 0) {
        return usageError("--wait takes a whole number of seconds");
      }
    } else if (argc >= 2 && strcmp(argv[1], "--dialect") == 0) {
      if (!dialectOption(argc >= 3 ? argv[2] : NULL)) {
        return STATUS_TROUBLE;
      }
    } else {
      break;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    return usageError("no command given");
  }
  command = argv[1];
  if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
    fputs(usage, stdout);
    fputs(dialectUsage, stdout);
    return STATUS_DONE;
  }
  if (strcmp(command, "--version") == 0) {
    fputs("inistore " INISTORE_VERSION "\n", stdout);
    return STATUS_DONE;
  }
  if (strcmp(command, "get") == 0) {
    const int all = argc >= 3 && strcmp(argv[2], "--all") == 0;
    if (all ? argc != 6 : argc < 3 || argc > 5) {
      return usageError("get takes FILE [SECTION [NAME]], or --all FILE SECTION NAME");
    }
    argv += all;
    argc -= all;
    return getCommand(argv[2], argc >= 4 ? argv[3] : NULL, argc == 5 ? argv[4] : NULL, all);
  }
  if (strcmp(command, "set") == 0) {
    if (argc != 6) {
      return usageError("set takes FILE SECTION NAME VALUE");
    }
    return setCommand(argv[2], argv[3], argv[4], argv[5], wait);
  }
  if (strcmp(command, "del") == 0) {
    if (argc != 4 && argc != 5) {
      return usageError("del takes FILE SECTION [NAME]");
    }
    return delCommand(argv[2], argv[3], argc == 5 ? argv[4] : NULL, wait);
  }
  if (strcmp(command, "dialect") == 0) {
    if (argc != 3) {
      return usageError("dialect takes FILE");
    }
    return dialectCommand(argv[2]);
  }
  if (strcmp(command, "check") == 0 || strcmp(command, "format") == 0) {
    if (argc != 3) {
      return usageError(command[0] == 'c' ? "check takes FILE" : "format takes FILE");
    }
    return command[0] == 'c' ? checkCommand(argv[2]) : formatCommand(argv[2]);
  }
  fprintf(stderr, "inistore: unknown command '%s'\n%s%s", command, usage, dialectUsage);
  return STATUS_TROUBLE;
}

int main(int argc, char **argv) {
  int status;
  /* A file-size limit is then EFBIG from write(), which a save reports and
   * cleans up after, rather than a signal that kills it mid-save. */
  signal(SIGXFSZ, SIG_IGN);
  status = run(argc, argv);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "inistore: standard output: %s\n", strerror(errno));
    status = STATUS_TROUBLE;
  }
  return status;
}
