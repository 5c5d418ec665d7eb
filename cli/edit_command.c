/* set, del, rename and merge: the text edits of the library, one after the
 * other, on the bytes of the one file that editOpen() finds and locks, which
 * is then replaced once with the text they end with (or, with --dry-run,
 * read without the lock and left alone); format: the file as the store
 * writes it. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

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

/* A message on the file: "inistore: FILE: " and the text. */
static void fileSays(const char *path, const char *text) {
  fputs("inistore: ", stderr);
  putName(stderr, path);
  fputs(": ", stderr);
  fputs(text, stderr);
}

/* Says why a text cannot be written, naming the file's profile. */
static void unfit(const char *path, int part, int reason) {
  const char *name = commandDialectName(path);
  if (part == INI_PART_VALUE && reason == INI_CHECK_SPACE) {
    fileSays(path, "VALUE cannot begin or end with white space: the ");
    fprintf(stderr, "%s dialect has no way to write it, its readers trim it away\n", name);
  } else if (part == INI_PART_VALUE && reason != INI_CHECK_LINE_END) {
    fileSays(path, "VALUE has no spelling in the ");
    fprintf(stderr, "%s dialect (%s)\n", name,
            reason == INI_CHECK_COMMENT_START ? "a line of it would begin a comment"
                                              : "its readers would read it otherwise");
  } else if (reason == INI_CHECK_RESERVED_WORD) {
    fileSays(path, "NAME is a word of the ");
    fprintf(stderr,
            "%s dialect: its readers take it for a value of their own and refuse the file\n", name);
  } else if (strcmp(name, "plain") != 0 &&
             (reason == INI_CHECK_RESERVED || reason == INI_CHECK_SEPARATOR)) {
    fileSays(path, part == INI_PART_SECTION ? "SECTION" : "NAME");
    fprintf(stderr,
            " cannot be written as it is in the %s dialect: its readers give a byte of it a "
            "meaning of their own, or refuse it\n",
            name);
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

/* One edit of the text. */
enum {
  CHANGE_SET,      /* name NULL: the section; value NULL: a bare name */
  CHANGE_DEL,      /* name NULL: the whole section */
  CHANGE_RENAME,   /* value: the new name of the section, or of name */
  CHANGE_LIST_ADD, /* value: the item added to name's list */
  CHANGE_LIST_DEL, /* value: the item removed from it */
  CHANGE_CHECK     /* none: the text is only read for its faults */
};

typedef struct change {
  int kind;
  const char *section;
  const char *name;
  const char *value;
} change;

/* What is asked of the file as a whole. */
typedef struct editJob {
  const char *path;
  int flags; /* the file's: COMMAND_READ and its profile */
  const editOptions *options;
  const change *changes;
  size_t count;
  int create; /* a missing file is edited as empty */
} editJob;

/* What a refused edit was setting, for its message. */
enum { SETTING_NONE, SETTING_VALUE, SETTING_BARE };

/* The status of a refused library edit, after a message where one is due;
 * setting: a SETTING_, for a set that writable() let by. */
static int editFailure(const char *path, const iniReadReport *report, int error, int setting) {
  if (error == ENOENT) {
    return STATUS_ABSENT;
  }
  if (error == EBADMSG) {
    readError(path, report, error);
  } else if (error == ENOMEM) {
    fileError(path, "out of memory");
  } else if (error == EEXIST) {
    fileError(path, "the new name is there already");
  } else if (error == EINVAL && report->fault == INI_FAULT_INVALID && report->line > 0) {
    /* Samba: the text's last line ends in a `\` that is data, and a new
     * section has no place that keeps it so. */
    fileSays(path, "");
    fprintf(stderr,
            "line %zu ends in '\\', which a line after it would continue in the %s "
            "dialect\n",
            report->line, commandDialectName(path));
  } else if (error == EINVAL && setting == SETTING_BARE) {
    fileSays(path, "the ");
    fprintf(stderr, "%s dialect has no names without a value\n", commandDialectName(path));
  } else if (error == EINVAL && setting == SETTING_VALUE) {
    /* The line it would stand on refuses it (a quoted php value before a
     * comment that holds a quote). */
    fileSays(path, "VALUE has no spelling on that line in the ");
    fprintf(stderr, "%s dialect (its readers would read it otherwise)\n", commandDialectName(path));
  } else {
    fileError(path, strerror(error));
  }
  return STATUS_TROUBLE;
}

/* Collects the value of the occurrence a look-up hands over, as the file's
 * owner reads it (iniLineDecode()), in a malloc() block. */
typedef struct found {
  int flags;
  char *value; /* NULL until found */
  size_t length;
  int continued;
} found;

static int takeValue(const iniLine *line, void *context) {
  found *value = context;
  size_t length;
  if (line->kind == INI_LINE_CONTINUATION) {
    value->continued = 1;
    return 1;
  }
  length = iniLineDecode(line, value->flags, NULL, 0);
  free(value->value);
  value->value = malloc(length + 1);
  if (value->value == NULL) {
    errno = ENOMEM;
    return 0;
  }
  value->length = iniLineDecode(line, value->flags, value->value, length);
  return 1;
}

static int isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

/* Whether [at, end) trimmed is item. */
static int sameItem(const char *at, const char *end, const char *item) {
  const size_t length = strlen(item);
  while (at < end && isSpace(*at)) {
    ++at;
  }
  while (end > at && isSpace(end[-1])) {
    --end;
  }
  return (size_t)(end - at) == length && memcmp(at, item, length) == 0;
}

/* The value with item added at its end (add) or taken out, in a malloc()
 * block; NULL with *same set when the value stays as it is (the item there
 * already, or not there to take out), or NULL for an empty heap. A new item
 * follows the separator with the spacing that the value's first separator
 * has, or for the default separator in a value without one, ", ". */
static char *listEdit(const char *value, size_t length, const char *item, const char *separator,
                      int add, int *same) {
  const size_t sepLength = strlen(separator);
  const char *end = value + length;
  const char *at = value;
  const char *firstSep = NULL;
  char *edited;
  *same = 0;
  for (;;) {
    const char *next = NULL;
    const char *search;
    for (search = at; next == NULL && search + sepLength <= end; ++search) {
      if (memcmp(search, separator, sepLength) == 0) {
        next = search;
      }
    }
    if (next == NULL) {
      next = end;
    }
    if (firstSep == NULL && next < end) {
      firstSep = next;
    }
    if (sameItem(at, next, item)) {
      const char *cutFrom;
      const char *cutTo;
      if (add) {
        *same = 1;
        return NULL;
      }
      if (next < end) { /* the item and the separator after it, with its spacing */
        cutFrom = at;
        while (at != value && cutFrom < next && isSpace(*cutFrom)) {
          ++cutFrom;
        }
        cutTo = next + sepLength;
        while (cutTo < end && isSpace(*cutTo)) {
          ++cutTo;
        }
      } else if (at != value) { /* the last: the separator before it goes */
        cutFrom = at - sepLength;
        while (cutFrom > value && isSpace(cutFrom[-1])) {
          --cutFrom;
        }
        cutTo = end;
      } else {
        cutFrom = value;
        cutTo = end;
      }
      edited = malloc(length + 1);
      if (edited != NULL) {
        const size_t before = (size_t)(cutFrom - value);
        memcpy(edited, value, before);
        memcpy(edited + before, cutTo, (size_t)(end - cutTo));
        edited[before + (size_t)(end - cutTo)] = '\0';
      }
      return edited;
    }
    if (next >= end) {
      break;
    }
    at = next + sepLength;
  }
  if (!add) {
    *same = 1;
    return NULL;
  }
  {
    const size_t itemLength = strlen(item);
    const char *space = "";
    size_t spaceLength = 0;
    size_t before = 0;
    if (firstSep != NULL) {
      const char *after = firstSep + sepLength;
      while (after < end && isSpace(*after)) {
        ++after;
      }
      space = firstSep + sepLength;
      spaceLength = (size_t)(after - space);
      while (firstSep - before > value && isSpace(firstSep[-1 - (long)before])) {
        ++before;
      }
    } else if (strcmp(separator, ",") == 0) {
      space = " ";
      spaceLength = 1;
    }
    edited = malloc(length + before + sepLength + spaceLength + itemLength + 1);
    if (edited == NULL) {
      return NULL;
    }
    if (length == 0) {
      memcpy(edited, item, itemLength + 1);
      return edited;
    }
    memcpy(edited, value, length);
    memcpy(edited + length, firstSep != NULL ? firstSep - before : "", before);
    memcpy(edited + length + before, separator, sepLength);
    memcpy(edited + length + before + sepLength, space, spaceLength);
    memcpy(edited + length + before + sepLength + spaceLength, item, itemLength + 1);
  }
  return edited;
}

/* A list edit as a set of the whole value: the new value in *value (a
 * malloc() block), or STATUS_DONE with *value NULL when nothing changes. */
static int listValue(const editJob *job, const char *text, size_t length, const change *step,
                     char **value) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  found current = {0, NULL, 0, 0};
  const int add = step->kind == CHANGE_LIST_ADD;
  int same = 0;
  *value = NULL;
  current.flags = job->flags;
  if (!iniTextLookup(text, length, job->flags, step->section, step->name, takeValue, &current,
                     &report)) {
    const int status =
        editFailure(job->path, &report, errno == ECANCELED ? ENOMEM : errno, SETTING_NONE);
    free(current.value);
    if (status != STATUS_ABSENT || !add) {
      return status;
    }
    current.value = NULL;
    current.length = 0;
  }
  if (current.continued) {
    free(current.value);
    return fileError(job->path, "a value with continuation lines takes no list items");
  }
  *value = listEdit(current.value != NULL ? current.value : "", current.length, step->value,
                    job->options->list, add, &same);
  free(current.value);
  if (*value == NULL && !same) {
    return fileError(job->path, "out of memory");
  }
  if (same && !add && job->options->existing != EXISTING_NONE) {
    fputs("inistore: ", stderr);
    putName(stderr, job->path);
    fputs(": no item ", stderr);
    putQuoted(stderr, step->value);
    fputs(" in ", stderr);
    putQuoted(stderr, step->name);
    fputs(" (--existing)\n", stderr);
  }
  return same && !add ? STATUS_ABSENT : STATUS_DONE;
}

/* The message and status of --existing for what is missing. */
static int missing(const char *path, const change *step, int kind) {
  fputs("inistore: ", stderr);
  putName(stderr, path);
  if (kind == EXISTING_SECTION) {
    fputs(": no section ", stderr);
    putQuoted(stderr, step->section);
  } else {
    fputs(": no ", stderr);
    putQuoted(stderr, step->name);
    fputs(" in section ", stderr);
    putQuoted(stderr, step->section);
  }
  fputs(" (--existing)\n", stderr);
  return STATUS_ABSENT;
}

/* What --existing asks to be there before the step, looked up in text. */
static int existingFor(const editJob *job, const char *text, size_t length, const change *step) {
  const int level = job->options->existing;
  if (level >= EXISTING_SECTION &&
      !iniTextLookup(text, length, job->flags, step->section, NULL, NULL, NULL, NULL)) {
    return errno == ENOENT ? missing(job->path, step, EXISTING_SECTION) : STATUS_DONE;
  }
  if (level >= EXISTING_NAME && step->name != NULL &&
      !iniTextLookup(text, length, job->flags, step->section, step->name, NULL, NULL, NULL)) {
    return errno == ENOENT ? missing(job->path, step, EXISTING_NAME) : STATUS_DONE;
  }
  return STATUS_DONE;
}

static int settingOf(const change *step) {
  if (step->kind == CHANGE_DEL || step->kind == CHANGE_RENAME || step->name == NULL) {
    return SETTING_NONE;
  }
  return step->value != NULL ? SETTING_VALUE : SETTING_BARE;
}

/* One step on text: the new text in *edited (a malloc() block), or NULL
 * with STATUS_ABSENT when there was nothing to remove or rename. */
static int applyStep(const editJob *job, const char *text, size_t length, const change *step,
                     char **edited, size_t *newLength) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  char *value = NULL;
  int status = existingFor(job, text, length, step);
  *edited = NULL;
  if (status != STATUS_DONE) {
    return status;
  }
  switch (step->kind) {
    case CHANGE_SET:
      *edited = step->name == NULL
                    ? iniTextSectionSet(text, length, job->flags, step->section, newLength, &report)
                : step->value == NULL ? iniTextBareSet(text, length, job->flags, step->section,
                                                       step->name, newLength, &report)
                                      : iniTextSet(text, length, job->flags, step->section,
                                                   step->name, step->value, newLength, &report);
      break;
    case CHANGE_CHECK:
      if (!iniTextScan(text, length, job->flags, NULL, NULL, &report)) {
        return editFailure(job->path, &report, errno, SETTING_NONE);
      }
      return STATUS_DONE;
    case CHANGE_DEL:
      *edited =
          iniTextRemove(text, length, job->flags, step->section, step->name, newLength, &report);
      break;
    case CHANGE_RENAME:
      *edited = iniTextRename(text, length, job->flags, step->section, step->name, step->value,
                              newLength, &report);
      break;
    default:
      status = listValue(job, text, length, step, &value);
      if (value == NULL) {
        return status;
      }
      *edited = iniTextSet(text, length, job->flags, step->section, step->name, value, newLength,
                           &report);
      free(value);
      break;
  }
  return *edited != NULL ? status : editFailure(job->path, &report, errno, settingOf(step));
}

/* The text with every step made: *edited is text itself or a malloc()
 * block. STATUS_ABSENT when some step found nothing to remove or rename
 * (the others are made), with --existing a refusal of the whole. */
static int applySteps(const editJob *job, const char *text, size_t length, char **edited,
                      size_t *newLength) {
  const char *current = text;
  iniTextChange *changes;
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  size_t missed = 0;
  int plain = job->options->existing == EXISTING_NONE && job->count > 0;
  size_t currentLength = length;
  int status = STATUS_DONE;
  size_t i;
  *edited = NULL;
  for (i = 0; plain && i < job->count; ++i) {
    plain = job->changes[i].kind == CHANGE_SET || job->changes[i].kind == CHANGE_DEL;
  }
  if (plain) {
    /* Sets and removals only: all of them in one pass over the text. */
    changes = malloc(sizeof *changes * job->count);
    if (changes == NULL) {
      return fileError(job->path, "out of memory");
    }
    for (i = 0; i < job->count; ++i) {
      const change *step = &job->changes[i];
      changes[i].kind = step->kind == CHANGE_SET ? INI_CHANGE_SET : INI_CHANGE_REMOVE;
      changes[i].section = step->section;
      changes[i].name = step->name;
      changes[i].value = step->kind == CHANGE_SET ? step->value : NULL;
    }
    *edited =
        iniTextEdit(text, length, job->flags, changes, job->count, &missed, newLength, &report);
    free(changes);
    if (*edited == NULL) {
      return editFailure(job->path, &report, errno, settingOf(&job->changes[0]));
    }
    return missed > 0 ? STATUS_ABSENT : STATUS_DONE;
  }
  for (i = 0; i < job->count; ++i) {
    char *next = NULL;
    size_t nextLength = 0;
    const int stepStatus =
        applyStep(job, current, currentLength, &job->changes[i], &next, &nextLength);
    if (stepStatus == STATUS_TROUBLE ||
        (stepStatus == STATUS_ABSENT && job->options->existing != EXISTING_NONE)) {
      if (current != text) {
        free((char *)current);
      }
      return stepStatus;
    }
    if (stepStatus == STATUS_ABSENT) {
      status = STATUS_ABSENT;
    }
    if (next != NULL) {
      if (current != text) {
        free((char *)current);
      }
      current = next;
      currentLength = nextLength;
    }
  }
  *edited = (char *)current;
  *newLength = currentLength;
  return status;
}

/* Prints the diff of the edit when asked: 1, or 0 after a message. */
static int printDiff(const editJob *job, const char *text, size_t length, const char *edited,
                     size_t newLength) {
  if ((!job->options->diff && !job->options->dryRun) ||
      unifiedDiff(stdout, job->path, text, length, edited, newLength)) {
    return 1;
  }
  fileError(job->path, "out of memory");
  return 0;
}

/* --dry-run: the file read without the lock (a missing one as empty when
 * the edit would create it), the steps made and their diff printed. */
static int dryRun(const editJob *job) {
  fileText file = {NULL, 0};
  struct stat status;
  char *edited = NULL;
  size_t newLength = 0;
  int result;
  if (stat(job->path, &status) != 0 && errno == ENOENT && job->create) {
    file.text = calloc(1, 1);
    if (file.text == NULL) {
      return fileError(job->path, "out of memory");
    }
  } else if (!readText(&file, job->path)) {
    return STATUS_TROUBLE;
  }
  result = applySteps(job, file.text, file.length, &edited, &newLength);
  if (edited != NULL && !printDiff(job, file.text, file.length, edited, newLength)) {
    result = STATUS_TROUBLE;
  }
  if (edited != file.text) {
    free(edited);
  }
  releaseText(&file);
  return result;
}

/* Finds, opens and locks the file, reads it, makes every step and replaces
 * the file once when its bytes change, all under the lock. */
static int runJob(const editJob *job) {
  editFile file;
  size_t length = 0;
  size_t newLength = 0;
  const char *text;
  char *edited = NULL;
  int status;
  int result;
  if (job->options->existing != EXISTING_NONE && job->create) {
    struct stat there;
    if (stat(job->path, &there) != 0 && errno == ENOENT) {
      fileError(job->path, "No such file or directory (--existing)");
      return STATUS_ABSENT;
    }
  }
  if (job->options->dryRun) {
    return dryRun(job);
  }
  status = editOpen(&file, job->path, job->create, job->options->wait);
  if (status != STATUS_DONE) {
    return status;
  }
  text = editRead(&file, &length);
  result = text == NULL ? STATUS_TROUBLE : applySteps(job, text, length, &edited, &newLength);
  if (edited != NULL) {
    status = editReplace(&file, edited, newLength);
    if (status == STATUS_DONE && !printDiff(job, text, length, edited, newLength)) {
      status = STATUS_TROUBLE;
    }
    if (status != STATUS_DONE) {
      result = status;
    }
  }
  if (edited != text) {
    free(edited);
  }
  editClose(&file);
  return result;
}

/* Trims SECTION and NAME and checks that the file could hold them and
 * VALUE, which is taken whole: one with white space at an end is written as
 * the dialect spells it, or refused. */
static int takeWords(const char *path, char *section, char *name, const char *value) {
  trimSection(path, section);
  if (name != NULL) {
    iniAllTrim(name);
  }
  return writable(path, section, name != NULL ? name : "", value != NULL ? value : "");
}

int setCommand(const char *path, char **words, int count, const editOptions *options) {
  editJob job = {path, commandFlags(path), options, NULL, 0, 1};
  change *changes = malloc(sizeof *changes * (size_t)(count + 1));
  int status;
  int i;
  if (changes == NULL) {
    return fileError(path, "out of memory");
  }
  /* SECTION; SECTION NAME; SECTION NAME VALUE [NAME VALUE]... */
  for (i = 1; i == 1 || i < count; i += 2) {
    change *step = &changes[job.count++];
    char *name = i < count ? words[i] : NULL;
    char *value = i + 1 < count ? words[i + 1] : NULL;
    step->kind = options->list != NULL ? CHANGE_LIST_ADD : CHANGE_SET;
    step->section = words[0];
    step->name = name;
    step->value = value;
    if (options->list != NULL && value != NULL) {
      iniAllTrim(value); /* an item of the list, compared trimmed */
    }
    if (!takeWords(path, words[0], name, value)) {
      free(changes);
      return STATUS_TROUBLE;
    }
    if (name != NULL && value == NULL && *name == '\0') {
      free(changes);
      return fileError(path, "a name without a value cannot be empty");
    }
    if (name != NULL && *name == '\0') {
      free(changes);
      return fileError(path, "NAME cannot be empty");
    }
  }
  job.changes = changes;
  status = runJob(&job);
  free(changes);
  return status;
}

/* A section or name that no line can hold is in no file: once the file is
 * found and read whole, the answer is that it is absent, as for any other
 * name (the library refuses it, which counts as absent here). */
int delCommand(const char *path, char **words, int count, const editOptions *options) {
  editJob job = {path, commandFlags(path), options, NULL, 0, 0};
  change *changes = malloc(sizeof *changes * (size_t)(count + 1));
  const int list = options->list != NULL;
  int unfitSection;
  int absent;
  int status;
  int i;
  if (changes == NULL) {
    return fileError(path, "out of memory");
  }
  trimSection(path, words[0]);
  unfitSection = check(path, INI_PART_SECTION, words[0]) != INI_CHECK_FITS;
  absent = unfitSection;
  /* SECTION; SECTION NAME [NAME]...; --list: SECTION NAME ITEM [NAME ITEM]...
   * A name that no line can hold is left out, as absent. */
  for (i = 1; !unfitSection && (i == 1 || i < count); i += list ? 2 : 1) {
    change *step = &changes[job.count];
    step->kind = list ? CHANGE_LIST_DEL : CHANGE_DEL;
    step->section = words[0];
    step->name = i < count ? words[i] : NULL;
    step->value = list ? words[i + 1] : NULL;
    if (list) {
      iniAllTrim(words[i + 1]);
    }
    if (step->name != NULL) {
      iniAllTrim(words[i]);
      if (check(path, INI_PART_NAME, words[i]) != INI_CHECK_FITS) {
        if (options->existing != EXISTING_NONE) {
          status = missing(path, step, EXISTING_NAME);
          free(changes);
          return status;
        }
        absent = 1;
        continue;
      }
    }
    ++job.count;
  }
  if (absent && job.count == 0 && options->existing != EXISTING_NONE) {
    change section = {CHANGE_DEL, words[0], NULL, NULL};
    free(changes);
    return missing(path, &section, EXISTING_SECTION);
  }
  /* Still found and read when something was left out, so that a missing
   * file or a fault is said. */
  if (absent) {
    change *step = &changes[job.count++];
    step->kind = CHANGE_CHECK;
    step->section = words[0];
    step->name = NULL;
    step->value = NULL;
  }
  job.changes = changes;
  status = runJob(&job);
  free(changes);
  return status == STATUS_DONE && absent ? STATUS_ABSENT : status;
}

int renameCommand(const char *path, char **words, int count, const editOptions *options) {
  change step;
  editJob job = {path, commandFlags(path), options, NULL, 1, 0};
  char *name = count == 3 ? words[1] : NULL;
  char *newName = words[count - 1];
  if (!takeWords(path, words[0], name, NULL)) {
    return STATUS_TROUBLE;
  }
  if (name == NULL) {
    trimSection(path, newName);
  } else {
    iniAllTrim(newName);
  }
  if (!writable(path, name == NULL ? newName : words[0], name == NULL ? "" : newName, "")) {
    return STATUS_TROUBLE;
  }
  if (*newName == '\0' || (name == NULL ? *words[0] == '\0' : *name == '\0')) {
    return fileError(path, name == NULL ? "a section renamed needs a header: SECTION and NEW "
                                          "cannot be empty"
                                        : "NAME and NEW cannot be empty");
  }
  step.kind = CHANGE_RENAME;
  step.section = words[0];
  step.name = name;
  step.value = newName;
  job.changes = &step;
  return runJob(&job);
}

/* The snippet of a merge, read into steps: a set of the section for each
 * header (so that an empty section is made too), a set for each property
 * and each name without a value. It is read in FILE's dialect, and its
 * texts are copied out, terminated, into one block: each value as that
 * dialect's owner reads it, which the set spells again for FILE. */
typedef struct snippet {
  int flags;
  change *changes;
  size_t count;
  size_t room;
  char *texts; /* every text of the steps, terminated, one after the other */
  size_t used;
  size_t line; /* of a continuation line, which cannot be merged */
} snippet;

static const char *copyText(snippet *into, const char *text, size_t length) {
  char *copy = into->texts + into->used;
  memcpy(copy, text, length);
  copy[length] = '\0';
  into->used += length + 1;
  return copy;
}

static int takeSnippetLine(const iniLine *line, void *context) {
  snippet *into = context;
  change *step;
  if (line->kind == INI_LINE_CONTINUATION) {
    into->line = line->number;
    return 0;
  }
  if (line->kind != INI_LINE_SECTION && line->kind != INI_LINE_PROPERTY &&
      line->kind != INI_LINE_BARE_NAME) {
    return 1;
  }
  step = &into->changes[into->count++];
  step->kind = CHANGE_SET;
  step->section = copyText(into, line->section, line->sectionLength);
  step->name = line->kind == INI_LINE_SECTION ? NULL : copyText(into, line->name, line->nameLength);
  step->value = NULL;
  if (line->kind == INI_LINE_PROPERTY) {
    /* A property line's part decodes no longer than it is written. */
    char *value = into->texts + into->used;
    const size_t length = iniLineDecode(line, into->flags, value, line->valueLength);
    value[length] = '\0';
    into->used += length + 1;
    step->value = value;
  }
  return 1;
}

int mergeCommand(const char *path, const char *snippetPath, const editOptions *options) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  editJob job = {path, commandFlags(path), options, NULL, 0, 1};
  snippet into = {0, NULL, 0, 0, NULL, 0, 0};
  fileText file = {NULL, 0};
  size_t lines = 1;
  size_t i;
  int status;
  const char *source = strcmp(snippetPath, "-") == 0 ? "/dev/stdin" : snippetPath;
  into.flags = job.flags;
  if (!readText(&file, source)) {
    return STATUS_TROUBLE;
  }
  for (i = 0; i < file.length; ++i) {
    lines += file.text[i] == '\n';
  }
  /* Each line gives one step at most, and its texts fit in three copies
   * of it with their terminators. */
  into.changes = malloc(sizeof *into.changes * lines);
  into.texts = malloc(3 * (file.length + lines));
  if (into.changes == NULL || into.texts == NULL) {
    status = fileError(path, "out of memory");
  } else if (!iniTextScan(file.text, file.length, job.flags, takeSnippetLine, &into, &report)) {
    if (errno == ECANCELED) {
      fprintf(stderr, "inistore: ");
      putName(stderr, snippetPath);
      fprintf(stderr, ":%zu: a value with continuation lines cannot be merged\n", into.line);
      status = STATUS_TROUBLE;
    } else {
      readError(snippetPath, &report, errno);
      status = STATUS_TROUBLE;
    }
  } else {
    job.changes = into.changes;
    job.count = into.count;
    status = runJob(&job);
  }
  free(into.changes);
  free(into.texts);
  releaseText(&file);
  return status;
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
