/* set and del: the text edits of the library on the bytes of the one file
 * that editOpen() finds and locks; format: the file as the store writes it. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

/* The library's reason why a text cannot stand as a part of a line, as the
 * command says it. */
static const char *unfitReason(int part, int reason) {
  switch (reason) {
    case INI_CHECK_LINE_END:
      return "SECTION, NAME and VALUE cannot hold a line feed";
    case INI_CHECK_SECTION_END:
      return "SECTION cannot hold ']'";
    case INI_CHECK_HEADER_START:
      return "NAME cannot begin with '['";
    case INI_CHECK_COMMENT_START:
      return "NAME cannot begin with ';' or '#', which begin a comment";
    case INI_CHECK_SEPARATOR:
      return "NAME cannot hold '='";
    default:
      return part == INI_PART_SECTION ? "SECTION cannot be written as it is"
             : part == INI_PART_NAME  ? "NAME cannot be written as it is"
                                      : "VALUE cannot be written as it is";
  }
}

/* Says why a text cannot be written, naming the file's profile. */
static void unfit(const char *path, int part, int reason) {
  const char *name = commandDialectName(path);
  if (part == INI_PART_VALUE && reason == INI_CHECK_SPACE) {
    fprintf(stderr,
            "inistore: %s: VALUE cannot begin or end with white space: the %s dialect has no way "
            "to write it, its readers trim it away\n",
            path, name);
  } else if (part == INI_PART_VALUE && reason != INI_CHECK_LINE_END) {
    fprintf(stderr, "inistore: %s: VALUE has no spelling in the %s dialect (%s)\n", path, name,
            reason == INI_CHECK_COMMENT_START ? "a line of it would begin a comment"
                                              : "its readers would read it otherwise");
  } else if (strcmp(name, "plain") != 0 &&
             (reason == INI_CHECK_RESERVED || reason == INI_CHECK_SEPARATOR)) {
    fprintf(stderr, "inistore: %s: %s cannot be written as it is in the %s dialect\n", path,
            part == INI_PART_SECTION ? "SECTION" : "NAME", name);
  } else {
    fileError(path, unfitReason(part, reason));
  }
}

static int check(const char *path, int part, const char *text) {
  return iniTextCheck(part, text, strlen(text), commandFlags(path));
}

/* Refuses texts that the file could not hold as given, as the library
 * judges them: the reader would take them for something else. A line feed
 * in any of them is named first. iniTextSet() refuses the same. */
static int writable(const char *path, const char *section, const char *name, const char *value) {
  const int reasons[3] = {check(path, INI_PART_SECTION, section), check(path, INI_PART_NAME, name),
                          check(path, INI_PART_VALUE, value)};
  int part;
  if (*name == '\0') {
    fileError(path, "NAME cannot be empty");
    return 0;
  }
  for (part = 0; part < 3; ++part) {
    if (reasons[part] == INI_CHECK_LINE_END) {
      unfit(path, part, reasons[part]);
      return 0;
    }
  }
  for (part = 0; part < 3; ++part) {
    if (reasons[part] != INI_CHECK_FITS) {
      unfit(path, part, reasons[part]);
      return 0;
    }
  }
  return 1;
}

/* An edit of a text: what set or del is asked to change. */
typedef struct edit {
  const char *section;
  const char *name;  /* NULL: del of the whole section */
  const char *value; /* NULL: del */
  int absent;        /* del of a section or name that no line can hold */
} edit;

/* The text of path with the edit made, in a malloc() block, its length in
 * *newLength; NULL with *status STATUS_ABSENT when there is nothing to
 * delete, or STATUS_TROUBLE after a message. */
static char *editedText(const char *path, const char *text, size_t length, const edit *change,
                        size_t *newLength, int *status) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  char *edited = NULL;
  int error;
  if (change->value != NULL) {
    edited = iniTextSet(text, length, commandFlags(path), change->section, change->name,
                        change->value, newLength, &report);
  } else if (!change->absent) {
    edited = iniTextRemove(text, length, commandFlags(path), change->section, change->name,
                           newLength, &report);
  } else if (iniTextLookup(text, length, commandFlags(path), change->section, change->name, NULL,
                           NULL, &report)) {
    errno = EINVAL; /* found what no line can hold: never met */
  }
  error = errno;
  *status = STATUS_TROUBLE;
  if (edited != NULL) {
    return edited;
  }
  if (error == ENOENT) {
    *status = STATUS_ABSENT;
  } else if (error == EBADMSG) {
    readError(path, &report, error);
  } else if (error == ENOMEM) {
    fileError(path, "out of memory");
  } else if (error == EINVAL && change->value != NULL) {
    /* writable() let VALUE by: the line it would stand on refuses it (a
     * quoted php value before a comment that holds a quote). */
    fprintf(stderr,
            "inistore: %s: VALUE has no spelling on that line in the %s dialect (its readers "
            "would read it otherwise)\n",
            path, commandDialectName(path));
  } else {
    fileError(path, strerror(error));
  }
  return NULL;
}

/* Finds, opens and locks the file, reads it, makes the edit and replaces
 * the file when its bytes change, all under the lock. */
static int editCommand(const char *path, int create, const edit *change, long waitSeconds) {
  editFile file;
  size_t length = 0;
  size_t newLength = 0;
  const char *text;
  char *edited;
  int status = editOpen(&file, path, create, waitSeconds);
  if (status != STATUS_DONE) {
    return status;
  }
  text = editRead(&file, &length);
  status = STATUS_TROUBLE;
  edited = text == NULL ? NULL : editedText(path, text, length, change, &newLength, &status);
  if (edited != NULL) {
    status = editReplace(&file, edited, newLength);
  }
  free(edited);
  editClose(&file);
  return status;
}

int setCommand(const char *path, char *section, char *name, char *value, long waitSeconds) {
  edit change;
  iniAllTrim(section);
  iniAllTrim(name);
  if (!writable(path, section, name, value)) {
    return STATUS_TROUBLE;
  }
  change.section = section;
  change.name = name;
  change.value = value;
  change.absent = 0;
  return editCommand(path, 1, &change, waitSeconds);
}

/* A section or name that no line can hold is in no file: once the file is
 * found and read whole, the answer is that it is absent, as for any other
 * name. */
int delCommand(const char *path, char *section, char *name, long waitSeconds) {
  edit change;
  iniAllTrim(section);
  change.absent = check(path, INI_PART_SECTION, section) != INI_CHECK_FITS;
  if (name != NULL) {
    iniAllTrim(name);
    change.absent |= check(path, INI_PART_NAME, name) != INI_CHECK_FITS;
  }
  change.section = section;
  change.name = name;
  change.value = NULL;
  return editCommand(path, 0, &change, waitSeconds);
}

int formatCommand(const char *path) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  iniFile *ini = iniFileRead(path, STORE_READ, &report);
  size_t length;
  char *text;
  if (ini == NULL) {
    readError(path, &report, errno);
    return STATUS_TROUBLE;
  }
  cutWarning(path, &report);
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
