/* get and check: the file is read into memory and scanned with iniTextScan(); nothing is stored
 * but, for the listings, one record per distinct section name or per distinct name of the section
 * asked for, hashed so that each line costs one look-up. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

static int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

/* Names compare as the find routines compare them: ASCII case aside. */
static int sameName(const char *a, size_t aLength, const char *b, size_t bLength) {
  size_t i;
  if (aLength != bLength) {
    return 0;
  }
  for (i = 0; i < aLength; ++i) {
    if (lower((unsigned char)a[i]) != lower((unsigned char)b[i])) {
      return 0;
    }
  }
  return 1;
}

static size_t hashName(const char *name, size_t length) {
  size_t hash = 2166136261u;
  size_t i;
  for (i = 0; i < length; ++i) {
    hash = (hash ^ (size_t)lower((unsigned char)name[i])) * 16777619u;
  }
  return hash;
}

/* A name seen: as first spelt, and where the last line of that name begins. */
typedef struct seenName {
  const char *name;
  size_t length;
  size_t lastLine; /* offset of that line's start in the text */
} seenName;

/* The names seen, in the order first seen, and a table of open addressing
 * over them (index + 1; 0 is a free slot), never more than half full. */
typedef struct nameSet {
  seenName *names;
  size_t count;
  size_t capacity;
  size_t *slots;
  size_t slotCount; /* a power of two */
} nameSet;

static void nameSetFree(nameSet *set) {
  free(set->names);
  free(set->slots);
}

static int nameSetGrow(nameSet *set) {
  const size_t slotCount = set->slotCount == 0 ? 64 : set->slotCount * 2;
  size_t *slots;
  size_t i;
  seenName *names;
  if (slotCount > ((size_t)-1) / 2 / sizeof *slots) {
    return 0;
  }
  slots = calloc(slotCount, sizeof *slots);
  names = realloc(set->names, slotCount / 2 * sizeof *names);
  if (slots == NULL || names == NULL) {
    free(slots);
    if (names != NULL) {
      set->names = names;
    }
    return 0;
  }
  for (i = 0; i < set->count; ++i) {
    size_t at = hashName(names[i].name, names[i].length) & (slotCount - 1);
    while (slots[at] != 0) {
      at = (at + 1) & (slotCount - 1);
    }
    slots[at] = i + 1;
  }
  free(set->slots);
  set->slots = slots;
  set->slotCount = slotCount;
  set->names = names;
  set->capacity = slotCount / 2;
  return 1;
}

/* Notes a line of name beginning at offset: a new name is added, a known one
 * gets this line as its last. 0 when the heap gave nothing. */
static int nameSetNote(nameSet *set, const char *name, size_t length, size_t offset) {
  size_t at;
  if (set->count == set->capacity && !nameSetGrow(set)) {
    return 0;
  }
  for (at = hashName(name, length) & (set->slotCount - 1); set->slots[at] != 0;
       at = (at + 1) & (set->slotCount - 1)) {
    seenName *seen = &set->names[set->slots[at] - 1];
    if (sameName(seen->name, seen->length, name, length)) {
      seen->lastLine = offset;
      return 1;
    }
  }
  set->slots[at] = set->count + 1;
  set->names[set->count].name = name;
  set->names[set->count].length = length;
  set->names[set->count].lastLine = offset;
  ++set->count;
  return 1;
}

/* What get looks for, and what it found. */
typedef struct search {
  const char *text;
  const char *section; /* NULL: list the section names */
  size_t sectionLength;
  const char *name; /* NULL: list the section's names */
  size_t nameLength;
  int all;                 /* print every value of name as it is met */
  const char *lineSection; /* the section of the last line looked at */
  int inSection;           /* whether lineSection is the one asked for */
  int found;               /* the section (or, with name, the property) */
  size_t lastLine;         /* with name: where the last of them begins */
  nameSet seen;            /* the listings */
  int noMemory;
} search;

static int isProperty(const iniLine *line) {
  return line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_BARE_NAME;
}

/* Prints the value of the property line at the start of text, its
 * continuation lines joined by LF. */
typedef struct valuePrint {
  int begun;
} valuePrint;

static int printPart(const iniLine *line, void *context) {
  valuePrint *print = context;
  if (!print->begun) {
    if (!isProperty(line)) {
      return 1; /* the blank line of the line end before it */
    }
    print->begun = 1;
    fwrite(line->value, 1, line->valueLength, stdout);
    return 1;
  }
  if (line->kind != INI_LINE_CONTINUATION) {
    return 0;
  }
  putchar('\n');
  fwrite(line->value, 1, line->valueLength, stdout);
  return 1;
}

/* Prints the value of the property whose line begins offset bytes into the
 * text, which has been scanned whole without a fault. The scan starts at
 * the line end before it, so that a line beginning with the bytes of a byte
 * order mark is read as in the whole text. */
static void printValue(const char *text, size_t length, size_t offset) {
  const size_t from = offset > 0 && text[offset - 1] == '\n' ? offset - 1 : 0;
  valuePrint print = {0};
  iniTextScan(text + from, length - from, COMMAND_READ, printPart, &print, NULL);
  putchar('\n');
}

static int lookAt(const iniLine *line, void *context) {
  search *s = context;
  const size_t offset = (size_t)(line->start - s->text);
  if (s->section == NULL) {
    if (line->kind == INI_LINE_SECTION && line->nameLength > 0 &&
        !nameSetNote(&s->seen, line->name, line->nameLength, offset)) {
      s->noMemory = 1;
      return 0;
    }
    return 1;
  }
  if (line->section != s->lineSection) {
    s->lineSection = line->section;
    s->inSection = sameName(line->section, line->sectionLength, s->section, s->sectionLength);
  }
  if (!s->inSection) {
    return 1;
  }
  if (line->kind == INI_LINE_SECTION) {
    s->found |= s->name == NULL;
    return 1;
  }
  if (!isProperty(line)) {
    return 1;
  }
  if (s->name == NULL) {
    s->found = 1;
    if (!nameSetNote(&s->seen, line->name, line->nameLength, offset)) {
      s->noMemory = 1;
      return 0;
    }
  } else if (sameName(line->name, line->nameLength, s->name, s->nameLength)) {
    s->found = 1;
    s->lastLine = offset;
  }
  return 1;
}

static int printAll(const iniLine *line, void *context) {
  search *s = context;
  if (s->all && line->kind == INI_LINE_CONTINUATION) {
    putchar('\n');
    fwrite(line->value, 1, line->valueLength, stdout);
    return 1;
  }
  if (s->all) {
    putchar('\n');
    s->all = 0;
  }
  if (line->section != s->lineSection) {
    s->lineSection = line->section;
    s->inSection = sameName(line->section, line->sectionLength, s->section, s->sectionLength);
  }
  if (s->inSection && isProperty(line) &&
      sameName(line->name, line->nameLength, s->name, s->nameLength)) {
    s->found = 1;
    s->all = 1;
    fwrite(line->value, 1, line->valueLength, stdout);
  }
  return 1;
}

/* Scans the whole text with handler; STATUS_DONE, or STATUS_TROUBLE after a
 * message. */
static int scanText(const char *path, const char *text, size_t length,
                    int (*handler)(const iniLine *, void *), search *s) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  if (iniTextScan(text, length, COMMAND_READ, handler, s, &report)) {
    return STATUS_DONE;
  }
  if (s != NULL && s->noMemory) {
    return fileError(path, "out of memory");
  }
  readError(path, &report, errno);
  return STATUS_TROUBLE;
}

int getCommand(const char *path, char *section, char *name, int all) {
  fileText file;
  search s;
  size_t i;
  int status;
  memset(&s, 0, sizeof s);
  if (section != NULL) {
    iniAllTrim(section);
    s.section = section;
    s.sectionLength = strlen(section);
  }
  if (name != NULL) {
    iniAllTrim(name);
    s.name = name;
    s.nameLength = strlen(name);
  }
  if (!readText(&file, path)) {
    return STATUS_TROUBLE;
  }
  s.text = file.text;
  status = scanText(path, file.text, file.length, all ? NULL : lookAt, all ? NULL : &s);
  if (status == STATUS_DONE && all) {
    s.lineSection = NULL;
    iniTextScan(file.text, file.length, COMMAND_READ, printAll, &s, NULL);
    if (s.all) {
      putchar('\n');
    }
  }
  if (status == STATUS_DONE && !all) {
    if (section == NULL) {
      for (i = 0; i < s.seen.count; ++i) {
        fwrite(s.seen.names[i].name, 1, s.seen.names[i].length, stdout);
        putchar('\n');
      }
    } else if (name == NULL) {
      for (i = 0; i < s.seen.count; ++i) {
        fwrite(s.seen.names[i].name, 1, s.seen.names[i].length, stdout);
        putchar('=');
        printValue(file.text, file.length, s.seen.names[i].lastLine);
      }
    } else if (s.found) {
      printValue(file.text, file.length, s.lastLine);
    }
  }
  if (status == STATUS_DONE && section != NULL && !s.found) {
    status = STATUS_ABSENT;
  }
  nameSetFree(&s.seen);
  releaseText(&file);
  return status;
}

int checkCommand(const char *path) {
  fileText file;
  int status;
  if (!readText(&file, path)) {
    return STATUS_TROUBLE;
  }
  status = scanText(path, file.text, file.length, NULL, NULL);
  releaseText(&file);
  return status;
}
