/* merge3: the vendor's changes from BASE to THEIRS applied to OURS, property
 * by property, by the library's iniTextMerge(); the merged text printed, or
 * saved over OURS under the edit's lock, or what would be done listed. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

/* Prints bytes with control characters escaped, so that a value of several
 * lines stays on the message's line. */
static void putText(FILE *to, const char *bytes, size_t length) {
  size_t i;
  for (i = 0; i < length; ++i) {
    const unsigned char c = (unsigned char)bytes[i];
    if (c == '\n') {
      fputs("\\n", to);
    } else if (c == '\t') {
      fputs("\\t", to);
    } else if (c < 0x20 || c == 0x7F) {
      fprintf(to, "\\x%02X", c);
    } else {
      fputc(c, to);
    }
  }
}

static void putValue(FILE *to, const char *bytes, size_t length) {
  fputc('\'', to);
  putText(to, bytes, length);
  fputc('\'', to);
}

typedef struct noteContext {
  const char *ours; /* OURS's path, for the notes */
  int dryRun;
} noteContext;

static const char *const kindWords[] = {"applied", "added", "removed", "kept", "conflict"};

/* "OURS:LINE: [section] name: " */
static void putWhere(FILE *to, const noteContext *context, const iniMergeNote *note) {
  putName(to, context->ours);
  if (note->line > 0 || note->ours != NULL) {
    fprintf(to, ":%zu", note->line);
  }
  fputs(": [", to);
  putText(to, note->section, note->sectionLength);
  fputc(']', to);
  if (note->nameLength > 0) {
    fputs(note->part == INI_MERGE_DEFAULT ? " #" : " ", to);
    putText(to, note->name, note->nameLength);
  }
}

/* What was kept against the new version, as the conflict message says it:
 * "kept 'ours', the new version has 'theirs' (was 'base')". */
static void putKept(FILE *to, const iniMergeNote *note) {
  if (note->ours != NULL) {
    fputs("kept ", to);
    putValue(to, note->ours, note->oursLength);
  } else {
    fputs("kept it removed", to);
  }
  if (note->theirs != NULL) {
    fputs(", the new version has ", to);
    putValue(to, note->theirs, note->theirsLength);
  } else {
    fputs(", the new version removes it", to);
  }
  if (note->base != NULL) {
    fputs(" (was ", to);
    putValue(to, note->base, note->baseLength);
    fputc(')', to);
  } else {
    fputs(" (new in both)", to);
  }
}

static int printNote(const iniMergeNote *note, void *data) {
  const noteContext *context = data;
  FILE *to = context->dryRun ? stdout : stderr;
  if (!context->dryRun && note->kind != INI_MERGE_CONFLICT && note->kind != INI_MERGE_KEPT) {
    return 1;
  }
  fputs(context->dryRun ? kindWords[note->kind] : "inistore:", to);
  fputc(' ', to);
  putWhere(to, context, note);
  if (note->part == INI_MERGE_SECTION) {
    fputc('\n', to);
    return 1;
  }
  fputs(": ", to);
  if (note->part == INI_MERGE_COMMENTS) {
    fputs("the comment lines above", to);
  } else if (note->kind == INI_MERGE_KEPT || note->kind == INI_MERGE_CONFLICT) {
    putKept(to, note);
  } else if (note->kind == INI_MERGE_ADDED) {
    putValue(to, note->theirs, note->theirsLength);
  } else if (note->kind == INI_MERGE_REMOVED) {
    putValue(to, note->ours, note->oursLength);
  } else {
    putValue(to, note->ours, note->oursLength);
    fputs(" -> ", to);
    putValue(to, note->theirs, note->theirsLength);
  }
  fputc('\n', to);
  return 1;
}

/* The merged text, or NULL after a message naming the file at fault. */
static char *merged(const char *paths[3], const char *texts[3], const size_t lengths[3], int dryRun,
                    size_t *length, iniMergeReport *report) {
  noteContext context;
  char *text;
  context.ours = paths[0];
  context.dryRun = dryRun;
  text = iniTextMerge(texts[0], lengths[0], texts[1], lengths[1], texts[2], lengths[2],
                      commandFlags(paths[0]), printNote, &context, length, report);
  if (text == NULL) {
    const int error = errno;
    if (error == EBADMSG && report->text >= 0 && report->text <= 2) {
      readError(paths[report->text], &report->read, error);
    } else if (error == EINVAL && report->text == INI_MERGE_OURS && report->read.line > 0) {
      /* Samba: OURS's last line ends in a `\` that is data, and a section
       * of THEIRS has no place that keeps it so. */
      fputs("inistore: ", stderr);
      putName(stderr, paths[0]);
      fprintf(stderr,
              ": line %zu ends in '\\', which a section added after it would continue in the "
              "%s dialect\n",
              report->read.line, commandDialectName(paths[0]));
    } else {
      fileError(paths[0], error == ENOMEM ? "out of memory" : strerror(error));
    }
  }
  return text;
}

int merge3Command(char **files, int count, const editOptions *options, int inPlace) {
  const char *paths[3] = {NULL, NULL, NULL};
  const char *texts[3] = {NULL, NULL, NULL};
  size_t lengths[3] = {0, 0, 0};
  fileText files3[3];
  int status = STATUS_TROUBLE;
  int i;
  editFile edit;
  iniMergeReport report;
  size_t length = 0;
  char *text = NULL;
  if (count != 3) {
    fputs(
        "inistore: merge3 takes [--in-place | --diff | --dry-run] OURS BASE|- THEIRS\n"
        "Try 'inistore --help' for more.\n",
        stderr);
    return STATUS_TROUBLE;
  }
  if (options->existing != EXISTING_NONE || options->list != NULL || (inPlace && options->dryRun)) {
    fputs(
        "inistore: merge3 takes --in-place, --diff or --dry-run, and --wait\n"
        "Try 'inistore --help' for more.\n",
        stderr);
    return STATUS_TROUBLE;
  }
  for (i = 0; i < 3; ++i) {
    paths[i] = files[i];
  }
  memset(files3, 0, sizeof files3);
  /* The notes go out in blocks, not a write for each piece of a line. */
  setvbuf(stderr, NULL, _IOFBF, BUFSIZ);
  if (inPlace) {
    if (editOpen(&edit, paths[0], 0, options->wait) != STATUS_DONE) {
      fflush(stderr);
      return STATUS_TROUBLE;
    }
    texts[0] = editRead(&edit, &lengths[0]);
  } else if (readText(&files3[0], paths[0])) {
    texts[0] = files3[0].text;
    lengths[0] = files3[0].length;
  }
  if (texts[0] != NULL && (strcmp(paths[1], "-") == 0 || readText(&files3[1], paths[1])) &&
      readText(&files3[2], paths[2])) {
    texts[1] = files3[1].text;
    lengths[1] = files3[1].length;
    texts[2] = files3[2].text;
    lengths[2] = files3[2].length;
    text = merged(paths, texts, lengths, options->dryRun, &length, &report);
  }
  if (text != NULL) {
    status = report.counts[INI_MERGE_CONFLICT] > 0 ? STATUS_ABSENT : STATUS_DONE;
    if (inPlace && editReplace(&edit, text, length) != STATUS_DONE) {
      status = STATUS_TROUBLE;
    } else if (options->diff) {
      if (!unifiedDiff(stdout, paths[0], texts[0], lengths[0], text, length)) {
        fileError(paths[0], "out of memory");
        status = STATUS_TROUBLE;
      }
    } else if (!inPlace && !options->dryRun) {
      fwrite(text, 1, length, stdout);
    }
  }
  free(text);
  if (inPlace) {
    editClose(&edit);
  }
  for (i = 0; i < 3; ++i) {
    releaseText(&files3[i]);
  }
  fflush(stderr);
  return status;
}
