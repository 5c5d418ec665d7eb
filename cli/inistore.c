/* inistore: reads, edits and prints INI files from the shell.
 *
 *   inistore get FILE SECTION [NAME]
 *   inistore set FILE SECTION NAME VALUE
 *   inistore del FILE SECTION [NAME]
 *   inistore check FILE
 *   inistore format FILE
 *
 * Exit status: 0 done, 1 the section or property asked for is absent, 2 a
 * usage error or a file that cannot be read, read whole or written. Messages
 * go to standard error as "inistore: FILE:LINE: reason" or
 * "inistore: FILE: reason"; standard output carries only the values asked
 * for. */
#define _DEFAULT_SOURCE /* flock() */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inistore.h"

enum { STATUS_DONE = 0, STATUS_ABSENT = 1, STATUS_TROUBLE = 2 };

static const char usage[] =
    "usage: inistore get FILE SECTION [NAME]\n"
    "       inistore set FILE SECTION NAME VALUE\n"
    "       inistore del FILE SECTION [NAME]\n"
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
    "hold an exclusive flock() on FILE from the read to the write, so that\n"
    "edits made at once all land, and replace FILE atomically (a symbolic\n"
    "link is followed and kept). They refuse, leaving FILE untouched, a file\n"
    "with a fault or with a text longer than 1000 characters, and a SECTION,\n"
    "NAME or VALUE the file could not read back as given. del of a missing\n"
    "FILE is an error.\n"
    "\n"
    "Exit status: 0 done; 1 the section or property asked for is absent;\n"
    "2 a usage error, or a file that cannot be read, read whole or written.\n";

static int usageError(const char *reason) {
  fprintf(stderr, "inistore: %s\n%s", reason, usage);
  return STATUS_TROUBLE;
}

static int fileError(const char *path, const char *reason) {
  fprintf(stderr, "inistore: %s: %s\n", path, reason);
  return STATUS_TROUBLE;
}

static const char *faultReason(int fault) {
  switch (fault) {
    case INI_FAULT_NO_EQUALS:
      return "property line without '='";
    case INI_FAULT_UNCLOSED_SECTION:
      return "section header without ']'";
    case INI_FAULT_TEXT_AFTER_SECTION:
      return "text after the ']' of a section header";
    case INI_FAULT_NUL:
      return "NUL byte";
    case INI_FAULT_NO_MEMORY:
      return "out of memory";
    default:
      return "cannot be read";
  }
}

/* How a command takes a file in which the reader had to cut a text. */
enum { CUT_WARN, CUT_REFUSE };

/* Reads path with its comments, or says why it cannot and gives NULL. */
static iniFile *readFile(const char *path, int cuts) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  iniFile *ini = iniFileRead(path, INI_READ_COMMENTS, &report);
  if (ini == NULL) {
    const int error = errno;
    if (report.fault == INI_FAULT_IO || report.fault == INI_FAULT_NONE) {
      fileError(path, strerror(error));
    } else if (report.line > 0) {
      fprintf(stderr, "inistore: %s:%zu: %s\n", path, report.line, faultReason(report.fault));
    } else {
      fileError(path, faultReason(report.fault));
    }
    return NULL;
  }
  if (report.cutTexts == 0) {
    return ini;
  }
  if (cuts == CUT_REFUSE) {
    fprintf(stderr,
            "inistore: %s:%zu: text longer than %d characters, which a rewrite would cut; "
            "file left alone\n",
            path, report.firstCutLine, INI_TEXT_MAX);
    iniFileRelease(ini);
    return NULL;
  }
  fprintf(stderr, "inistore: %s:%zu: warning: text longer than %d characters, read cut", path,
          report.firstCutLine, INI_TEXT_MAX);
  if (report.cutTexts > 1) {
    fprintf(stderr, " (the first of %zu)", report.cutTexts);
  }
  fputc('\n', stderr);
  return ini;
}

/* Trims an argument in place, as the routines trim what they store, and
 * refuses one that they would cut. */
static int takeText(const char *path, const char *what, char *text) {
  iniAllTrim(text);
  if (strlen(text) > INI_TEXT_MAX) {
    fprintf(stderr, "inistore: %s: %s longer than %d characters\n", path, what, INI_TEXT_MAX);
    return 0;
  }
  return 1;
}

static int isComment(const char *name) { return name[0] == ';' || name[0] == '#'; }

/* A kept comment, as the reader stores it: never listed or matched as a
 * property. */
static int isKeptComment(const iniProperty *property) {
  return isComment(property->name) && property->value[0] == '\0';
}

/* Refuses texts that the file could not hold as given: the reader would take
 * them for something else, or the writer would refuse them. */
static int writable(const char *path, const char *section, const char *name, const char *value) {
  const char *reason = NULL;
  if (strchr(section, '\n') != NULL || strchr(name, '\n') != NULL || strchr(value, '\n') != NULL) {
    reason = "SECTION, NAME and VALUE cannot hold a line feed";
  } else if (strchr(section, ']') != NULL) {
    reason = "SECTION cannot hold ']'";
  } else if (name[0] == '[') {
    reason = "NAME cannot begin with '['";
  } else if (isComment(name)) {
    reason = "NAME cannot begin with ';' or '#', which begin a comment";
  } else if (strchr(name, '=') != NULL) {
    reason = "NAME cannot hold '='";
  }
  if (reason != NULL) {
    fileError(path, reason);
    return 0;
  }
  return 1;
}

/* Opens path and takes an exclusive flock() on the file it names, which the
 * kernel releases when the process ends however it ends. A save renames a
 * new file over path, so a lock granted after waiting may be on a file that
 * path no longer names: then it starts again. With create, a missing file is
 * made empty, mode 0666 less the umask; *created says whether this call made
 * it (through a dangling symbolic link it does not say so, so that no link
 * is ever removed in its stead). Gives the descriptor, or -1 after a
 * message. */
static int lockFile(const char *path, int create, int *created) {
  for (;;) {
    struct stat locked;
    struct stat named;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    *created = 0;
    if (fd < 0 && errno == ENOENT && create) {
      fd = open(path, O_RDONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        *created = 1;
      } else if (errno == EEXIST) {
        if (lstat(path, &named) != 0 || !S_ISLNK(named.st_mode)) {
          continue; /* made meanwhile by another process */
        }
        fd = open(path, O_RDONLY | O_CLOEXEC | O_CREAT, 0666);
      }
    }
    if (fd < 0) {
      fileError(path, strerror(errno));
      return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int error = errno;
        close(fd);
        fileError(path, strerror(error));
        return -1;
      }
    }
    if (fstat(fd, &locked) != 0 || stat(path, &named) != 0) {
      const int error = errno;
      close(fd);
      if (error == ENOENT) {
        continue;
      }
      fileError(path, strerror(error));
      return -1;
    }
    if (locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      return fd;
    }
    close(fd);
  }
}

/* Writes the edited handle over path, which this process holds locked. */
static int saveFile(const char *path, const iniFile *ini) {
  char *text = iniFileFormat(ini, NULL);
  if (text == NULL) {
    return fileError(
        path, errno == ENOMEM ? "out of memory" : "the edit could not be written back as it reads");
  }
  free(text);
  if (!iniFileWrite(ini, path)) {
    return fileError(path, strerror(errno));
  }
  return STATUS_DONE;
}

static int get(const char *path, char *section, char *name) {
  iniFile *ini;
  int status = STATUS_DONE;
  if (!takeText(path, "SECTION", section) || (name != NULL && !takeText(path, "NAME", name))) {
    return STATUS_TROUBLE;
  }
  ini = readFile(path, CUT_WARN);
  if (ini == NULL) {
    return STATUS_TROUBLE;
  }
  if (!iniSectionFind(ini, section)) {
    status = STATUS_ABSENT;
  } else if (name == NULL) {
    const iniProperty *property;
    for (property = ini->currentSection->firstProperty; property != NULL;
         property = property->next) {
      if (!isKeptComment(property)) {
        printf("%s=%s\n", property->name, property->value);
      }
    }
  } else if (isComment(name) || !iniPropertyFind(ini, name)) {
    status = STATUS_ABSENT;
  } else {
    printf("%s\n", ini->currentProperty->value);
  }
  iniFileRelease(ini);
  return status;
}

static int set(const char *path, char *section, char *name, char *value) {
  iniFile *ini;
  int created;
  int fd;
  int status = STATUS_TROUBLE;
  if (!takeText(path, "SECTION", section) || !takeText(path, "NAME", name) ||
      !takeText(path, "VALUE", value) || !writable(path, section, name, value)) {
    return STATUS_TROUBLE;
  }
  fd = lockFile(path, 1, &created);
  if (fd < 0) {
    return STATUS_TROUBLE;
  }
  ini = readFile(path, CUT_REFUSE);
  if (ini != NULL) {
    if ((!iniSectionFind(ini, section) && !iniSectionInsert(ini, section)) ||
        !iniPropertySet(ini, name, value)) {
      fileError(path, "out of memory");
    } else {
      status = saveFile(path, ini);
    }
    iniFileRelease(ini);
  }
  /* The file this call made is still the one path names: the lock is held. */
  if (status != STATUS_DONE && created) {
    unlink(path);
  }
  close(fd);
  return status;
}

static int del(const char *path, char *section, char *name) {
  iniFile *ini;
  int created;
  int fd;
  int status = STATUS_ABSENT;
  if (!takeText(path, "SECTION", section) || (name != NULL && !takeText(path, "NAME", name))) {
    return STATUS_TROUBLE;
  }
  fd = lockFile(path, 0, &created);
  if (fd < 0) {
    return STATUS_TROUBLE;
  }
  ini = readFile(path, CUT_REFUSE);
  if (ini == NULL) {
    status = STATUS_TROUBLE;
  } else if (iniSectionFind(ini, section)) {
    if (name == NULL) {
      iniSectionRemove(ini);
      status = saveFile(path, ini);
    } else if (!isComment(name) && iniPropertyFind(ini, name)) {
      iniPropertyRemove(ini);
      status = saveFile(path, ini);
    }
  }
  iniFileRelease(ini);
  close(fd);
  return status;
}

static int check(const char *path) {
  iniFile *ini = readFile(path, CUT_WARN);
  if (ini == NULL) {
    return STATUS_TROUBLE;
  }
  iniFileRelease(ini);
  return STATUS_DONE;
}

static int format(const char *path) {
  iniFile *ini = readFile(path, CUT_WARN);
  size_t length;
  char *text;
  if (ini == NULL) {
    return STATUS_TROUBLE;
  }
  text = iniFileFormat(ini, &length);
  if (text == NULL) {
    fileError(path, errno == ENOMEM ? "out of memory" : "cannot be written back as it reads");
    iniFileRelease(ini);
    return STATUS_TROUBLE;
  }
  iniFileRelease(ini);
  fwrite(text, 1, length, stdout);
  free(text);
  return STATUS_DONE;
}

static int run(int argc, char **argv) {
  const char *command;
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
    return get(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if (strcmp(command, "set") == 0) {
    if (argc != 6) {
      return usageError("set takes FILE SECTION NAME VALUE");
    }
    return set(argv[2], argv[3], argv[4], argv[5]);
  }
  if (strcmp(command, "del") == 0) {
    if (argc != 4 && argc != 5) {
      return usageError("del takes FILE SECTION [NAME]");
    }
    return del(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if (strcmp(command, "check") == 0 || strcmp(command, "format") == 0) {
    if (argc != 3) {
      return usageError(command[0] == 'c' ? "check takes FILE" : "format takes FILE");
    }
    return command[0] == 'c' ? check(argv[2]) : format(argv[2]);
  }
  fprintf(stderr, "inistore: unknown command '%s'\n%s", command, usage);
  return STATUS_TROUBLE;
}

int main(int argc, char **argv) {
  int status = run(argc, argv);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "inistore: standard output: %s\n", strerror(errno));
    status = STATUS_TROUBLE;
  }
  return status;
}
