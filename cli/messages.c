/* What the command says on standard error when something goes wrong. */
#include <stdio.h>
#include <string.h>

#include "cli.h"

int fileError(const char *path, const char *reason) {
  fprintf(stderr, "inistore: %s: %s\n", path, reason);
  return STATUS_TROUBLE;
}

void readError(const char *path, const iniReadReport *report, int error) {
  if (report->fault == INI_FAULT_IO || report->fault == INI_FAULT_NONE) {
    fileError(path, strerror(error));
  } else if (report->line > 0) {
    fprintf(stderr, "inistore: %s:%zu: %s\n", path, report->line, iniFaultText(report->fault));
  } else {
    fileError(path, iniFaultText(report->fault));
  }
}

void cutWarning(const char *path, const iniReadReport *report) {
  if (report->cutTexts == 0) {
    return;
  }
  fprintf(stderr, "inistore: %s:%zu: warning: text longer than %d characters, read cut", path,
          report->firstCutLine, INI_TEXT_MAX);
  if (report->cutTexts > 1) {
    fprintf(stderr, " (the first of %zu)", report->cutTexts);
  }
  fputc('\n', stderr);
}
