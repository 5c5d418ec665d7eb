/* The commands: get, check and format read the file through the path; set
 * and del edit the one file that editOpen() finds and locks. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

/* How a command takes a file in which the reader had to cut a text. */
enum { CUT_WARN, CUT_REFUSE };

/* The handle of a read, or NULL after a message; a cut text is warned of or
 * refused. */
static iniFile *takeRead(const char *path, iniFile *ini, const iniReadReport *report, int cuts) {
  if (ini == NULL) {
    readError(path, report, errno);
    return NULL;
  }
  if (report->cutTexts > 0 && cuts == CUT_REFUSE) {
    fprintf(stderr,
            "inistore: %s:%zu: text longer than %d characters, which a rewrite would cut; "
            "file left alone\n",
            path, report->firstCutLine, INI_TEXT_MAX);
    iniFileRelease(ini);
    return NULL;
  }
  cutWarning(path, report);
  return ini;
}

/* Reads path with its comments, or says why it cannot and gives NULL. */
static iniFile *readFile(const char *path) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  return takeRead(path, iniFileRead(path, INI_READ_COMMENTS, &report), &report, CUT_WARN);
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
  iniFile *ini =
      takeRead(path, iniFileParse(text, length, INI_READ_COMMENTS, &report), &report, CUT_REFUSE);
  char *edited = NULL;
  int done = 0;
  *status = STATUS_TROUBLE;
  if (ini == NULL) {
    return NULL;
  }
  if (change->value != NULL) {
    done = (iniSectionFind(ini, change->section) || iniSectionInsert(ini, change->section)) &&
           iniPropertySet(ini, change->name, change->value);
    if (!done) {
      fileError(path, "out of memory");
    }
  } else if (iniSectionFind(ini, change->section)) {
    if (change->name == NULL) {
      done = iniSectionRemove(ini);
    } else if (!isComment(change->name) && iniPropertyFind(ini, change->name)) {
      done = iniPropertyRemove(ini);
    }
    *status = done ? STATUS_TROUBLE : STATUS_ABSENT;
  } else {
    *status = STATUS_ABSENT;
  }
  if (done) {
    edited = iniFileFormat(ini, newLength);
    if (edited == NULL) {
      fileError(path, errno == ENOMEM ? "out of memory"
                                      : "the edit could not be written back as it reads");
    }
  }
  iniFileRelease(ini);
  return edited;
}

/* Finds, opens and locks the file, reads it, makes the edit and replaces
 * the file when its bytes change, all under the lock. */
static int editCommand(const char *path, int create, const edit *change, long waitSeconds) {
  editFile file;
  size_t length = 0;
  size_t newLength = 0;
  char *text;
  char *edited = NULL;
  int status = editOpen(&file, path, create, waitSeconds);
  if (status != STATUS_DONE) {
    return status;
  }
  text = editRead(&file, &length);
  status = STATUS_TROUBLE;
  if (text != NULL) {
    edited = editedText(path, text, length, change, &newLength, &status);
  }
  if (edited != NULL) {
    status = newLength == length && memcmp(edited, text, length) == 0
                 ? STATUS_DONE
                 : editReplace(&file, edited, newLength);
  }
  free(edited);
  free(text);
  editClose(&file, status);
  return status;
}

int getCommand(const char *path, char *section, char *name) {
  iniFile *ini;
  int status = STATUS_DONE;
  if (!takeText(path, "SECTION", section) || (name != NULL && !takeText(path, "NAME", name))) {
    return STATUS_TROUBLE;
  }
  ini = readFile(path);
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

int setCommand(const char *path, char *section, char *name, char *value, long waitSeconds) {
  edit change;
  if (!takeText(path, "SECTION", section) || !takeText(path, "NAME", name) ||
      !takeText(path, "VALUE", value) || !writable(path, section, name, value)) {
    return STATUS_TROUBLE;
  }
  change.section = section;
  change.name = name;
  change.value = value;
  return editCommand(path, 1, &change, waitSeconds);
}

int delCommand(const char *path, char *section, char *name, long waitSeconds) {
  edit change;
  if (!takeText(path, "SECTION", section) || (name != NULL && !takeText(path, "NAME", name))) {
    return STATUS_TROUBLE;
  }
  change.section = section;
  change.name = name;
  change.value = NULL;
  return editCommand(path, 0, &change, waitSeconds);
}

int checkCommand(const char *path) {
  iniFile *ini = readFile(path);
  if (ini == NULL) {
    return STATUS_TROUBLE;
  }
  iniFileRelease(ini);
  return STATUS_DONE;
}

int formatCommand(const char *path) {
  iniFile *ini = readFile(path);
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
