/* set and del: the text edits of the library on the bytes of the one file
 * that editOpen() finds and locks; format: the file as the store writes it. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

static int isComment(const char *name) { return name[0] == ';' || name[0] == '#'; }

/* Refuses texts that the file could not hold as given: the reader would take
 * them for something else. iniTextSet() refuses the same, with EINVAL. */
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

/* An edit of a text: what set or del is asked to change. */
typedef struct edit {
  const char *section;
  const char *name;  /* NULL: del of the whole section */
  const char *value; /* NULL: del */
} edit;

/* The text of path with the edit made, in a malloc() block, its length in
 * *newLength; NULL with *status STATUS_ABSENT when there is nothing to
 * delete, or STATUS_TROUBLE after a message. */
static char *editedText(const char *path, const char *text, size_t length, const edit *change,
                        size_t *newLength, int *status) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  char *edited = change->value != NULL ? iniTextSet(text, length, COMMAND_READ, change->section,
                                                    change->name, change->value, newLength, &report)
                                       : iniTextRemove(text, length, COMMAND_READ, change->section,
                                                       change->name, newLength, &report);
  const int error = errno;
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
  iniAllTrim(value);
  if (!writable(path, section, name, value)) {
    return STATUS_TROUBLE;
  }
  change.section = section;
  change.name = name;
  change.value = value;
  return editCommand(path, 1, &change, waitSeconds);
}

int delCommand(const char *path, char *section, char *name, long waitSeconds) {
  edit change;
  iniAllTrim(section);
  if (name != NULL) {
    iniAllTrim(name);
    /* No property has such a name: a comment, a header or a name with a
     * line feed are not properties. */
    if (isComment(name) || name[0] == '[' || strchr(name, '=') != NULL ||
        strchr(name, '\n') != NULL) {
      return STATUS_ABSENT;
    }
  }
  change.section = section;
  change.name = name;
  change.value = NULL;
  return editCommand(path, 0, &change, waitSeconds);
}

int formatCommand(const char *path) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  iniFile *ini;
  size_t length;
  char *text;
  if (!readableKind(path)) {
    return STATUS_TROUBLE;
  }
  ini = iniFileRead(path, STORE_READ, &report);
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
