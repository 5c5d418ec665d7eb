/* The inistore command's parts: main.c reads the arguments and dispatches,
 * get_command.c runs get and check on a file scanned in memory, which
 * read_text.c reads; edit_command.c runs set, del and format, edit_file.c
 * finds, locks, reads and replaces the file that set and del edit,
 * messages.c says what went wrong. */
#ifndef INISTORE_CLI_H
#define INISTORE_CLI_H

#include <stddef.h>
#include <stdio.h>

#include "inistore.h"

enum { STATUS_DONE = 0, STATUS_ABSENT = 1, STATUS_TROUBLE = 2 };

/* How get, check, set and del read a file: comments kept, names without a
 * value and continuation lines taken as MySQL and configparser take them. */
#define COMMAND_READ (INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS)
/* How format reads it: the flags the store takes. */
#define STORE_READ (INI_READ_COMMENTS | INI_READ_BARE_NAMES)

/* messages.c: each prints "inistore: WHAT: reason" on standard error and
 * gives STATUS_TROUBLE. WHAT is printed by putName(). */
int fileError(const char *path, const char *reason);
/* Prints a name from outside (a file name, a word given) so that control
 * characters and bytes that are not UTF-8 show as $'...' escapes. */
void putName(FILE *out, const char *name);
/* As putName(), in single quotes when it needs no escape. */
void putQuoted(FILE *out, const char *name);
/* Reports why a read of the text of path gave no handle. */
void readError(const char *path, const iniReadReport *report, int error);
/* Warns of texts that a read cut, when there were any. */
void cutWarning(const char *path, const iniReadReport *report);

/* read_text.c: a file's bytes in memory, for a scan. */
typedef struct fileText {
  char *text; /* terminated; a malloc() block that releaseText() frees */
  size_t length;
} fileText;
/* Reads the file at path, of any kind, to its end. 1, or 0 after a
 * message. */
int readText(fileText *file, const char *path);
void releaseText(fileText *file);
/* Reads fd from where it stands to its end into one malloc() block of at
 * first size + 1 bytes, grown as needed, and terminates it: the block, with
 * its length in *length, or NULL after a message naming path. */
char *readToEnd(int fd, const char *path, size_t size, size_t *length);

/* edit_file.c: the one file that set or del edits, through the library's
 * edit: found once, locked, read and replaced relative to the directory it
 * was found in. */
typedef struct editFile {
  const char *path; /* as the caller gave it, for messages */
  iniEdit *edit;
} editFile;

/* Finds path as open() does (edited as empty when missing if create),
 * refuses a file that is not regular or has been deleted, and locks it,
 * waiting at most waitSeconds for another edit (saying so after a second).
 * STATUS_DONE, or STATUS_TROUBLE after a message. */
int editOpen(editFile *file, const char *path, int create, long waitSeconds);
/* The file's bytes, terminated, owned by the edit; NULL after a message. */
const char *editRead(const editFile *file, size_t *length);
/* Replaces the file with text under the lock; nothing is written when text
 * is what was read. STATUS_DONE or STATUS_TROUBLE after a message. */
int editReplace(const editFile *file, const char *text, size_t length);
/* Ends the edit and lets the lock go. */
void editClose(editFile *file);
/* Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE (unless ignored) end an edit
 * under way as the library's iniEditCancel() does, then the command by the
 * signal. */
void editSignals(void);

/* file_kind.c: 1 when get, check or format may read path (a device other
 * than standard input is refused before it is opened), or 0 after a
 * message. */
int readableKind(const char *path);

/* dialect.c: the profile of --dialect NAME ("auto" or a profile's name;
 * 0 for a name that is no profile), the flags get, check, set and del read
 * path with (COMMAND_READ and the profile, by default the one
 * iniDialectGuess() picks), that profile's name, and the dialect command,
 * which prints the name of the profile auto picks for path. */
int chooseDialect(const char *name);
/* The paragraph of --help on --dialect. */
extern const char dialectUsage[];
int commandFlags(const char *path);
const char *commandDialectName(const char *path);
int dialectCommand(const char *path);
/* Trims SECTION, in place, of the white space at the ends that the
 * profile's headers do not keep in a name, as its reader trims a header's
 * name: both ends under plain, none under php. */
void trimSection(const char *path, char *section);

/* get_command.c: section and name NULL for the listings; all prints every
 * value of name; format one of FORMAT_; zero ends each item of lines with
 * NUL rather than LF. */
enum { FORMAT_LINES, FORMAT_SH, FORMAT_JSON };
int getCommand(const char *path, char *section, char *name, int all, int format, int zero);
int checkCommand(const char *path);
/* unified_diff.c: prints to out a unified diff (as "diff -u" prints one,
 * with 3 lines of context) of the texts before and after, both labelled
 * label; nothing when they are the same. A last line without a line end is
 * marked "\ No newline at end of file". 1, or 0 with errno ENOMEM when the
 * heap gives nothing (part of the diff may have been printed). */
int unifiedDiff(FILE *out, const char *label, const char *before, size_t beforeLength,
                const char *after, size_t afterLength);

/* edit_command.c: what the options ask of set, del, rename and merge. */
enum { EXISTING_NONE, EXISTING_FILE, EXISTING_SECTION, EXISTING_NAME };
typedef struct editOptions {
  long wait;        /* seconds that an edit waits for another */
  int diff;         /* print the diff of what changed */
  int dryRun;       /* print it, take no lock, write nothing */
  int existing;     /* what must be there already: an EXISTING_ level */
  const char *list; /* the separator of list items, or NULL */
} editOptions;
/* words: SECTION [NAME [VALUE [NAME VALUE]...]] (with list, NAME ITEM
 * pairs) */
int setCommand(const char *path, char **words, int count, const editOptions *options);
/* words: SECTION [NAME]... (with list, NAME ITEM pairs) */
int delCommand(const char *path, char **words, int count, const editOptions *options);
/* words: SECTION NEW, or SECTION NAME NEW */
int renameCommand(const char *path, char **words, int count, const editOptions *options);
/* snippet: a path, or "-" for standard input */
int mergeCommand(const char *path, const char *snippet, const editOptions *options);
int formatCommand(const char *path);
/* merge3_command.c: files are OURS, BASE (or "-") and THEIRS; options gives
 * --wait, --diff and --dry-run (--existing and --list are refused), inPlace
 * --in-place. */
int merge3Command(char **files, int count, const editOptions *options, int inPlace);

#endif
