/* The unified diff of merge3 --diff: OURS's text against the merged text,
 * line by line (Myers' shortest edit script), with three lines of context,
 * as diff -u prints it with the labels "a/OURS" and "b/OURS". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

typedef struct lines {
  const char **start;
  size_t *length; /* with its LF */
  size_t count;
} lines;

static int splitLines(lines *to, const char *text, size_t length) {
  size_t count = 0;
  size_t i;
  size_t at = 0;
  for (i = 0; i < length; ++i) {
    count += text[i] == '\n';
  }
  count += length > 0 && text[length - 1] != '\n';
  to->count = 0;
  to->start = malloc((count + 1) * sizeof *to->start);
  to->length = malloc((count + 1) * sizeof *to->length);
  if (to->start == NULL || to->length == NULL) {
    return 0;
  }
  for (i = 0; i < length; ++i) {
    if (text[i] == '\n' || i + 1 == length) {
      to->start[to->count] = text + at;
      to->length[to->count++] = i + 1 - at;
      at = i + 1;
    }
  }
  return 1;
}

static int sameLine(const lines *a, size_t i, const lines *b, size_t j) {
  return a->length[i] == b->length[j] && memcmp(a->start[i], b->start[j], a->length[i]) == 0;
}

/* The edit script: for each line of a, whether it stays (and of b likewise),
 * by Myers' greedy walk over the diagonals. Round d's furthest points are
 * kept, d * d entries into the trace, for the walk back. */
static long traceAt(const long *trace, long d, long k) { return trace[d * d + k + d]; }

static int editScript(const lines *a, const lines *b, char *keepA, char *keepB) {
  const long n = (long)a->count;
  const long m = (long)b->count;
  const long most = n + m;
  long *v = calloc((size_t)(2 * most + 3), sizeof *v);
  long *trace = NULL;
  size_t capacity = 0;
  long found = -1;
  long d;
  long x = n;
  long y = m;
  if (v == NULL) {
    return 0;
  }
  for (d = 0; d <= most && found < 0; ++d) {
    long k;
    const size_t need = (size_t)((d + 1) * (d + 1));
    if (need > capacity) {
      long *grown = realloc(trace, need * 2 * sizeof *trace);
      if (grown == NULL) {
        free(trace);
        free(v);
        return 0;
      }
      trace = grown;
      capacity = need * 2;
    }
    for (k = -d; k <= d; k += 2) {
      long *at = v + most + 1;
      long px = k == -d || (k != d && at[k - 1] < at[k + 1]) ? at[k + 1] : at[k - 1] + 1;
      long py = px - k;
      while (px < n && py < m && sameLine(a, (size_t)px, b, (size_t)py)) {
        ++px;
        ++py;
      }
      at[k] = px;
      if (px >= n && py >= m) {
        found = d;
      }
    }
    for (k = -d; k <= d; ++k) {
      trace[d * d + k + d] = v[most + 1 + k];
    }
  }
  memset(keepA, 0, (size_t)n + 1);
  memset(keepB, 0, (size_t)m + 1);
  for (d = found; d > 0; --d) {
    const long k = x - y;
    const int down =
        k == -d || (k != d && traceAt(trace, d - 1, k - 1) < traceAt(trace, d - 1, k + 1));
    const long pk = down ? k + 1 : k - 1;
    const long px = traceAt(trace, d - 1, pk);
    const long py = px - pk;
    const long mx = down ? px : px + 1;
    const long my = down ? py + 1 : py;
    while (x > mx && y > my) {
      keepA[--x] = 1;
      keepB[--y] = 1;
    }
    x = px;
    y = py;
  }
  while (x > 0 && y > 0) {
    keepA[--x] = 1;
    keepB[--y] = 1;
  }
  free(trace);
  free(v);
  return 1;
}

static void putLine(char mark, const char *line, size_t length) {
  putchar(mark);
  fwrite(line, 1, length, stdout);
  if (length == 0 || line[length - 1] != '\n') {
    fputs("\n\\ No newline at end of file\n", stdout);
  }
}

/* One step of the script: ' ' a line of both, '-' of a only, '+' of b only. */
typedef struct step {
  char mark;
  size_t i, j; /* the line of a and of b it stands at */
} step;

int printDiff(const char *path, const char *before, size_t beforeLength, const char *after,
              size_t afterLength) {
  lines a;
  lines b;
  char *keepA = NULL;
  char *keepB = NULL;
  step *steps = NULL;
  size_t count = 0;
  size_t i = 0;
  size_t j = 0;
  size_t s;
  int headed = 0;
  int ok;
  memset(&a, 0, sizeof a);
  memset(&b, 0, sizeof b);
  ok = splitLines(&a, before, beforeLength) && splitLines(&b, after, afterLength);
  keepA = ok ? malloc(a.count + 1) : NULL;
  keepB = ok ? malloc(b.count + 1) : NULL;
  steps = ok ? malloc((a.count + b.count + 1) * sizeof *steps) : NULL;
  ok = ok && keepA != NULL && keepB != NULL && steps != NULL && editScript(&a, &b, keepA, keepB);
  while (ok && (i < a.count || j < b.count)) {
    if (i < a.count && !keepA[i]) {
      steps[count++] = (step){'-', i++, j};
    } else if (j < b.count && !keepB[j]) {
      steps[count++] = (step){'+', i, j++};
    } else {
      steps[count++] = (step){' ', i++, j++};
    }
  }
  /* Hunks: each change with three steps of context around it; changes
   * closer than seven steps share one. */
  for (s = 0; ok && s < count;) {
    size_t first;
    size_t last;
    size_t t;
    size_t oldCount = 0;
    size_t newCount = 0;
    if (steps[s].mark == ' ') {
      ++s;
      continue;
    }
    first = s >= 3 ? s - 3 : 0;
    last = s;
    for (t = s; t < count; ++t) {
      if (steps[t].mark != ' ') {
        last = t;
      } else if (t - last > 6) {
        break;
      }
    }
    last = last + 3 < count ? last + 3 : count - 1;
    for (t = first; t <= last; ++t) {
      oldCount += steps[t].mark != '+';
      newCount += steps[t].mark != '-';
    }
    if (!headed) {
      printf("--- a/%s\n+++ b/%s\n", path, path);
      headed = 1;
    }
    printf("@@ -%zu,%zu +%zu,%zu @@\n", steps[first].i + (oldCount > 0), oldCount,
           steps[first].j + (newCount > 0), newCount);
    for (t = first; t <= last; ++t) {
      if (steps[t].mark == '+') {
        putLine('+', b.start[steps[t].j], b.length[steps[t].j]);
      } else {
        putLine(steps[t].mark, a.start[steps[t].i], a.length[steps[t].i]);
      }
    }
    s = last + 1;
  }
  free(steps);
  free(keepA);
  free(keepB);
  free(a.start);
  free(a.length);
  free(b.start);
  free(b.length);
  if (!ok) {
    fileError(path, "out of memory");
  }
  return ok;
}
