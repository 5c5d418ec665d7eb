/* inistore: reads, edits and prints INI files from the shell.
 *
 *   inistore [--wait SECONDS] get FILE [SECTION [NAME]]
 *   inistore [--wait SECONDS] get --all FILE SECTION NAME
 *   inistore [--wait SECONDS] set FILE SECTION NAME VALUE [NAME VALUE]...
 *   inistore [--wait SECONDS] set FILE SECTION [NAME]
 *   inistore [--wait SECONDS] del FILE SECTION [NAME]...
 *   inistore [--wait SECONDS] rename FILE SECTION [NAME] NEW
 *   inistore [--wait SECONDS] merge FILE [SNIPPET|-]
 *   inistore check FILE
 *   inistore format FILE
 *   inistore [--wait SECONDS] merge3 [--in-place|--diff|--dry-run] OURS BASE|- THEIRS
 *   inistore dialect FILE
 *   inistore --help | --version
 *
 * Options may stand anywhere before "--", which ends them; --dialect NAME
 * names the dialect FILE is read and edited in (auto by default).
 *
 * Exit status: 0 done, 1 the section or property asked for is absent, 2 a
 * usage error or a file that cannot be read, read whole or written. Messages
 * go to standard error as "inistore: FILE:LINE: reason" or
 * "inistore: FILE: reason"; standard output carries only the values asked
 * for. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

enum { DEFAULT_WAIT = 30, LONGEST_WAIT = 1000000 };

/* The help, in parts short enough for any C99 compiler. */
static const char *const usage[] = {
    "usage: inistore [--wait SECONDS] get FILE [SECTION [NAME]]\n"
    "       inistore [--wait SECONDS] get --all FILE SECTION NAME\n"
    "       inistore [--wait SECONDS] set FILE SECTION NAME VALUE [NAME VALUE]...\n"
    "       inistore [--wait SECONDS] set FILE SECTION [NAME]\n"
    "       inistore [--wait SECONDS] del FILE SECTION [NAME]...\n"
    "       inistore [--wait SECONDS] rename FILE SECTION [NAME] NEW\n"
    "       inistore [--wait SECONDS] merge FILE [SNIPPET|-]\n"
    "       inistore check FILE\n"
    "       inistore format FILE\n"
    "       inistore [--wait SECONDS] merge3 [--in-place | --diff | --dry-run]\n"
    "                OURS BASE|- THEIRS\n"
    "       inistore dialect FILE\n"
    "       inistore --help | --version\n"
    "\n",
    "Options may stand anywhere before \"--\", which ends them: a FILE,\n"
    "SECTION, NAME or VALUE that begins with '-' goes after \"--\".\n"
    "  --format=lines|sh|json  get's output: lines (the default), name='value'\n"
    "          lines that a POSIX shell can eval (the section names, and every\n"
    "          value with --all, as \"set -- 'a' 'b'\"; a name that is no shell\n"
    "          identifier gets '_' for each other byte, and before a digit, with a\n"
    "          warning), or one JSON object of sections of names (values as\n"
    "          strings, arrays with --all; bytes that are not UTF-8 as \\udcXX)\n"
    "  -z      get: NUL, not LF, after each item of lines\n"
    "  --diff  set, del, rename, merge: print a unified diff of what changed\n"
    "          (nothing when nothing did)\n"
    "  -n, --dry-run  print that diff, take no lock and write nothing\n"
    "  --existing[=file|section|name]  refuse (status 1) to make a missing\n"
    "          FILE, SECTION or NAME (without a level: any of them)\n"
    "  --list[=SEP]  set adds VALUE as an item of NAME's SEP-separated list\n"
    "          (',' by default) when it is not there; del FILE SECTION NAME ITEM\n"
    "          removes it\n"
    "\n",
    "  get     print the value of NAME in SECTION that readers take: the last\n"
    "          of that name, whole, continuation lines joined by line feeds;\n"
    "          with --all every value of NAME in SECTION, in file order, one a\n"
    "          line; without NAME each name of SECTION once, as name=value, in\n"
    "          the order names first appear (not its comments); without\n"
    "          SECTION the section names, each once, in order\n"
    "  set     give NAME in SECTION the VALUE: the last NAME's value is\n"
    "          replaced in place, or a new line follows the section's last\n"
    "          property; a missing SECTION is appended, a missing FILE is\n"
    "          created (mode 0666 less the umask); each NAME VALUE pair in turn,\n"
    "          saved once; without VALUE, NAME becomes a name without a value;\n"
    "          without NAME, SECTION is made when missing\n"
    "  del     remove every NAME in SECTION, or without NAME the whole section,\n"
    "          with the comments directly above its header (1 when any NAME was\n"
    "          absent; the others are removed)\n"
    "  rename  rename every header of SECTION, or every NAME in it, to NEW,\n"
    "          refused when NEW is there already\n"
    "  merge   set every property of the INI text SNIPPET (standard input for\n"
    "          '-' or none) in FILE, sections made where missing, in one save\n"
    "  check   read FILE as get, set and del read it and report its first fault\n"
    "  dialect print the dialect that --dialect auto picks for FILE\n"
    "  format  print FILE as the library's store writes it: one blank line\n"
    "          between sections, no spaces around '=', no continuation lines\n"
    "          (texts longer than 1000 characters are cut, with a warning)\n"
    "\n",
    "SECTION and NAME are trimmed of white space and matched ASCII\n"
    "case-insensitively; the sections of one name are one section, however\n"
    "often its header appears. FILE is read with its comments, names without\n"
    "'=' (as in MySQL's option files) and continuation lines: a line indented\n"
    "deeper than the property line above it continues its value. There is no\n"
    "limit to the length of a line.\n"
    "\n",
    "set, del, rename and merge edit the text, all in memory, and replace\n"
    "FILE once: every byte they were not asked to change is\n"
    "kept, blank lines, spacing, indentation, CR LF line ends and the byte\n"
    "order mark included. Properties before the first header are SECTION \"\";\n"
    "no \"[]\" header is written for them. They find FILE once, as open()\n"
    "does (a symbolic link is followed, with the kernel's protections, and\n"
    "kept), relative to its directory from then on, read it without opening it\n"
    "for writing, and replace it atomically by a rename over the very name it\n"
    "was found under, only when its bytes change: a set to the value already\n"
    "there leaves FILE untouched. They refuse a FIFO, a device or any other\n"
    "file that is not regular (\"not a regular file\"), before opening it.\n"
    "Edits of one file made at once, by its owner and by root, all land: each\n"
    "holds a flock() on the lock file FILE.inistore-lock beside it (mode 0600,\n"
    "owned by FILE's owner, removed when the edit ends) from the read to the\n"
    "write. One that waits says so after a second and gives up after --wait\n"
    "SECONDS (30 by default; 0 gives up at once). A killed edit blocks no one;\n"
    "on SIGINT, SIGTERM, SIGHUP or SIGPIPE an edit removes its temporary file\n"
    "and its lock file and ends by the signal. Readers cannot delay an edit;\n"
    "programs that write FILE without this lock are not kept out. They refuse,\n"
    "leaving FILE untouched, a file with a fault, and a SECTION, NAME or VALUE\n"
    "the file could not read back as given. del of a missing FILE is an error.\n"
    "get, check and format read regular files, pipes and standard input, and\n"
    "refuse a device. Names in messages show control characters escaped.\n"
    "\n",
    "Exit status: 0 done; 1 the section or property asked for is absent;\n"
    "2 a usage error, or a file that cannot be read, read whole or written,\n"
    "or another edit that did not finish in time.\n",
    "\n"
    "  merge3  apply the vendor's changes from BASE to THEIRS to OURS, property\n"
    "          by property, keeping every other byte of OURS; print the result,\n"
    "          or with --in-place save it over OURS as set saves, under the same\n"
    "          lock; with --diff print its diff against OURS, with --dry-run\n"
    "          list what would be applied, added, removed, kept or in conflict;\n"
    "          BASE - for none: only the vendor's additions. A property changed\n"
    "          on both sides keeps OURS's value, is reported, and makes the exit\n"
    "          status 1 (the merge is still printed or saved).\n",
    NULL};

static void putUsage(FILE *out) {
  size_t part;
  for (part = 0; usage[part] != NULL; ++part) {
    fputs(usage[part], out);
  }
  fputs(dialectUsage, out);
}

/* A usage error: the reason and a hint, not the whole help. */
static int usageError(const char *reason) {
  fprintf(stderr, "inistore: %s\nTry 'inistore --help' for more.\n", reason);
  return STATUS_TROUBLE;
}

/* SECONDS of --wait: a whole number from 0 to LONGEST_WAIT, or -1. */
static long waitSeconds(const char *text) {
  long seconds = 0;
  if (*text == '\0') {
    return -1;
  }
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') {
      return -1;
    }
    seconds = seconds * 10 + (*text - '0');
    if (seconds > LONGEST_WAIT) {
      return -1;
    }
  }
  return seconds;
}

/* The NAME of --dialect: 1, or 0 after a message. */
static int dialectOption(const char *name) {
  if (name == NULL || !chooseDialect(name)) {
    usageError(
        "--dialect takes auto, plain, git, python, systemd, mysql, php, samba, openssl or "
        "desktop");
    return 0;
  }
  return 1;
}

/* The words given, options taken out: options are recognised wherever they
 * stand before "--", which ends them; "-" alone is a word (standard input). */
typedef struct words {
  char **operand; /* the command word first */
  int count;
  int all;
  int help;
  int version;
  int format; /* FORMAT_, or -1 when not given */
  int zero;
  editOptions edit;
  int editAsked; /* an option that only the edits take was given */
  int inPlace;   /* --in-place, of merge3 */
} words;

/* The value of an option "--name=VALUE" or "--name VALUE": VALUE, or NULL
 * when word is not that option. */
static const char *optionValue(int argc, char **argv, int *i, const char *name) {
  const size_t length = strlen(name);
  const char *word = argv[*i];
  if (strncmp(word, name, length) != 0) {
    return NULL;
  }
  if (word[length] == '=') {
    return word + length + 1;
  }
  if (word[length] != '\0') {
    return NULL;
  }
  return *i + 1 < argc ? argv[++*i] : "";
}

/* The options of the edits and of get's formats: 1 when word was one, 0
 * when it is none of them, -1 after a usage error. */
static int readEditOption(int argc, char **argv, int *i, words *given) {
  const char *word = argv[*i];
  const char *value;
  if (strcmp(word, "--diff") == 0) {
    given->edit.diff = 1;
  } else if (strcmp(word, "--dry-run") == 0 || strcmp(word, "-n") == 0) {
    given->edit.dryRun = 1;
  } else if (strcmp(word, "-z") == 0) {
    given->zero = 1;
    return 1;
  } else if ((value = optionValue(argc, argv, i, "--format")) != NULL) {
    given->format = strcmp(value, "lines") == 0  ? FORMAT_LINES
                    : strcmp(value, "sh") == 0   ? FORMAT_SH
                    : strcmp(value, "json") == 0 ? FORMAT_JSON
                                                 : -2;
    if (given->format == -2) {
      usageError("--format takes lines, sh or json");
      return -1;
    }
    return 1;
  } else if (strcmp(word, "--existing") == 0) {
    given->edit.existing = EXISTING_NAME;
  } else if (strncmp(word, "--existing=", 11) == 0) {
    value = word + 11;
    given->edit.existing = strcmp(value, "file") == 0      ? EXISTING_FILE
                           : strcmp(value, "section") == 0 ? EXISTING_SECTION
                           : strcmp(value, "name") == 0    ? EXISTING_NAME
                                                           : EXISTING_NONE;
    if (given->edit.existing == EXISTING_NONE) {
      usageError("--existing takes file, section or name");
      return -1;
    }
  } else if (strcmp(word, "--list") == 0) {
    given->edit.list = ",";
  } else if (strncmp(word, "--list=", 7) == 0) {
    given->edit.list = word + 7;
    if (*given->edit.list == '\0' || strchr(given->edit.list, '\n') != NULL) {
      usageError("--list=SEP takes a separator of one or more characters");
      return -1;
    }
  } else {
    return 0;
  }
  given->editAsked = 1;
  return 1;
}

/* 1, or 0 after a usage error. */
static int readWords(int argc, char **argv, words *given) {
  int options = 1;
  int i;
  given->count = 0;
  given->all = 0;
  given->help = 0;
  given->version = 0;
  given->format = -1;
  given->zero = 0;
  given->edit.wait = DEFAULT_WAIT;
  given->edit.diff = 0;
  given->edit.dryRun = 0;
  given->edit.existing = EXISTING_NONE;
  given->edit.list = NULL;
  given->editAsked = 0;
  given->inPlace = 0;
  for (i = 1; i < argc; ++i) {
    const char *word = argv[i];
    int taken;
    if (!options || word[0] != '-' || word[1] == '\0') {
      given->operand[given->count++] = argv[i];
    } else if (strcmp(word, "--") == 0) {
      options = 0;
    } else if (strcmp(word, "--wait") == 0 || strncmp(word, "--wait=", 7) == 0) {
      const char *seconds = word[6] == '=' ? word + 7 : i + 1 < argc ? argv[++i] : "";
      if ((given->edit.wait = waitSeconds(seconds)) < 0) {
        usageError("--wait takes a whole number of seconds");
        return 0;
      }
    } else if (strcmp(word, "--dialect") == 0 || strncmp(word, "--dialect=", 10) == 0) {
      if (!dialectOption(word[9] == '=' ? word + 10 : i + 1 < argc ? argv[++i] : NULL)) {
        return 0;
      }
    } else if (strcmp(word, "--all") == 0) {
      given->all = 1;
    } else if (strcmp(word, "--in-place") == 0) {
      given->inPlace = 1;
    } else if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) {
      given->help = 1;
    } else if (strcmp(word, "--version") == 0) {
      given->version = 1;
    } else if ((taken = readEditOption(argc, argv, &i, given)) != 0) {
      if (taken < 0) {
        return 0;
      }
    } else {
      fputs("inistore: unknown option ", stderr);
      putQuoted(stderr, word);
      fputs(" (a FILE, SECTION, NAME or VALUE that begins with '-' goes after \"--\")\n", stderr);
      fputs("Try 'inistore --help' for more.\n", stderr);
      return 0;
    }
  }
  return 1;
}

/* Whether the count of words fits the edit: set FILE SECTION [NAME [VALUE
 * [NAME VALUE]...]], with --list NAME ITEM pairs; del FILE SECTION
 * [NAME]..., with --list NAME ITEM pairs; rename FILE SECTION [NAME] NEW;
 * merge FILE [SNIPPET]. count includes the command word. */
static const char *editUsage(const char *command, int count, const editOptions *edit) {
  const int list = edit->list != NULL;
  if (strcmp(command, "set") == 0) {
    if (list ? count < 5 || count % 2 == 0 : count < 3 || (count > 5 && count % 2 == 0)) {
      return list ? "set --list takes FILE SECTION NAME ITEM [NAME ITEM]..."
                  : "set takes FILE SECTION [NAME [VALUE [NAME VALUE]...]]";
    }
  } else if (strcmp(command, "del") == 0) {
    if (list ? count < 5 || count % 2 == 0 : count < 3) {
      return list ? "del --list takes FILE SECTION NAME ITEM [NAME ITEM]..."
                  : "del takes FILE SECTION [NAME]...";
    }
  } else if (strcmp(command, "rename") == 0) {
    if (list || (count != 4 && count != 5)) {
      return list ? "--list goes with set and del" : "rename takes FILE SECTION [NAME] NEW";
    }
  } else if (list || count < 2 || count > 3) {
    return list ? "--list goes with set and del" : "merge takes FILE [SNIPPET|-]";
  }
  return NULL;
}

static int isEdit(const char *command) {
  return strcmp(command, "set") == 0 || strcmp(command, "del") == 0 ||
         strcmp(command, "rename") == 0 || strcmp(command, "merge") == 0;
}

static int runCommand(const words *given) {
  char **operand = given->operand;
  const int count = given->count;
  const char *command;
  if (given->help || given->version) {
    if (given->help) {
      putUsage(stdout);
    } else {
      fputs("inistore " INISTORE_VERSION "\n", stdout);
    }
    return STATUS_DONE;
  }
  if (count < 1) {
    return usageError("no command given");
  }
  command = operand[0];
  if (given->all && strcmp(command, "get") != 0) {
    return usageError("--all goes with get");
  }
  if ((given->format >= 0 || given->zero) && strcmp(command, "get") != 0) {
    return usageError("--format and -z go with get");
  }
  if (strcmp(command, "merge3") == 0) {
    return merge3Command(operand + 1, count - 1, &given->edit, given->inPlace);
  }
  if (given->inPlace) {
    return usageError("--in-place goes with merge3");
  }
  if (given->editAsked && !isEdit(command)) {
    return usageError(
        "--diff, --dry-run, --existing and --list go with set, del, rename and merge");
  }
  if (strcmp(command, "get") == 0) {
    const int format = given->format < 0 ? FORMAT_LINES : given->format;
    if (given->all ? count != 4 : count < 2 || count > 4) {
      return usageError("get takes FILE [SECTION [NAME]], or --all FILE SECTION NAME");
    }
    if (given->zero && format != FORMAT_LINES) {
      return usageError("-z goes with --format=lines");
    }
    return getCommand(operand[1], count >= 3 ? operand[2] : NULL, count == 4 ? operand[3] : NULL,
                      given->all, format, given->zero);
  }
  if (isEdit(command)) {
    const char *wrong = editUsage(command, count, &given->edit);
    if (wrong != NULL) {
      return usageError(wrong);
    }
    if (!given->edit.dryRun) {
      editSignals();
    }
    switch (command[0]) {
      case 's':
        return setCommand(operand[1], operand + 2, count - 2, &given->edit);
      case 'd':
        return delCommand(operand[1], operand + 2, count - 2, &given->edit);
      case 'r':
        return renameCommand(operand[1], operand + 2, count - 2, &given->edit);
      default:
        return mergeCommand(operand[1], count == 3 ? operand[2] : "-", &given->edit);
    }
  }
  if (strcmp(command, "dialect") == 0) {
    if (count != 2) {
      return usageError("dialect takes FILE");
    }
    return dialectCommand(operand[1]);
  }
  if (strcmp(command, "check") == 0 || strcmp(command, "format") == 0) {
    const int check = command[0] == 'c';
    if (count != 2) {
      return usageError(check ? "check takes FILE" : "format takes FILE");
    }
    return check ? checkCommand(operand[1]) : formatCommand(operand[1]);
  }
  fputs("inistore: unknown command ", stderr);
  putQuoted(stderr, command);
  fputs("\nTry 'inistore --help' for more.\n", stderr);
  return STATUS_TROUBLE;
}

static int run(int argc, char **argv) {
  int status;
  words given;
  given.operand = malloc(sizeof *given.operand * (size_t)argc);
  if (given.operand == NULL) {
    fputs("inistore: out of memory\n", stderr);
    return STATUS_TROUBLE;
  }
  status = readWords(argc, argv, &given) ? runCommand(&given) : STATUS_TROUBLE;
  free(given.operand);
  return status;
}

int main(int argc, char **argv) {
  int status;
  /* A file-size limit is then EFBIG from write(), which a save reports and
   * cleans up after, rather than a signal that kills it mid-save. */
  signal(SIGXFSZ, SIG_IGN);
  status = run(argc, argv);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "inistore: standard output: %s\n", strerror(errno));
    status = STATUS_TROUBLE;
  }
  return status;
}
