/* The one file that set and del edit, through the library's edit (found,
 * locked, read and replaced by iniEditBegin() and iniEditCommit()), and what
 * the command says when the edit is refused. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "cli.h"

/* Says what stood in the way of a refused begin or commit. */
static int editError(const char *path, const iniEditReport *report, int error) {
  switch (report->part) {
    case INI_EDIT_AT_NAME:
      return fileError(path, error == ESTALE
                                 ? "replaced during the edit by a program that does not take "
                                   "inistore's lock; the edit was not saved"
                                 : "the file has been deleted");
    case INI_EDIT_AT_DIRECTORY:
      return fileError(report->directory[0] != '\0' ? report->directory : "the file's directory",
                       strerror(error));
    case INI_EDIT_AT_LOCK:
      if (error == EEXIST) {
        fprintf(stderr,
                "inistore: %s: %s is not a lock file of inistore (an empty file of mode 0600 "
                "owned by this user); the file is left alone\n",
                path, report->name);
        return STATUS_TROUBLE;
      }
      return fileError(report->directory[0] != '\0' ? report->directory : "the file's directory",
                       strerror(error));
    case INI_EDIT_AT_BUSY:
      return fileError(path, "gave up waiting for another edit to finish");
    default:
      return fileError(path, error == EINVAL   ? "not a regular file"
                             : error == ENOMEM ? "out of memory"
                                               : strerror(error));
  }
}

int editOpen(editFile *file, const char *path, int create, long waitSeconds) {
  const int flags = create ? INI_EDIT_CREATE : 0;
  iniEditReport report;
  /* A second's wait first, so that a longer one can be announced. */
  file->path = path;
  file->edit = iniEditBegin(path, flags, waitSeconds > 1 ? 1000L : waitSeconds * 1000L, &report);
  if (file->edit == NULL && waitSeconds > 1 && report.part == INI_EDIT_AT_BUSY) {
    fileError(path, "waiting for another edit to finish");
    file->edit = iniEditBegin(path, flags, (waitSeconds - 1) * 1000L, &report);
  }
  if (file->edit == NULL) {
    return editError(path, &report, errno);
  }
  return STATUS_DONE;
}

const char *editRead(const editFile *file, size_t *length) {
  const char *text = iniEditRead(file->edit, length);
  if (text == NULL) {
    fileError(file->path, errno == ENOMEM ? "out of memory" : strerror(errno));
  }
  return text;
}

int editReplace(const editFile *file, const char *text, size_t length) {
  iniEditReport report;
  if (iniEditCommit(file->edit, text, length, &report)) {
    return STATUS_DONE;
  }
  return editError(file->path, &report, errno);
}

void editClose(editFile *file) {
  iniEditRelease(file->edit);
  file->edit = NULL;
}
