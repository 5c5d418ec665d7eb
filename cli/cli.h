/* The inistore command's parts: main.c reads the arguments and dispatches,
 * commands.c runs each command, edit_file.c finds, locks, reads and replaces
 * the file that set and del edit, messages.c says what went wrong. */
#ifndef INISTORE_CLI_H
#define INISTORE_CLI_H

#include <stddef.h>

#include "inistore.h"

enum { STATUS_DONE = 0, STATUS_ABSENT = 1, STATUS_TROUBLE = 2 };

/* messages.c: each prints "inistore: WHAT: reason" on standard error and
 * gives STATUS_TROUBLE. */
int fileError(const char *path, const char *reason);
/* Names the directory of the descriptor, as the kernel knows it. */
int directoryError(int directory, const char *reason);
/* Reports why a read of the text of path gave no handle. */
void readError(const char *path, const iniReadReport *report, int error);
/* Warns of texts that a read cut, when there were any. */
void cutWarning(const char *path, const iniReadReport *report);

/* edit_file.c: the one file that set or del edits, found once, locked, read
 * and replaced relative to the directory it was found in. */
typedef struct editFile {
  const char *path; /* as the caller gave it, for messages */
  int fd;           /* the file, checked to be what directory/name names */
  int directory;    /* the directory the kernel opened it in */
  int lock;         /* the lock file, held with flock() */
  int created;      /* this edit made the file (a set of a missing file) */
  char name[256];   /* the file's name in directory */
  char lockName[256];
} editFile;

/* Opens path as open() does (made when missing if create), refuses a file
 * that is not regular or has been deleted, and locks it, waiting at most
 * waitSeconds for another edit. STATUS_DONE, or STATUS_TROUBLE after a
 * message. */
int editOpen(editFile *file, const char *path, int create, long waitSeconds);
/* The file's bytes, read from the checked descriptor, in a malloc() block
 * one byte longer, terminated; NULL after a message. */
char *editRead(const editFile *file, size_t *length);
/* Replaces the file with text under the lock. STATUS_DONE or STATUS_TROUBLE
 * after a message. */
int editReplace(const editFile *file, const char *text, size_t length);
/* Ends the edit: a file it made goes again unless status is STATUS_DONE;
 * the lock file is removed and released. */
void editClose(editFile *file, int status);

/* commands.c */
int getCommand(const char *path, char *section, char *name);
int setCommand(const char *path, char *section, char *name, char *value, long waitSeconds);
int delCommand(const char *path, char *section, char *name, long waitSeconds);
int checkCommand(const char *path);
int formatCommand(const char *path);

#endif
