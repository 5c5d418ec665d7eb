/* A unified diff ("diff -u" style) of two texts, line by line: the lines
 * common to both ends are set aside, the rest is compared by Myers' greedy
 * walk of the edit graph, which finds a shortest script of deletions and
 * insertions in time (lines) x (lines changed). Past MOST_CHANGES changes the
 * walk stops and the lines in between are printed as removed and added
 * whole: still a diff that patch(1) applies, only not the shortest. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

enum { CONTEXT = 3, MOST_CHANGES = 2000 };

/* A text cut into lines: line i is [start[i], start[i + 1]), its line end
 * included; hash[i] tells most unequal lines apart at once. */
typedef struct lines {
  const char *text;
  size_t count;
  size_t *start; /* count + 1 offsets */
  uint64_t *hash;
} lines;

static int cut(lines *into, const char *text, size_t length) {
  size_t count = 0;
  size_t at;
  size_t line = 0;
  for (at = 0; at < length; ++at) {
    count += text[at] == '\n';
  }
  count += length > 0 && text[length - 1] != '\n';
  into->text = text;
  into->count = count;
  into->start = malloc((count + 1) * sizeof *into->start);
  into->hash = malloc((count + 1) * sizeof *into->hash);
  if (into->start == NULL || into->hash == NULL) {
    return 0;
  }
  into->start[0] = 0;
  for (at = 0; at < length; ++at) {
    if (text[at] == '\n') {
      into->start[++line] = at + 1;
    }
  }
  into->start[count] = length;
  for (line = 0; line < count; ++line) {
    uint64_t hash = 1469598103934665603u;
    for (at = into->start[line]; at < into->start[line + 1]; ++at) {
      hash = (hash ^ (unsigned char)text[at]) * 1099511628211u;
    }
    into->hash[line] = hash;
  }
  return 1;
}

static void release(lines *text) {
  free(text->start);
  free(text->hash);
}

static size_t lengthOf(const lines *text, size_t line) {
  return text->start[line + 1] - text->start[line];
}

static int same(const lines *a, size_t i, const lines *b, size_t j) {
  return a->hash[i] == b->hash[j] && lengthOf(a, i) == lengthOf(b, j) &&
         memcmp(a->text + a->start[i], b->text + b->start[j], lengthOf(a, i)) == 0;
}

/* The script: one of ' ', '-', '+' for each line of the walk, in order. */
typedef struct script {
  char *step;
  size_t count;
} script;

/* Myers' walk over a[low, n) and b[low, m): the steps, written backwards
 * from *end down. 1, or 0 when it would take more than MOST_CHANGES changes
 * or more memory than there is. */
static int walk(const lines *a, const lines *b, size_t low, size_t n, size_t m, char *steps,
                size_t *end) {
  const long rows = (long)(n - low);
  const long cols = (long)(m - low);
  const long most = rows + cols < MOST_CHANGES ? rows + cols : MOST_CHANGES;
  long *trace = malloc((size_t)(most + 1) * (size_t)(most + 1) * sizeof *trace);
  long d;
  long k;
  long x;
  long y;
  if (trace == NULL) {
    return 0;
  }
  for (d = 0; d <= most; ++d) {
    long *v = trace + d * d + d; /* v[k] for k in [-d, d] */
    const long *before = d > 0 ? trace + (d - 1) * (d - 1) + (d - 1) : NULL;
    for (k = -d; k <= d; k += 2) {
      if (d == 0) {
        x = 0;
      } else if (k == -d || (k != d && before[k - 1] < before[k + 1])) {
        x = before[k + 1];
      } else {
        x = before[k - 1] + 1;
      }
      y = x - k;
      while (x < rows && y < cols && same(a, low + (size_t)x, b, low + (size_t)y)) {
        ++x;
        ++y;
      }
      v[k] = x;
      if (x >= rows && y >= cols) {
        goto found;
      }
    }
  }
  free(trace);
  return 0;
found:
  x = rows;
  y = cols;
  for (; d >= 0; --d) {
    const long *before = d > 0 ? trace + (d - 1) * (d - 1) + (d - 1) : NULL;
    long previousX = 0;
    long previousY = 0;
    k = x - y;
    if (d > 0) {
      const long previousK = (k == -d || (k != d && before[k - 1] < before[k + 1])) ? k + 1 : k - 1;
      previousX = before[previousK];
      previousY = previousX - previousK;
    }
    while (x > previousX && y > previousY) {
      steps[--*end] = ' ';
      --x;
      --y;
    }
    if (d > 0) {
      steps[--*end] = x == previousX ? '+' : '-';
      if (x == previousX) {
        --y;
      } else {
        --x;
      }
    }
  }
  free(trace);
  return 1;
}

static int compare(const lines *a, const lines *b, script *out) {
  size_t low = 0;
  size_t n = a->count;
  size_t m = b->count;
  size_t end;
  size_t tail = 0;
  size_t i;
  out->step = malloc(a->count + b->count + 1);
  if (out->step == NULL) {
    return 0;
  }
  while (low < n && low < m && same(a, low, b, low)) {
    ++low;
  }
  while (n > low && m > low && same(a, n - 1, b, m - 1)) {
    --n;
    --m;
    ++tail;
  }
  end = a->count + b->count;
  for (i = 0; i < tail; ++i) {
    out->step[--end] = ' ';
  }
  if (!walk(a, b, low, n, m, out->step, &end)) {
    /* Too many changes: the middle goes and comes whole. */
    end = a->count + b->count - tail;
    for (i = m; i > low; --i) {
      out->step[--end] = '+';
    }
    for (i = n; i > low; --i) {
      out->step[--end] = '-';
    }
  }
  for (i = low; i > 0; --i) {
    out->step[--end] = ' ';
  }
  out->count = a->count + b->count - end;
  memmove(out->step, out->step + end, out->count);
  return 1;
}

static void putLine(FILE *out, char mark, const lines *text, size_t line) {
  const size_t length = lengthOf(text, line);
  const char *bytes = text->text + text->start[line];
  fputc(mark, out);
  fwrite(bytes, 1, length, out);
  if (length == 0 || bytes[length - 1] != '\n') {
    fputs("\n\\ No newline at end of file\n", out);
  }
}

/* "-start,count" as diff -u writes it: the count left out when it is 1, and
 * an empty range named by the line before it. */
static void putRange(FILE *out, char mark, size_t first, size_t count) {
  if (count == 1) {
    fprintf(out, " %c%zu", mark, first + 1);
  } else {
    fprintf(out, " %c%zu,%zu", mark, count == 0 ? first : first + 1, count);
  }
}

static void putHunks(FILE *out, const char *label, const lines *a, const lines *b,
                     const script *steps) {
  size_t at = 0;
  size_t i = 0; /* line of a at step `at` */
  size_t j = 0; /* line of b */
  fprintf(out, "--- %s\n+++ %s\n", label, label);
  while (at < steps->count) {
    size_t first;
    size_t last;
    size_t lead;
    size_t oldCount = 0;
    size_t newCount = 0;
    size_t step;
    size_t oldLine;
    size_t newLine;
    if (steps->step[at] == ' ') {
      ++at;
      ++i;
      ++j;
      continue;
    }
    /* A hunk: from CONTEXT lines before this change to CONTEXT lines after
     * the last change that stands within 2 * CONTEXT common lines of the
     * one before it. */
    lead = 0;
    while (lead < CONTEXT && lead < at && steps->step[at - lead - 1] == ' ') {
      ++lead;
    }
    first = at - lead;
    last = at;
    for (step = at; step < steps->count; ++step) {
      if (steps->step[step] != ' ') {
        last = step;
      } else if (step - last > 2 * CONTEXT) {
        break;
      }
    }
    last = last + CONTEXT + 1 < steps->count ? last + CONTEXT + 1 : steps->count;
    for (step = first; step < last; ++step) {
      oldCount += steps->step[step] != '+';
      newCount += steps->step[step] != '-';
    }
    oldLine = i - lead;
    newLine = j - lead;
    fputs("@@", out);
    putRange(out, '-', oldLine, oldCount);
    putRange(out, '+', newLine, newCount);
    fputs(" @@\n", out);
    for (step = first; step < last; ++step) {
      const char mark = steps->step[step];
      if (mark == '+') {
        putLine(out, '+', b, newLine++);
      } else {
        putLine(out, mark, a, oldLine++);
        newLine += mark == ' ';
      }
    }
    i = oldLine;
    j = newLine;
    at = last;
  }
}

int unifiedDiff(FILE *out, const char *label, const char *before, size_t beforeLength,
                const char *after, size_t afterLength) {
  lines a = {NULL, 0, NULL, NULL};
  lines b = {NULL, 0, NULL, NULL};
  script steps = {NULL, 0};
  int done = 0;
  if (beforeLength == afterLength && memcmp(before, after, beforeLength) == 0) {
    return 1;
  }
  if (cut(&a, before, beforeLength) && cut(&b, after, afterLength) && compare(&a, &b, &steps)) {
    putHunks(out, label, &a, &b, &steps);
    done = 1;
  }
  free(steps.step);
  release(&a);
  release(&b);
  if (!done) {
    errno = ENOMEM;
  }
  return done;
}
