/* inistore: reads, edits and prints INI files from the shell.
 *
 *   inistore [--wait SECONDS] get FILE SECTION [NAME]
 *   inistore [--wait SECONDS] set FILE SECTION NAME VALUE
 *   inistore [--wait SECONDS] del FILE SECTION [NAME]
 *   inistore check FILE
 *   inistore format FILE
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
    "usage: inistore [--wait SECONDS] get FILE SECTION [NAME]\n"
    "       inistore [--wait SECONDS] set FILE SECTION NAME VALUE\n"
    "       inistore [--wait SECONDS] del FILE SECTION [NAME]\n"
    "       inistore check FILE\n"
    "       inistore format FILE\n"
    "       inistore --help\n"
    "\n"
    "  get     print the value of the first NAME in the first SECTION; without\n"
    "          NAME, print the section's properties, one name=value a line\n"
    "          (not its comments)\n"
    "  set     give the first NAME in the first SECTION the VALUE, or append\n"
    "          NAME to it; a missing SECTION is appended, a missing FILE is\n"
    "          created (mode 0666 less the umask)\n"
    "  del     remove the first NAME in the first SECTION, or without NAME the\n"
    "          whole section with its properties and comments\n"
    "  check   read FILE and report its first fault, and texts that were cut\n"
    "  format  print FILE as set and del write it\n"
    "\n"
    "SECTION and NAME are trimmed of white space and matched ASCII\n"
    "case-insensitively, in the first section of that name only. Names,\n"
    "section names and values hold at most 1000 characters.\n"
    "\n"
    "set and del keep the comments of FILE, but rewrite its blank lines and\n"
    "spacing: one blank line between sections, no spaces around '='. They\n"
    "find FILE once, as open() does (the kernel follows a symbolic link, with\n"
    "its protections, and the link is kept), then read it, and replace it\n"
    "atomically by a rename over the very name it was found under, only when\n"
    "its bytes change. They refuse a FIFO, a device or any other file that is\n"
    "not regular (\"not a regular file\"), before reading or waiting. Edits of\n"
    "one file made at once all land: each holds a flock() on a lock file\n"
    "FILE.inistore-lock beside it (mode 0600, removed when the edit ends)\n"
    "from the read to the write. One that waits says so after a second and\n"
    "gives up after --wait SECONDS (30 by default; 0 gives up at once).\n"
    "Readers cannot delay an edit; programs that write FILE without this\n"
    "lock are not kept out. They refuse, leaving FILE untouched, a file with\n"
    "a fault or with a text longer than 1000 characters, and a SECTION, NAME\n"
    "or VALUE the file could not read back as given. del of a missing FILE\n"
    "is an error.\n"
    "\n"
    "Exit status: 0 done; 1 the section or property asked for is absent;\n"
    "2 a usage error, or a file that cannot be read, read whole or written,\n"
    "or another edit that did not finish in time.\n";

static int usageError(const char *reason) {
  fprintf(stderr, "inistore: %s\n%s", reason, usage);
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

static int run(int argc, char **argv) {
  const char *command;
  long wait = DEFAULT_WAIT;
  if (argc >= 2 && strcmp(argv[1], "--wait") == 0) {
    if (argc < 3 || (wait = waitSeconds(argv[2])) < 0) {
      return usageError("--wait takes a whole number of seconds");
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
    return STATUS_DONE;
  }
  if (strcmp(command, "get") == 0) {
    if (argc != 4 && argc != 5) {
      return usageError("get takes FILE SECTION [NAME]");
    }
    return getCommand(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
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
  if (strcmp(command, "check") == 0 || strcmp(command, "format") == 0) {
    if (argc != 3) {
      return usageError(command[0] == 'c' ? "check takes FILE" : "format takes FILE");
    }
    return command[0] == 'c' ? checkCommand(argv[2]) : formatCommand(argv[2]);
  }
  fprintf(stderr, "inistore: unknown command '%s'\n%s", command, usage);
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
