/* Compiled as C99: the public header must be valid C, and every routine
 * callable from C. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "inistore.h"

/* A failed check prints its place and makes the enclosing function return 1, so it fits only
   functions that return int, and nothing after it there runs. The helpers return 0 on success and
   main() wraps them in CHECK too, so a failure inside one is printed twice: first its own
   condition, then the call in main(). */
#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      return 1;                                                       \
    }                                                                 \
  } while (0)

/* Saves the handle to a new file in /tmp and reads it back. */
static int saveAndReadBack(const iniFile *ini, const char *expected) {
  /* mkstemp() writes the final name over the six X in place, so this has to be a writable array
     and not a pointer to a literal. */
  char path[] = "/tmp/inistore-c-header-XXXXXX";
  /* Zeroed, and filled with at most 63 bytes, so that the first text read ends in a NUL for
     strcmp(). */
  char read[64] = {0};
  FILE *file;
  int fd = mkstemp(path);
  int same;

  CHECK(fd >= 0);
  close(fd);
  /* Cleared first, so that EINVAL can only come from the call under test. */
  errno = 0;
  CHECK(iniFileWrite(NULL, path) == 0 && errno == EINVAL);
  CHECK(iniFileWrite(ini, path) == 1);
  file = fopen(path, "rb");
  CHECK(file != NULL);
  /* The result is kept and checked after fclose(), since a CHECK here would return with the file
     still open. */
  same = fread(read, 1, sizeof read - 1, file) == strlen(expected) && strcmp(read, expected) == 0;
  fclose(file);
  CHECK(same);

  /* The bytes saved again through the path, then relative to the file. */
  CHECK(iniBytesSave("x=1\n", 4, path) == 1);
  /* Opened before the saves below, so that fd stands for the file as it is at this moment. */
  fd = open(path, O_RDONLY);
  CHECK(fd >= 0);
  {
    char name[256];
    int directory = -1;
    CHECK(iniDescriptorLocate(fd, &directory, name, sizeof name) == 1);
    /* The name comes without its directory, to be used relative to `directory`; the 18 bytes
       compared are the fixed part before the random letters. */
    CHECK(strncmp(name, "inistore-c-header-", 18) == 0);
    CHECK(iniBytesSaveAt(directory, name, fd, "y=2\n", 4) == 1);
    /* The same descriptor works once: after the save above, fd is no longer the file found under
       that name, and the second save is refused with ESTALE. The read below then has to find y=2
       and not z=3. */
    CHECK(iniBytesSaveAt(directory, name, fd, "z=3\n", 4) == 0 && errno == ESTALE);
    close(directory);
  }
  close(fd);
  file = fopen(path, "rb");
  CHECK(file != NULL);
  /* The buffer still holds the 20 bytes of the first read, so after these 4 it goes on with
     "tion]"; only the 4 bytes are compared, as strcmp() would run into the old ones. */
  same = fread(read, 1, sizeof read - 1, file) == 4 && strncmp(read, "y=2\n", 4) == 0;
  fclose(file);
  CHECK(same);

  /* The same file edited under the lock. */
  {
    iniEditReport editReport;
    size_t editLength = 0;
    iniEdit *edit = iniEditBegin(path, INI_EDIT_CREATE, 0, &editReport);
    /* A failed begin gives a null text here, which the next check reports, instead of a read on a
       null edit. */
    const char *editText = edit != NULL ? iniEditRead(edit, &editLength) : NULL;
    CHECK(editText != NULL && editLength == 4 && strncmp(editText, "y=2\n", 4) == 0);
    CHECK(iniEditCommit(edit, "w=4\n", 4, &editReport) == 1);
    /* A commit does not end the edit's life: the caller still releases it. */
    iniEditRelease(edit);
    CHECK(iniEditBegin(NULL, 0, 0, &editReport) == NULL && errno == EINVAL &&
          editReport.part == INI_EDIT_AT_FILE);
  }
  remove(path);
  return 0;
}

/* The reader, called from C: a text read whole, a fault with its line, a
 * file that is missing. */
static int readFromC(void) {
  /* Mixes CRLF and LF, and the last line has no line end; all three forms have to be read alike.
     The comment line must not count among the two properties. */
  static const char text[] = "[server]\r\nhost = example.org\n; dropped\nport=8080";
  iniReadReport report;
  iniFile *ini = iniFileParse(text, sizeof text - 1, 0, &report);

  CHECK(ini != NULL && report.fault == INI_FAULT_NONE && report.cutTexts == 0);
  CHECK(ini->sectionCount == 1 && ini->currentSection->propertyCount == 2);
  CHECK(strcmp(ini->currentSection->firstProperty->value, "example.org") == 0);
  /* After a parse, the current property is the last one read. */
  CHECK(strcmp(ini->currentProperty->name, "port") == 0);
  CHECK(iniFileRelease(ini) == 1);

  CHECK(iniFileParse("[a]\nno equals", 13, INI_READ_COMMENTS, &report) == NULL);
  CHECK(report.fault == INI_FAULT_NO_EQUALS && report.line == 2);

  /* The failure belongs to no line of the text, so the report's line is 0. */
  CHECK(iniFileRead("/nonexistent/inistore.ini", 0, &report) == NULL);
  CHECK(report.fault == INI_FAULT_IO && report.line == 0);
  return 0;
}

/* The scan's handler: counts the properties and checks the value's bytes. */
static int countProperty(const iniLine *line, void *context) {
  /* The length is compared first, so memcmp() reads 4 bytes only from a value that has them; the
     value is taken by its length, not by a closing NUL. */
  if (line->kind == INI_LINE_PROPERTY && line->valueLength == 4 &&
      memcmp(line->value, "8080", 4) == 0) {
    ++*(int *)context;
  }
  return 1;
}

/* The scan, called from C with a handler in C. */
static int scanFromC(void) {
  static const char text[] = "[server]\r\nport = 8080\r\nquick\n";
  iniReadReport report;
  int found = 0;

  CHECK(iniTextScan(text, sizeof text - 1, INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS,
                    countProperty, &found, &report) == 1);
  CHECK(found == 1 && report.fault == INI_FAULT_NONE);
  CHECK(iniTextScan(text, sizeof text - 1, 0, NULL, NULL, &report) == 0);
  CHECK(report.fault == INI_FAULT_NO_EQUALS && report.line == 3);
  return 0;
}

/* The text edits, called from C: a set that keeps the spacing, a removal, a
 * removal that finds nothing. */
static int editFromC(void) {
  static const char text[] = "[server]\r\nhost = a\r\n";
  iniReadReport report;
  size_t length = 0;
  /* HOST finds `host`, whose own spelling, spacing and CRLF stay; one byte replaces another, so
     the length remains 20. Each edit returns a new block that the caller frees, and `text` serves
     every call unchanged. */
  char *edited =
      iniTextSet(text, sizeof text - 1, INI_READ_COMMENTS, "server", "HOST", "b", &length, &report);

  CHECK(edited != NULL && report.fault == INI_FAULT_NONE);
  CHECK(length == 20 && strcmp(edited, "[server]\r\nhost = b\r\n") == 0);
  free(edited);
  /* A null name removes the whole section. It was the only one, so the result is an empty string,
     which is distinct from the null of a failure. */
  edited = iniTextRemove(text, sizeof text - 1, 0, "server", NULL, &length, &report);
  CHECK(edited != NULL && length == 0 && edited[0] == '\0');
  free(edited);
  errno = 0;
  CHECK(iniTextRemove(text, sizeof text - 1, 0, "client", NULL, &length, &report) == NULL);
  CHECK(errno == ENOENT);
  edited = iniTextRename(text, sizeof text - 1, 0, "server", "host", "name", &length, &report);
  CHECK(edited != NULL && strcmp(edited, "[server]\r\nname = a\r\n") == 0);
  free(edited);
  edited = iniTextBareSet(text, sizeof text - 1, INI_READ_BARE_NAMES, "server", "host", &length,
                          &report);
  CHECK(edited != NULL && strcmp(edited, "[server]\r\nhost\r\n") == 0);
  free(edited);
  /* A new section goes to the end after an empty line, with the CRLF that the text uses. */
  edited = iniTextSectionSet(text, sizeof text - 1, 0, "client", &length, &report);
  CHECK(edited != NULL && strcmp(edited, "[server]\r\nhost = a\r\n\r\n[client]\r\n") == 0);
  free(edited);
  {
    const iniTextChange changes[2] = {{INI_CHANGE_SET, "server", "port", "1"},
                                      {INI_CHANGE_REMOVE, "server", "absent", NULL}};
    size_t missed = 0;
    /* A removal that finds nothing is counted in `missed` and does not stop the other change. The
       added line takes over the ` = ` spacing and the CRLF of its neighbour. */
    edited = iniTextEdit(text, sizeof text - 1, 0, changes, 2, &missed, &length, &report);
    CHECK(edited != NULL && missed == 1 &&
          strcmp(edited, "[server]\r\nhost = a\r\nport = 1\r\n") == 0);
    free(edited);
  }
  return 0;
}

/* A three-way merge from C: the vendor's change lands in the administrator's
 * line, with its spacing, and the note says so. */
static int countApplied(const iniMergeNote *note, void *context) {
  if (note->kind == INI_MERGE_APPLIED && note->part == INI_MERGE_PROPERTY) {
    ++*(int *)context;
  }
  return 1;
}

/* Only `theirs` changed port (80 to 8080) and only `ours` changed host (a to mine), so each side's
   change is kept and nothing conflicts. */
static int mergeFromC(void) {
  static const char ours[] = "[server]\nport   =   80\nhost = mine\n";
  static const char base[] = "[server]\nport = 80\nhost = a\n";
  static const char theirs[] = "[server]\nport = 8080\nhost = a\n";
  iniMergeReport report;
  size_t length = 0;
  int applied = 0;
  char *merged = iniTextMerge(ours, sizeof ours - 1, base, sizeof base - 1, theirs,
                              sizeof theirs - 1, 0, countApplied, &applied, &length, &report);

  CHECK(merged != NULL && strcmp(merged, "[server]\nport   =   8080\nhost = mine\n") == 0);
  CHECK(length == strlen(merged) && applied == 1 && report.counts[INI_MERGE_APPLIED] == 1);
  CHECK(report.text == -1 && report.counts[INI_MERGE_CONFLICT] == 0);
  free(merged);
  return 0;
}

/* A profile from C: found by name and by path, a scan's line decoded. */
static int decodeLine(const iniLine *line, void *context) {
  char *value = context;
  /* The buffer has 16 bytes: 15 are offered and one is left for the NUL. The bound on the next
     line keeps the NUL inside even when the length returned is above 15. */
  size_t length = iniLineDecode(line, INI_DIALECT_GIT, value, 15);
  value[length < 15 ? length : 15] = '\0';
  return 1;
}

static int dialectFromC(void) {
  /* The quotes keep the `;` in the value, while the `#` after them starts a comment: what is
     decoded is `A; B`. */
  static const char text[] = "[user]\n\tname = \"A; B\" # who\n";
  char value[16] = "";
  const int git = iniDialectFind("git");

  CHECK(git == INI_DIALECT_GIT && iniDialectGuess("repo/.git/config") == git);
  CHECK(strcmp(iniDialectName(git), "git") == 0);
  /* The profile's number goes where other calls pass their flags, and the report may be null. */
  CHECK(iniTextLookup(text, sizeof text - 1, git, "user", "name", decodeLine, value, NULL) == 1);
  CHECK(strcmp(value, "A; B") == 0);
  return 0;
}

/* The look-up of a text and the check of a part, from C. */
static int textLookUpFromC(void) {
  static const char text[] = "[server]\nport = 1\n[server]\nport = 8080\n";
  iniReadReport report;
  int found = 0;

  /* The handler counts only the value 8080, so 1 shows that the last of the repeated sections
     answered, and not the first with its value 1. */
  CHECK(iniTextLookup(text, sizeof text - 1, 0, "server", "port", countProperty, &found, &report) ==
        1);
  CHECK(found == 1 && report.fault == INI_FAULT_NONE);
  errno = 0;
  CHECK(iniTextLookup(text, sizeof text - 1, 0, "server", "host", NULL, NULL, &report) == 0);
  CHECK(errno == ENOENT);
  /* An equals sign would end a name early, but within a value it is plain text. */
  CHECK(iniTextCheck(INI_PART_NAME, "a=b", 3, 0) == INI_CHECK_SEPARATOR);
  CHECK(iniTextCheck(INI_PART_VALUE, "a=b", 3, 0) == INI_CHECK_FITS);
  return 0;
}

/* The look-ups and the typed values, from C. */
static int lookUpFromC(void) {
  static const char text[] = "[net]\nport = 80\n[net]\nport = 81\ndebug = Yes\nratio = 0.25\n";
  iniFile *ini = iniFileParse(text, sizeof text - 1, 0, NULL);
  iniIndex *index;
  long long port = 0;
  double ratio = 0;
  int debug = 0;
  CHECK(ini != NULL);
  index = iniIndexCreate(ini);
  CHECK(index != NULL);
  CHECK(iniFileLookup(ini, "NET", "port") == ini->lastSection->firstProperty);
  /* Compares pointers: the index must give the very record that the plain look-up gives, with case
     and outer blanks ignored. */
  CHECK(iniIndexFind(index, "net", " PORT ") == iniFileLookup(ini, "net", "port"));
  CHECK(iniIndexFind(index, "net", "absent") == NULL);
  CHECK(iniValueLong(iniFileLookup(ini, "net", "port")->value, &port) == 1 && port == 81);
  CHECK(iniValueBool(iniIndexFind(index, "net", "debug")->value, &debug) == 1 && debug == 1);
  CHECK(iniValueDouble(iniIndexFind(index, "net", "ratio")->value, &ratio) == 1 && ratio == 0.25);
  errno = 0;
  /* A refused conversion leaves the target alone, so port is still 81. */
  CHECK(iniValueLong("0x10", &port) == 0 && errno == EINVAL && port == 81);
  CHECK(strcmp(iniFaultText(INI_FAULT_NUL), "NUL byte") == 0);
  CHECK(iniIndexRelease(index) == 1 && iniIndexRelease(NULL) == 0);
  CHECK(iniFileRelease(ini) == 1);
  return 0;
}

int main(void) {
  char text[] = "  trimmed  ";
  char *formatted;
  size_t length = 0;
  iniFile *ini = iniFileCreate();
  const iniProperty *property;

  CHECK(readFromC() == 0);
  CHECK(scanFromC() == 0);
  CHECK(editFromC() == 0);
  CHECK(mergeFromC() == 0);
  CHECK(textLookUpFromC() == 0);
  CHECK(dialectFromC() == 0);
  CHECK(lookUpFromC() == 0);

  CHECK(ini != NULL);
  CHECK(iniAllTrim(text) == 1 && strcmp(text, "trimmed") == 0);
  CHECK(iniSectionInsert(ini, "section") == 1);
  CHECK(iniPropertyInsert(ini, " key ", " value ") == 1);
  CHECK(iniPropertyInsert(ini, NULL, "value") == 0);

  /* Kept to show below that finds and sets work on this same record; it must not be used after the
     removal further down. */
  property = ini->currentProperty;
  CHECK(property == ini->currentSection->firstProperty);
  CHECK(strcmp(property->name, "key") == 0 && strcmp(property->value, "value") == 0);
  CHECK(ini->currentSection->propertyCount == 1);
  CHECK(sizeof property->name == INI_TEXT_MAX + 1);

  formatted = iniFileFormat(ini, &length);
  CHECK(formatted != NULL && length == 20 && strcmp(formatted, "[section]\nkey=value\n") == 0);
  free(formatted);
  errno = 0;
  CHECK(iniFileFormat(NULL, &length) == NULL && errno == EINVAL);
  CHECK(saveAndReadBack(ini, "[section]\nkey=value\n") == 0);

  CHECK(iniSectionInsert(ini, "other") == 1);
  CHECK(iniSectionFind(ini, " SECTION ") == 1 && ini->currentProperty == NULL);
  CHECK(iniPropertyFind(ini, "KEY") == 1 && ini->currentProperty == property);
  CHECK(iniPropertyFind(ini, "absent") == 0);
  /* A set on a name that exists, in whatever case, overwrites the record in place; the next line's
     name is new, so it is appended, with an empty value for the null. */
  CHECK(iniPropertySet(ini, "Key", " new ") == 1 && strcmp(property->value, "new") == 0);
  CHECK(iniPropertySet(ini, "added", NULL) == 1 && ini->currentSection->propertyCount == 2);
  CHECK(iniPropertyFind(ini, "key") == 1 && iniPropertyRemove(ini) == 1);
  CHECK(ini->currentSection->firstProperty == ini->currentProperty);
  CHECK(strcmp(ini->currentProperty->name, "added") == 0);
  /* Removing the current section leaves none current, although `other` remains, and that is why
     both removals on the next line are refused. */
  CHECK(iniSectionRemove(ini) == 1 && ini->currentSection == NULL);
  CHECK(iniSectionRemove(ini) == 0 && iniPropertyRemove(ini) == 0);
  CHECK(ini->sectionCount == 1 && strcmp(ini->firstSection->name, "other") == 0);
  CHECK(iniPropertyUpdate(ini, "other", "k", "1") == 1 && iniSectionInsert(ini, "Other") == 1);
  /* Two sections now match `other`, and the new name goes to the last one. The erase of `k` below
     still reaches the first, where it was stored. */
  CHECK(iniPropertyUpdate(ini, "other", "k2", "2") == 1 && ini->currentSection == ini->lastSection);
  CHECK(strcmp(iniFileLookup(ini, "other", "k2")->value, "2") == 0);
  CHECK(iniPropertyErase(ini, "other", "k") == 1 && iniFileLookup(ini, "other", "k") == NULL);
  errno = 0;
  CHECK(iniPropertyErase(ini, "other", "k") == 0 && errno == ENOENT);
  /* One call erases both sections of that name, so the count falls from 2 to 0. */
  CHECK(iniSectionErase(ini, "OTHER") == 1 && ini->sectionCount == 0);
  CHECK(iniSectionErase(ini, NULL) == 0 && errno == EINVAL);

  CHECK(iniFileRelease(ini) == 1);
  CHECK(iniFileRelease(NULL) == 0);
  return 0;
}
