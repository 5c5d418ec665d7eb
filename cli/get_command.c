/* get and check: the file is read into memory and looked up in with
 * iniTextLookup(), or scanned with iniTextScan(); the library finds the
 * occurrence readers take and lists the names, and this file prints them. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

/* Prints what the look-up hands over: each property's value (after its name
 * and '=' in a listing of names), its continuation lines joined by LF, each
 * property on a line of its own; or each section name of a listing, save the
 * empty one of the lines before the first header. */
typedef struct printer {
  int names; /* a listing of names */
  int begun; /* a value is being printed */
  int flags; /* the flags the file is read with */
} printer;

/* Prints the line's part of a value as the file's owner reads it. */
static void printDecoded(const iniLine *line, int flags) {
  char small[512];
  char *buffer = small;
  const size_t length = iniLineDecode(line, flags, small, sizeof small);
  if (length > sizeof small) {
    buffer = malloc(length);
    if (buffer == NULL) {
      fwrite(line->value, 1, line->valueLength, stdout);
      return;
    }
    iniLineDecode(line, flags, buffer, length);
  }
  fwrite(buffer, 1, length, stdout);
  if (buffer != small) {
    free(buffer);
  }
}

static int printLine(const iniLine *line, void *context) {
  printer *print = context;
  if (line->kind == INI_LINE_SECTION) {
    if (line->sectionLength > 0) {
      fwrite(line->section, 1, line->sectionLength, stdout);
      putchar('\n');
    }
    return 1;
  }
  if (line->kind == INI_LINE_CONTINUATION) {
    printDecoded(line, print->flags);
    return 1;
  }
  if (print->begun) {
    putchar('\n');
  }
  if (print->names) {
    fwrite(line->name, 1, line->nameLength, stdout);
    putchar('=');
  }
  printDecoded(line, print->flags);
  print->begun = 1;
  return 1;
}

/* The status of a look-up or a scan that gave 0, after a message for a
 * fault. */
static int failure(const char *path, const iniReadReport *report, int error) {
  if (error == ENOENT) {
    return STATUS_ABSENT;
  }
  if (error == EBADMSG) {
    readError(path, report, error);
    return STATUS_TROUBLE;
  }
  return fileError(path, error == ENOMEM ? "out of memory" : strerror(error));
}

int getCommand(const char *path, char *section, char *name, int all) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  printer print = {0, 0, 0};
  fileText file;
  int status = STATUS_DONE;
  print.names = section != NULL && name == NULL;
  print.flags = commandFlags(path);
  if (!readText(&file, path)) {
    return STATUS_TROUBLE;
  }
  if (!iniTextLookup(file.text, file.length, commandFlags(path) | (all ? INI_LOOKUP_EVERY : 0),
                     section, name, printLine, &print, &report)) {
    status = failure(path, &report, errno);
  }
  if (print.begun) {
    putchar('\n');
  }
  releaseText(&file);
  return status;
}

int checkCommand(const char *path) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  fileText file;
  int status = STATUS_DONE;
  if (!readText(&file, path)) {
    return STATUS_TROUBLE;
  }
  if (!iniTextScan(file.text, file.length, commandFlags(path), NULL, NULL, &report)) {
    status = failure(path, &report, errno);
  }
  releaseText(&file);
  return status;
}
