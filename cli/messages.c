/* What the command says on standard error when something goes wrong. Names
 * that come from outside (file names, the words given) are printed so that a
 * terminal cannot be fooled by them: one that holds a control character or
 * a byte that is not UTF-8 is written as a shell's $'...' would write it,
 * with \e, \n, \t, \\, \' and \xHH; any other is written as it is. */
#include <stdio.h>
#include <string.h>

#include "cli.h"

/* The length of the UTF-8 sequence of a printable character at text, or 0
 * for a control character (C0, DEL or C1) or a byte that begins none. */
static size_t printableLength(const unsigned char *text) {
  size_t length;
  size_t i;
  unsigned code;
  if (text[0] >= 0x20 && text[0] < 0x7f) {
    return 1;
  }
  if (text[0] >= 0xc2 && text[0] <= 0xdf) {
    length = 2;
    code = text[0] & 0x1fu;
  } else if (text[0] >= 0xe0 && text[0] <= 0xef) {
    length = 3;
    code = text[0] & 0x0fu;
  } else if (text[0] >= 0xf0 && text[0] <= 0xf4) {
    length = 4;
    code = text[0] & 0x07u;
  } else {
    return 0;
  }
  for (i = 1; i < length; ++i) {
    if ((text[i] & 0xc0u) != 0x80u) {
      return 0;
    }
    code = (code << 6) | (text[i] & 0x3fu);
  }
  if ((length == 2 && code < 0xa0) ||
      (length == 3 && (code < 0x800 || (code >= 0xd800 && code < 0xe000))) ||
      (length == 4 && (code < 0x10000 || code > 0x10ffff))) {
    return 0; /* a C1 control, an overlong form or a surrogate */
  }
  return length;
}

void putName(FILE *out, const char *name) {
  const unsigned char *at = (const unsigned char *)name;
  int plain = 1;
  for (; *at != '\0'; at += printableLength(at)) {
    if (printableLength(at) == 0) {
      plain = 0;
      break;
    }
  }
  if (plain) {
    fputs(name, out);
    return;
  }
  fputs("$'", out);
  for (at = (const unsigned char *)name; *at != '\0';) {
    const size_t length = printableLength(at);
    if (length > 0 && *at != '\\' && *at != '\'') {
      fwrite(at, 1, length, out);
      at += length;
      continue;
    }
    switch (*at) {
      case '\\':
        fputs("\\\\", out);
        break;
      case '\'':
        fputs("\\'", out);
        break;
      case '\n':
        fputs("\\n", out);
        break;
      case '\t':
        fputs("\\t", out);
        break;
      case '\r':
        fputs("\\r", out);
        break;
      case 0x1b:
        fputs("\\e", out);
        break;
      case '\a':
        fputs("\\a", out);
        break;
      case '\b':
        fputs("\\b", out);
        break;
      default:
        fprintf(out, "\\x%02X", *at);
        break;
    }
    ++at;
  }
  fputc('\'', out);
}

void putQuoted(FILE *out, const char *name) {
  const unsigned char *at = (const unsigned char *)name;
  size_t length;
  while ((length = printableLength(at)) > 0) {
    at += length;
  }
  if (*at != '\0') {
    putName(out, name);
  } else {
    fprintf(out, "'%s'", name);
  }
}

int fileError(const char *path, const char *reason) {
  fputs("inistore: ", stderr);
  putName(stderr, path);
  fprintf(stderr, ": %s\n", reason);
  return STATUS_TROUBLE;
}

void readError(const char *path, const iniReadReport *report, int error) {
  if (report->fault == INI_FAULT_IO || report->fault == INI_FAULT_NONE) {
    fileError(path, strerror(error));
  } else if (report->line > 0) {
    fputs("inistore: ", stderr);
    putName(stderr, path);
    fprintf(stderr, ":%zu: %s\n", report->line, iniFaultText(report->fault));
  } else {
    fileError(path, iniFaultText(report->fault));
  }
}

void cutWarning(const char *path, const iniReadReport *report) {
  if (report->cutTexts == 0) {
    return;
  }
  fputs("inistore: ", stderr);
  putName(stderr, path);
  fprintf(stderr, ":%zu: warning: text longer than %d characters, read cut", report->firstCutLine,
          INI_TEXT_MAX);
  if (report->cutTexts > 1) {
    fprintf(stderr, " (the first of %zu)", report->cutTexts);
  }
  fputc('\n', stderr);
}
