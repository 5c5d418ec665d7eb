/* The one file that set and del edit, through the library's edit (found,
 * locked, read and replaced by iniEditBegin() and iniEditCommit()), what the
 * command says when the edit is refused, and the signals that end an edit:
 * on SIGINT, SIGTERM, SIGHUP or SIGPIPE the edit's temporary file and lock
 * file go (iniEditCancel()) and the command ends by the signal. */
#define _POSIX_C_SOURCE 200809L /* sigaction() */

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "cli.h"

static const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
enum { ENDING_SIGNALS = sizeof endingSignals / sizeof endingSignals[0] };

/* The edit under way, for the handler of the ending signals. */
static iniEdit *volatile currentEdit;

static void endEdit(int signal) {
  iniEditCancel(currentEdit);
  /* The handler was reset to the default and the signal is not blocked
   * (SA_RESETHAND | SA_NODEFER): raising it again ends the process by it. */
  raise(signal);
}

void editSignals(void) {
  struct sigaction action;
  size_t i;
  memset(&action, 0, sizeof action);
  action.sa_handler = endEdit;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (i = 0; i < ENDING_SIGNALS; ++i) {
    struct sigaction before;
    /* A signal the caller ignored stays ignored, as nohup wants. */
    if (sigaction(endingSignals[i], NULL, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(endingSignals[i], &action, NULL);
    }
  }
}

/* Holds the ending signals back while the edit is handed over, so that the
 * handler sees an edit either whole or not at all. */
static void holdSignals(sigset_t *before) {
  sigset_t held;
  size_t i;
  sigemptyset(&held);
  for (i = 0; i < ENDING_SIGNALS; ++i) {
    sigaddset(&held, endingSignals[i]);
  }
  sigprocmask(SIG_BLOCK, &held, before);
}

static void putWhere(const char *path, const iniEditReport *report) {
  fputs("inistore: ", stderr);
  if (report->directory[0] != '\0') {
    putName(stderr, report->directory);
  } else {
    putName(stderr, path);
    fputs(": the file's directory", stderr);
  }
}

/* Says what stood in the way of a refused begin or commit. */
static int editError(const char *path, const iniEditReport *report, int error) {
  switch (report->part) {
    case INI_EDIT_AT_NAME:
      return fileError(path, error == ESTALE
                                 ? "replaced during the edit by a program that does not take "
                                   "inistore's lock; the edit was not saved"
                                 : "the file has been deleted");
    case INI_EDIT_AT_DIRECTORY:
      putWhere(path, report);
      fprintf(stderr, ": %s\n", strerror(error));
      return STATUS_TROUBLE;
    case INI_EDIT_AT_LOCK:
      fputs("inistore: ", stderr);
      putName(stderr, path);
      fputs(": ", stderr);
      putName(stderr, report->name);
      if (error == EEXIST) {
        fputs(
            " is not a lock file of inistore (an empty file of mode 0600 with one link, owned "
            "by the file's owner); the file is left alone\n",
            stderr);
      } else if (error == ELOOP) {
        fputs(" is a symbolic link, not a lock file of inistore; the file is left alone\n", stderr);
      } else if (error == EISDIR) {
        fputs(" is a directory, not a lock file of inistore; the file is left alone\n", stderr);
      } else {
        fprintf(stderr, ": %s\n", strerror(error));
      }
      return STATUS_TROUBLE;
    case INI_EDIT_AT_BUSY:
      return fileError(path, "gave up waiting for another edit to finish");
    default:
      if (error == EPERM) {
        return fileError(path,
                         "the new file cannot be given the owner and group of the old one "
                         "(Operation not permitted): only its owner or root can edit it");
      }
      return fileError(path, error == EINVAL   ? "not a regular file"
                             : error == ENOMEM ? "out of memory"
                                               : strerror(error));
  }
}

int editOpen(editFile *file, const char *path, int create, long waitSeconds) {
  const int flags = create ? INI_EDIT_CREATE : 0;
  const long total = waitSeconds * 1000L;
  long waited = 0;
  int announced = waitSeconds <= 1;
  iniEditReport report;
  file->path = path;
  file->edit = NULL;
  /* In steps of a tenth of a second, so that an ending signal is never held
   * back for long, and so that a wait of more than a second is announced. */
  for (;;) {
    sigset_t before;
    const long step = total - waited < 100 ? total - waited : 100;
    int error;
    holdSignals(&before);
    file->edit = iniEditBegin(path, flags, step, &report);
    error = errno;
    currentEdit = file->edit;
    sigprocmask(SIG_SETMASK, &before, NULL);
    if (file->edit != NULL) {
      return STATUS_DONE;
    }
    waited += step;
    if (report.part != INI_EDIT_AT_BUSY || waited >= total) {
      return editError(path, &report, error);
    }
    if (!announced && waited >= 1000) {
      fileError(path, "waiting for another edit to finish");
      announced = 1;
    }
  }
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
  sigset_t before;
  holdSignals(&before);
  currentEdit = NULL;
  iniEditRelease(file->edit);
  file->edit = NULL;
  sigprocmask(SIG_SETMASK, &before, NULL);
}
