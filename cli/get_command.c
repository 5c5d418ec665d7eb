/* get and check: the file is read into memory and looked up in with
 * iniTextLookup(), or scanned with iniTextScan(); the library finds the
 * occurrence readers take and lists the names, and this file prints them,
 * in one of the formats of get: lines (with -z, items ended by NUL), sh
 * (for a POSIX shell's eval) or JSON. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

/* What a listing is of. */
enum { LIST_SECTIONS, LIST_NAMES, LIST_VALUE, LIST_VALUES };

/* Prints what the look-up hands over. A value is printed as its lines come,
 * each line's part as the file's owner reads it (iniLineDecode()): the
 * property's own, then each continuation line's, after its joining bytes. */
typedef struct printer {
  const char *path;
  int format;
  int end;     /* after each item of lines: LF, or NUL for -z */
  int listing; /* a LIST_ kind */
  int begun;   /* a value is being printed */
  int items;   /* items printed so far */
  int flags;   /* the flags the file is read with: COMMAND_READ and the profile */
  /* systemd trims a value once its lines are joined, and none of its white
   * space is quoted: the white space that ends the parts printed so far is
   * held back until a part brings more than white space, and dropped when
   * the value ends. */
  int holdsSpace;
  char *held;
  size_t heldLength;
  size_t heldSize;
} printer;

/* A text in single quotes, which a POSIX shell takes as it is, each quote
 * of its own closed, escaped and opened again. */
static void putShellQuoted(const char *text, size_t length) {
  size_t i;
  putchar('\'');
  for (i = 0; i < length; ++i) {
    if (text[i] == '\'') {
      fputs("'\\''", stdout);
    } else {
      putchar(text[i]);
    }
  }
  putchar('\'');
}

static int isIdentifierByte(unsigned char c, int first) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (!first && c >= '0' && c <= '9');
}

/* A name as a shell variable: each byte that cannot stand in an identifier
 * becomes '_', and a name that begins with a digit (or is empty) gets a '_'
 * before it; said on standard error when the name changes. */
static void putShellName(const printer *print, const char *name, size_t length) {
  size_t i;
  int mapped = length == 0 || !isIdentifierByte((unsigned char)name[0], 1);
  if (mapped) {
    putchar('_');
  }
  for (i = 0; i < length; ++i) {
    const int fits = isIdentifierByte((unsigned char)name[i], 0);
    putchar(fits ? name[i] : '_');
    mapped |= !fits;
  }
  if (mapped) {
    fputs("inistore: ", stderr);
    putName(stderr, print->path);
    fprintf(stderr, ": warning: the name '%.*s' is no shell identifier, printed as ", (int)length,
            name);
    if (length == 0 || !isIdentifierByte((unsigned char)name[0], 1)) {
      fputc('_', stderr);
    }
    for (i = 0; i < length; ++i) {
      fputc(isIdentifierByte((unsigned char)name[i], 0) ? name[i] : '_', stderr);
    }
    fputc('\n', stderr);
  }
}

/* The length of the UTF-8 sequence at text (at most `left` bytes), or 0
 * when it is none: no overlong form, no surrogate, nothing past U+10FFFF. */
static size_t utf8Length(const unsigned char *text, size_t left) {
  const unsigned char c = text[0];
  size_t length;
  size_t i;
  unsigned long code;
  if (c < 0x80) {
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (left < length) {
    return 0;
  }
  for (i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) {
      return 0;
    }
    code = code << 6 | (text[i] & 0x3F);
  }
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
    return 0;
  }
  return length;
}

/* The bytes of a JSON string, without its quotes: valid UTF-8 as it is,
 * quotes, backslashes and control characters escaped, and each byte that is
 * not part of valid UTF-8 as \udcXX, the lone low surrogate that Python's
 * "surrogateescape" reads back as that byte. */
static void putJsonBytes(const char *text, size_t length) {
  const unsigned char *at = (const unsigned char *)text;
  const unsigned char *end = at + length;
  while (at < end) {
    const size_t sequence = utf8Length(at, (size_t)(end - at));
    if (sequence == 0) {
      printf("\\udc%02x", *at);
      ++at;
    } else if (*at == '"' || *at == '\\') {
      printf("\\%c", *at);
      ++at;
    } else if (*at == '\n') {
      fputs("\\n", stdout);
      ++at;
    } else if (*at == '\t') {
      fputs("\\t", stdout);
      ++at;
    } else if (*at < 0x20) {
      printf("\\u%04x", *at);
      ++at;
    } else {
      fwrite(at, 1, sequence, stdout);
      at += sequence;
    }
  }
}

static void putJsonString(const char *text, size_t length) {
  putchar('"');
  putJsonBytes(text, length);
  putchar('"');
}

/* Ends the value being printed, if any. */
static void endValue(printer *print) {
  print->heldLength = 0;
  if (!print->begun) {
    return;
  }
  if (print->format == FORMAT_SH) {
    putchar('\'');
  } else if (print->format == FORMAT_JSON) {
    putchar('"');
  }
  if (print->format != FORMAT_JSON && print->listing != LIST_VALUES) {
    putchar(print->format == FORMAT_LINES ? print->end : '\n');
  } else if (print->format == FORMAT_LINES) {
    putchar(print->end);
  }
  print->begun = 0;
}

static void putValuePart(const printer *print, const char *text, size_t length) {
  size_t i;
  if (print->format == FORMAT_JSON) {
    putJsonBytes(text, length);
    return;
  }
  if (print->format == FORMAT_LINES) {
    fwrite(text, 1, length, stdout);
    return;
  }
  for (i = 0; i < length; ++i) {
    if (text[i] == '\'') {
      fputs("'\\''", stdout);
    } else {
      putchar(text[i]);
    }
  }
}

static int isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* A part of a value whose ending white space is held back (holdsSpace). */
static void putHeldPart(printer *print, const char *text, size_t length) {
  size_t kept = length;
  while (kept > 0 && isSpace(text[kept - 1])) {
    --kept;
  }
  if (kept > 0) {
    if (print->heldLength > 0) {
      putValuePart(print, print->held, print->heldLength);
      print->heldLength = 0;
    }
    putValuePart(print, text, kept);
  }
  if (kept == length) {
    return;
  }
  if (print->heldLength + (length - kept) > print->heldSize) {
    const size_t size = 2 * (print->heldLength + (length - kept));
    char *grown = realloc(print->held, size);
    if (grown == NULL) {
      /* Printed now: the value may then end in white space systemd drops. */
      if (print->heldLength > 0) {
        putValuePart(print, print->held, print->heldLength);
      }
      putValuePart(print, text + kept, length - kept);
      print->heldLength = 0;
      return;
    }
    print->held = grown;
    print->heldSize = size;
  }
  memcpy(print->held + print->heldLength, text + kept, length - kept);
  print->heldLength += length - kept;
}

/* The line's part of the value, decoded, printed in the format. */
static void putDecoded(printer *print, const iniLine *line) {
  char small[512];
  char *buffer = small;
  const size_t length = iniLineDecode(line, print->flags, small, sizeof small);
  if (length > sizeof small) {
    buffer = malloc(length);
    if (buffer == NULL) {
      putValuePart(print, line->value, line->valueLength);
      return;
    }
    iniLineDecode(line, print->flags, buffer, length);
  }
  if (print->holdsSpace) {
    putHeldPart(print, buffer, length);
  } else {
    putValuePart(print, buffer, length);
  }
  if (buffer != small) {
    free(buffer);
  }
}

static int printLine(const iniLine *line, void *context) {
  printer *print = context;
  if (line->kind == INI_LINE_SECTION) {
    if (line->sectionLength > 0) {
      if (print->format == FORMAT_SH) {
        putchar(' ');
        putShellQuoted(line->section, line->sectionLength);
      } else {
        fwrite(line->section, 1, line->sectionLength, stdout);
        putchar(print->end);
      }
    }
    return 1;
  }
  if (line->kind == INI_LINE_CONTINUATION) {
    putDecoded(print, line);
    return 1;
  }
  endValue(print);
  if (print->format == FORMAT_JSON && print->items > 0) {
    putchar(',');
  }
  if (print->format == FORMAT_LINES) {
    if (print->listing == LIST_NAMES) {
      fwrite(line->name, 1, line->nameLength, stdout);
      putchar('=');
    }
  } else if (print->format == FORMAT_SH) {
    if (print->listing == LIST_VALUES) {
      putchar(' ');
    } else {
      putShellName(print, line->name, line->nameLength);
      putchar('=');
    }
    putchar('\'');
  } else {
    if (print->listing == LIST_NAMES) {
      putJsonString(line->name, line->nameLength);
      putchar(':');
    }
    putchar('"');
  }
  putDecoded(print, line);
  print->begun = 1;
  ++print->items;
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

/* One look-up, printed; 1, or 0 with errno. */
static int lookUp(const fileText *file, printer *print, const char *section, const char *name,
                  int flags, iniReadReport *report) {
  const int found = iniTextLookup(file->text, file->length, print->flags | flags, section, name,
                                  printLine, print, report);
  endValue(print);
  return found;
}

/* A section's names as a JSON object, after its name as a key. */
static int jsonSection(const fileText *file, printer *print, const char *section, size_t length,
                       iniReadReport *report) {
  print->listing = LIST_NAMES;
  print->items = 0;
  putJsonString(section, length);
  fputs(":{", stdout);
  if (!lookUp(file, print, section, NULL, 0, report)) {
    return 0;
  }
  putchar('}');
  return 1;
}

/* The whole file as JSON: the names before the first header under "", then
 * each section name once, in order, from one whole listing of the text. */
typedef struct jsonWhole {
  printer *print;
  int begun; /* the object of the file is open */
  int open;  /* a section's object is open */
  int sections;
} jsonWhole;

static int jsonWholeLine(const iniLine *line, void *context) {
  jsonWhole *whole = context;
  if (!whole->begun) {
    putchar('{');
    whole->begun = 1;
  }
  if (line->kind == INI_LINE_SECTION || !whole->open) {
    if (whole->open) {
      endValue(whole->print);
      putchar('}');
    }
    if (whole->sections++ > 0) {
      putchar(',');
    }
    whole->print->listing = LIST_NAMES;
    whole->print->items = 0;
    putJsonString(line->kind == INI_LINE_SECTION ? line->section : "",
                  line->kind == INI_LINE_SECTION ? line->sectionLength : 0);
    fputs(":{", stdout);
    whole->open = 1;
    if (line->kind == INI_LINE_SECTION) {
      return 1;
    }
  }
  return printLine(line, whole->print);
}

static int jsonFile(const fileText *file, printer *print, iniReadReport *report) {
  jsonWhole whole = {print, 0, 0, 0};
  /* A fault of the text is found before anything is handed over. */
  if (!iniTextLookup(file->text, file->length, print->flags | INI_LOOKUP_WHOLE, NULL, NULL,
                     jsonWholeLine, &whole, report)) {
    return 0;
  }
  if (!whole.begun) {
    putchar('{');
  }
  if (whole.open) {
    endValue(print);
    putchar('}');
  }
  fputs("}\n", stdout);
  return 1;
}

int getCommand(const char *path, char *section, char *name, int all, int format, int zero) {
  iniReadReport report = {0, INI_FAULT_NONE, 0, 0};
  printer print = {path, format, zero ? '\0' : '\n', LIST_SECTIONS, 0, 0, 0, 0, NULL, 0, 0};
  fileText file;
  int found;
  int error;
  print.listing = section == NULL ? LIST_SECTIONS
                  : name == NULL  ? LIST_NAMES
                  : all           ? LIST_VALUES
                                  : LIST_VALUE;
  print.flags = commandFlags(path);
  print.holdsSpace = (print.flags & INI_DIALECT_MASK) == INI_DIALECT_SYSTEMD;
  if (!readText(&file, path)) {
    return STATUS_TROUBLE;
  }
  if (format == FORMAT_JSON && section == NULL) {
    found = jsonFile(&file, &print, &report);
  } else if (format == FORMAT_JSON) {
    /* The keys are the words given, trimmed as the look-up trims them; the
     * look-up comes first, so that nothing is printed of what is absent. */
    trimSection(path, section);
    if (name != NULL) {
      iniAllTrim(name);
    }
    found = iniTextLookup(file.text, file.length, print.flags, section, name, NULL, NULL, &report);
    if (found && name == NULL) {
      putchar('{');
      found = jsonSection(&file, &print, section, strlen(section), &report);
      fputs("}\n", stdout);
    } else if (found) {
      putchar('{');
      putJsonString(section, strlen(section));
      fputs(":{", stdout);
      putJsonString(name, strlen(name));
      fputs(all ? ":[" : ":", stdout);
      found = lookUp(&file, &print, section, name, all ? INI_LOOKUP_EVERY : 0, &report);
      fputs(all ? "]}}\n" : "}}\n", stdout);
    }
  } else {
    if (format == FORMAT_SH && (section == NULL || all)) {
      fputs("set --", stdout);
    }
    found = lookUp(&file, &print, section, name, all ? INI_LOOKUP_EVERY : 0, &report);
    if (format == FORMAT_SH && (section == NULL || all)) {
      putchar('\n');
    }
  }
  error = errno;
  releaseText(&file);
  free(print.held);
  return found ? STATUS_DONE : failure(path, &report, error);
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
