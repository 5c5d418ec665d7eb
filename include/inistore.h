/*
 * inistore: INI files held in memory.
 *
 * A handle (iniFile) keeps a list of sections (iniSection); each section keeps
 * its properties (iniProperty) in a doubly linked list, in insertion order,
 * with a count. Every record is one block from malloc() and goes back with
 * free(). Names and values live in fixed fields inside their record: texts are
 * cut to INI_TEXT_MAX characters (bytes) and never allocated separately.
 *
 * Every routine that can refuse says so in its result, as its contract
 * says: most give 1 for success and 0 for a refusal, or a pointer and NULL;
 * iniTextCheck() gives the reason a text does not fit (0 when it fits) or -1;
 * iniFaultText() always gives a text, and iniEditCancel() and
 * iniEditRelease() give nothing. errno then says why where the contract says
 * so. A refused call changes nothing and leaves nothing allocated.
 *
 * Contents, by layer (docs/design.md draws how they stand on each other):
 *   1. The store: records and the store; finding and editing in the store.
 *   2. Reading a text or a file into the store: faults, flags, the report.
 *   3. Looking up values in the store: the occurrence readers take, the
 *      index, changing the store as readers look up, typed values.
 *   4. The text layer, on a file's bytes as they are: scanning texts;
 *      looking up in texts and checking texts; editing texts; merging
 *      three texts.
 *   5. Saving: writing the store or bytes to a file; saving relative to an
 *      open file; editing a file under the lock.
 *
 * Threads: the library keeps no global state and takes no lock; calls on
 * different handles share only the heap, so they may run at once, also with
 * the same name and value texts, which are only read. Calls that reach the
 * same handle or the same section must be serialised by the caller (a
 * currentSection pointed at another handle's section counts as reaching it);
 * reading a handle while another thread inserts into it must be serialised
 * too.
 */
#ifndef INISTORE_H
#define INISTORE_H

#include <stddef.h>
#include <stdint.h>

/* Marks the routines exported from the shared library; everything else in it
 * is hidden. CMake defines inistore_EXPORTS only while it compiles the shared
 * library, so a static build exports nothing of its own accord and a program
 * or library that links it statically does not re-export its routines. */
#if defined(inistore_EXPORTS) && defined(__GNUC__)
#define INISTORE_API __attribute__((visibility("default")))
#else
#define INISTORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== 1. The store ======================================================= */

/* ---- Records and the store ---------------------------------------------- */

/* The longest name or value kept, in characters; a field holds this many
 * characters plus the terminator, INI_TEXT_MAX + 1 = 1001 bytes. */
#define INI_TEXT_MAX 1000

/* One name/value pair of a section. */
typedef struct iniProperty {
  struct iniProperty *next;     /* following property of the section, NULL for the last */
  struct iniProperty *prev;     /* preceding property of the section, NULL for the first */
  char name[INI_TEXT_MAX + 1];  /* at most INI_TEXT_MAX characters, always terminated */
  char value[INI_TEXT_MAX + 1]; /* same form as name */
} iniProperty;

/* One section of a file, with its properties in insertion order. */
typedef struct iniSection {
  struct iniSection *next;     /* following section of the file, NULL for the last */
  struct iniSection *prev;     /* preceding section of the file, NULL for the first */
  char name[INI_TEXT_MAX + 1]; /* same form as a property's name */
  iniProperty *firstProperty;  /* NULL exactly when the section is empty */
  iniProperty *lastProperty;   /* NULL exactly when the section is empty */
  int32_t propertyCount;       /* number of properties from firstProperty on */
} iniSection;

/* The handle of one INI file held in memory. */
typedef struct iniFile {
  iniSection *firstSection;     /* NULL exactly when the file has no section */
  iniSection *lastSection;      /* NULL exactly when the file has no section */
  iniSection *currentSection;   /* receives new properties; NULL for none */
  int32_t sectionCount;         /* number of sections from firstSection on */
  iniProperty *currentProperty; /* last inserted, found or set, not owned; NULL for none */
} iniFile;

/*
 * iniFileCreate: a new, empty handle, with no section and no current section
 * or property.
 *
 * Result: the handle, owned by the caller until iniFileRelease(); NULL when
 * the heap gives nothing.
 */
INISTORE_API iniFile *iniFileCreate(void);

/*
 * iniSectionInsert: appends a section to the handle's list and makes it the
 * handle's current section; the handle's current property becomes NULL.
 *
 *   ini   the handle; NULL is refused.
 *   name  the section's name, only read; NULL is refused. At most
 *         INI_TEXT_MAX characters of it are read and copied, then the copy is
 *         trimmed as by iniAllTrim(). Names are not compared: a name already
 *         present adds a further section.
 *
 * The section belongs to the handle and is released with it.
 *
 * Result: 1 when the section was added; 0 for a NULL handle, a NULL name, a
 * handle whose sectionCount already stands at INT32_MAX or an empty heap, and
 * then nothing was allocated and the handle is exactly as before.
 */
INISTORE_API int iniSectionInsert(iniFile *ini, const char *name);

/*
 * iniPropertyInsert: appends a property to the end of the handle's current
 * section, in constant time, and makes it the handle's current property.
 *
 *   ini    the handle; NULL is refused, and so is a handle whose
 *          currentSection is NULL.
 *   name   the property's name, only read; NULL is refused. At most
 *          INI_TEXT_MAX characters are read, never past its terminator; they
 *          are copied into the property and the copy is trimmed as by
 *          iniAllTrim(). An empty name is accepted. Names are not compared: a
 *          name already present adds a further property after it.
 *   value  the property's value, only read, copied and trimmed like name.
 *          NULL is stored as an empty value.
 *
 * The property is one malloc() block holding both texts. It belongs to the
 * section's list and is released with the handle; the handle's
 * currentProperty refers to it without owning it.
 *
 * Result: 1 when the property was added. 0 for a NULL handle, no current
 * section, a NULL name, a current section whose propertyCount already stands
 * at INT32_MAX or an empty heap; then nothing was allocated and the handle,
 * its sections and their properties, currentProperty included, are exactly as
 * before.
 */
INISTORE_API int iniPropertyInsert(iniFile *ini, const char *name, const char *value);

/*
 * iniFileRelease: gives every property, every section and the handle itself
 * back to the heap with free(). The handle and every pointer into it are
 * invalid afterwards.
 *
 *   ini  the handle; NULL is refused.
 *
 * Result: 1 when the handle was released; 0 for NULL.
 */
INISTORE_API int iniFileRelease(iniFile *ini);

/*
 * iniAllTrim: removes ASCII white space (space, \t, \n, \v, \f, \r) from both
 * ends of a text, in place; the text stays terminated within the bytes it
 * occupied. Bytes 0x80 to 0xFF are never removed, whatever the locale, so
 * UTF-8 text stays whole. Takes time linear in the text's length.
 *
 *   text  a writable, terminated text; NULL is refused.
 *
 * Result: 1 when the text was trimmed (or had nothing to trim); 0 for NULL,
 * which is left alone.
 */
INISTORE_API int iniAllTrim(char *text);

/* ---- Finding and editing in the store ----------------------------------- */

/*
 * Names are looked up as they are stored. Of the name given, at most
 * INI_TEXT_MAX characters are read, never past its terminator, and white
 * space is left off both ends as by iniAllTrim(), without writing to the
 * caller's text; what remains is compared with each stored name ASCII
 * case-insensitively: A to Z equal a to z, every other byte, 0x80 to 0xFF
 * included, equals only itself, whatever the locale. So " Port " finds a
 * property stored as "port", and a name of more than INI_TEXT_MAX characters
 * finds the one that an insert of it stored cut. Lists are walked from their
 * first record: the first match wins, and a look-up takes time linear in the
 * length of the list. None of these routines sets errno itself; where
 * iniPropertySet() appends a property, malloc() may.
 */

/*
 * iniSectionFind: makes the handle's first section with the given name its
 * current section; the handle's current property becomes NULL.
 *
 *   ini   the handle; NULL is refused.
 *   name  the name looked for, only read and matched as described above;
 *         NULL is refused.
 *
 * Result: 1 when a section was found. 0 for a NULL handle, a NULL name or no
 * section of that name; then the handle, currentSection and currentProperty
 * included, is exactly as before.
 */
INISTORE_API int iniSectionFind(iniFile *ini, const char *name);

/*
 * iniPropertyFind: makes the first property with the given name in the
 * handle's current section the handle's current property. Other sections are
 * not looked at, and the current section stays as it is.
 *
 *   ini   the handle; NULL is refused, and so is a handle whose
 *         currentSection is NULL.
 *   name  the name looked for, only read and matched as described above;
 *         NULL is refused.
 *
 * Result: 1 when a property was found. 0 for a NULL handle, no current
 * section, a NULL name or no property of that name in the current section;
 * then the handle, currentProperty included, is exactly as before.
 */
INISTORE_API int iniPropertyFind(iniFile *ini, const char *name);

/*
 * iniPropertySet: gives the first property with the given name in the
 * handle's current section a new value and makes it the handle's current
 * property; when the section has no property of that name, appends one as
 * iniPropertyInsert() does.
 *
 *   ini    the handle; NULL is refused, and so is a handle whose
 *          currentSection is NULL.
 *   name   the name, only read and matched as described above; NULL is
 *          refused. A property found keeps its stored name as it was spelt;
 *          an appended one stores name as iniPropertyInsert() does.
 *   value  the new value, only read; at most INI_TEXT_MAX characters of it
 *          are kept and trimmed as by iniAllTrim(). NULL is stored as an empty
 *          value. It may point into any name or value field of the handle's
 *          records, the field it replaces included.
 *
 * A property found is changed in place, in its own field: nothing is
 * allocated, no link changes and propertyCount stays as it is, so a count at
 * INT32_MAX does not stop it. Appending allocates one block, as
 * iniPropertyInsert() does.
 *
 * Result: 1 when the value was set or the property appended. 0 for a NULL
 * handle, no current section or a NULL name, and, when a property would be
 * appended, for a current section whose propertyCount stands at INT32_MAX or
 * an empty heap; then nothing was allocated and the handle, its sections and
 * their properties, currentProperty included, are exactly as before.
 */
INISTORE_API int iniPropertySet(iniFile *ini, const char *name, const char *value);

/*
 * iniPropertyRemove: unlinks the handle's current property from the handle's
 * current section and frees it; the property that followed it, or NULL when
 * it was the last, becomes the current property, so that a loop can remove
 * every property it meets. Pointers to the removed property are invalid
 * afterwards.
 *
 *   ini  the handle; NULL is refused, and so is a handle whose currentSection
 *        or currentProperty is NULL, or whose currentProperty is not in the
 *        list of its currentSection (the fields are public; the list is
 *        walked to make sure, so the call takes time linear in the length of
 *        the section). As for iniPropertyInsert(), currentSection itself is
 *        not looked for in the handle's list: pointed at another handle's
 *        section, the call removes from that section.
 *
 * Result: 1 when the property was removed. 0 for a NULL handle, no current
 * section, no current property or a current property of another list; then
 * nothing was freed and the handle, its sections and their properties are
 * exactly as before.
 */
INISTORE_API int iniPropertyRemove(iniFile *ini);

/*
 * iniSectionRemove: unlinks the handle's current section from the handle's
 * list and frees it with all its properties; currentSection and
 * currentProperty become NULL. Pointers to the removed records are invalid
 * afterwards.
 *
 *   ini  the handle; NULL is refused, and so is a handle whose currentSection
 *        is NULL or is not in the handle's list (it may have been pointed at
 *        another handle's section; the list is walked to make sure, so the
 *        call takes time linear in the number of sections, besides the
 *        properties freed).
 *
 * Result: 1 when the section was removed. 0 for a NULL handle, no current
 * section or a current section of another list; then nothing was freed and
 * every handle, section and property is exactly as before.
 */
INISTORE_API int iniSectionRemove(iniFile *ini);

/* ==== 2. Reading ========================================================= */

/* ---- Reading a text or a file into the store ---------------------------- */

/*
 * The report of a read, filled by iniFileParse() and iniFileRead() when the
 * caller passes one. Every field is written on every call.
 */
typedef struct iniReadReport {
  size_t line;         /* the line at fault, counted from 1; 0 on success and
                          for INI_FAULT_NO_MEMORY, INI_FAULT_IO, INI_FAULT_INVALID */
  int fault;           /* one of the INI_FAULT_ values; INI_FAULT_NONE when the
                          text was read whole */
  size_t cutTexts;     /* section names, names and values longer than INI_TEXT_MAX
                          once trimmed, stored cut; 0 when the read failed */
  size_t firstCutLine; /* the line of the first of them; 0 for none and when the
                          read failed */
} iniReadReport;

/* Why a read gave NULL, in iniReadReport.fault. The first four are faults of
 * the text: the read stops at the first line that has one. A line that holds
 * a NUL byte is reported as INI_FAULT_NUL, whatever else is wrong with it. */
enum {
  INI_FAULT_NONE,               /* no fault: the handle was returned */
  INI_FAULT_NO_EQUALS,          /* a property line without `=` */
  INI_FAULT_UNCLOSED_SECTION,   /* a line beginning with `[` that has no `]` */
  INI_FAULT_TEXT_AFTER_SECTION, /* after a header's `]`, text that is neither
                                   white space nor a comment */
  INI_FAULT_NUL,                /* a NUL byte in the line */
  INI_FAULT_NO_MEMORY,          /* the heap gave nothing; line 0 */
  INI_FAULT_IO,                 /* the file could not be opened or read; line 0 */
  INI_FAULT_INVALID,            /* an argument was not valid; line 0 */
  INI_FAULT_BAD_ESCAPE,         /* under a profile with escapes (git): an escape
                                   that the owner does not know */
  INI_FAULT_OPEN_QUOTE,         /* under a profile with quotes (git): a value
                                   whose quote is not closed where it ends */
  INI_FAULT_BYTE_ORDER_MARK,    /* under a profile whose owner refuses a text
                                   that begins with the UTF-8 byte order mark
                                   (python, mysql, desktop); line 1 */
  INI_FAULT_BAD_SECTION,        /* under a profile: a section header that the
                                   owner refuses (git's `[a b]`, GLib's `[]`) */
  INI_FAULT_RESERVED_NAME,      /* under a profile whose owner refuses some
                                   names (PHP): a name that is one of its words
                                   (null, yes, ...) or holds a byte it refuses */
  INI_FAULT_NO_VARIABLE,        /* under openssl: a variable (`$name`) that no
                                   line above gives a value */
  INI_FAULT_OPEN_VARIABLE,      /* under openssl: `${` or `$(` not closed on
                                   the line, or a variable that a `\` at the
                                   line's end cuts (OpenSSL reads it on into
                                   the next line; the profile refuses it) */
  INI_FAULT_LONG_VARIABLE,      /* under openssl: a value longer than 65535
                                   bytes once its variables are expanded */
  INI_FAULT_HEADER_CONTINUES    /* under python, of an edit only: the edit would
                                   bring an indented header right after the
                                   lines of a value whose line is less deep,
                                   where the owner would read the header as a
                                   part of that value; the line is the
                                   header's, in the text as given */
};

/* Flag of iniFileParse() and iniFileRead(): keep each comment line, where it
 * stands, as a property whose name is the trimmed line and whose value is
 * empty; the comment after a section header's `]` is kept the same way, as
 * the first property of that section. */
#define INI_READ_COMMENTS 1

/* Flag of iniTextScan(), iniFileParse() and iniFileRead(): a line that is no
 * comment, no header and holds no `=` is a name without a value, as in
 * MySQL's option files (`skip-name-resolve`), instead of INI_FAULT_NO_EQUALS.
 * The store keeps it as a property with an empty value, which
 * iniFileFormat() then writes as `name=`. */
#define INI_READ_BARE_NAMES 2

/* Flag of iniTextScan() only (iniFileParse() and iniFileRead() refuse it):
 * a line indented deeper than the property line it follows, with no blank
 * line between, continues that property's value, as in Python's
 * configparser. The depth of a line is the count of white-space bytes before
 * its first other byte: a tab counts one, like a space. A comment line and a
 * header stay what they are however deep they stand, and end the
 * continuation, as a blank line does. A header, a comment and a bare name
 * take no continuation: a deeper line after them is an ordinary line. The
 * property's value is its lines' parts joined by LF, the property line's own
 * value first even when it is empty. docs/format.md has the rule. */
#define INI_READ_CONTINUATIONS 4

/* Dialect profiles: bits 12 to 15 of the flags of iniFileParse(),
 * iniFileRead(), iniTextScan(), iniTextLookup(), iniTextCheck(), iniTextSet()
 * and iniTextRemove() name the dialect a text is read in, as the program that
 * owns such files reads it (docs/format.md, "Profiles"). INI_DIALECT_PLAIN
 * (0) is the dialect described above, with its INI_READ_ flags. Any other
 * profile fixes its own names without a value and continuation lines, so
 * that INI_READ_BARE_NAMES and INI_READ_CONTINUATIONS change nothing under
 * it, and the store's readers take it: they store each value decoded (its
 * inline comment left out, its quotes and escapes resolved, its continued
 * parts joined), then cut and trimmed as every value is. iniDialectFind()
 * gives a profile's bits by its name, iniDialectGuess() by a file's path. A
 * value of these bits that names no profile the library has is refused as a
 * flag not known.
 *
 * Under INI_DIALECT_OPENSSL a value is what OpenSSL's NCONF_load() makes of
 * it: its inline comment left out, its quotes and escapes resolved, its
 * continued lines joined, and its variables (`$name`, `${name}`, `$(name)`,
 * each also as `section::name`, outside quotes and not escaped) replaced by
 * the value that name was given on a line above, in the line's own section,
 * else, for the section `ENV`, in the process's environment (getenv()), else
 * in the section `default`; a value given below, or later, does not count.
 * The lines before the first header are the section `default` (the empty
 * section name and "default" ask the same section), and a name missing from
 * a section is taken from `default`. A text with a variable that has no
 * value, a brace not closed, or a value longer than 65535 bytes once
 * expanded is at fault on that line (INI_FAULT_NO_VARIABLE,
 * INI_FAULT_OPEN_VARIABLE, INI_FAULT_LONG_VARIABLE), as OpenSSL refuses it.
 * To expand, a scan under it keeps the values above in blocks of the heap,
 * given back before it returns, once a line holds a variable. */
#define INI_DIALECT_MASK 0xF000
#define INI_DIALECT_PLAIN 0x0000
#define INI_DIALECT_GIT 0x1000     /* git config files */
#define INI_DIALECT_PYTHON 0x2000  /* Python's configparser: setup.cfg, tox.ini, ... */
#define INI_DIALECT_SYSTEMD 0x3000 /* systemd unit files */
#define INI_DIALECT_MYSQL 0x4000   /* MySQL and MariaDB option files */
#define INI_DIALECT_PHP 0x5000     /* php.ini */
#define INI_DIALECT_SAMBA 0x6000   /* smb.conf */
#define INI_DIALECT_OPENSSL 0x7000 /* openssl.cnf */
#define INI_DIALECT_DESKTOP 0x8000 /* GLib key files: *.desktop, index.theme, ... */

/*
 * iniDialectFind: the INI_DIALECT_ bits of the profile of that name ("plain",
 * "git", "python", "systemd", ...; the names docs/format.md lists), to be
 * or-ed into the flags of the reading, scanning and editing routines.
 *
 *   name  the profile's name, compared byte for byte; only read.
 *
 * Result: the bits (INI_DIALECT_PLAIN, 0, for "plain"); -1 with errno EINVAL
 * for a NULL name, ENOENT for a name that is no profile of the library.
 */
INISTORE_API int iniDialectFind(const char *name);

/*
 * iniDialectGuess: the INI_DIALECT_ bits of the profile that owns a file of
 * this path, by its name and the names of the folders above it, as
 * docs/format.md's table of profiles says (`.gitconfig`, `.git/config` and
 * `*.gitconfig` are git's, `setup.cfg` and `tox.ini` Python's, `*.service`
 * and `*.conf` under a folder `systemd` systemd's, ...); INI_DIALECT_PLAIN
 * when no rule matches. The path is only looked at as text: nothing is
 * opened, and it need not exist.
 *
 *   path  the path, absolute or relative; only read. NULL gives -1 with
 *         errno EINVAL.
 */
INISTORE_API int iniDialectGuess(const char *path);

/*
 * iniDialectName: the name of the profile that the INI_DIALECT_ bits of
 * flags name (the other bits are ignored): a static string such as "git",
 * never to be freed. NULL with errno EINVAL for bits that name no profile of
 * the library.
 */
INISTORE_API const char *iniDialectName(int flags);

/*
 * iniFileParse: reads an INI text into a new handle, as docs/format.md
 * ("Reading") describes it. In short: a UTF-8 byte order mark at the very
 * start is skipped; a line ends at a line feed or at the end of the text and
 * is trimmed of ASCII white space (so CRLF reads as LF); empty lines are
 * skipped; a line beginning with `;` or `#` is a comment; `[name]` begins a
 * section and may be followed by a comment only; any other line is a property
 * `name = value`, split at its first `=`, both sides trimmed and the value
 * taken verbatim. Properties before the first header go into a first section
 * with the empty name. Nothing is merged: a repeated header or name adds a
 * further section or property. The sections and properties are made with
 * iniSectionInsert() and iniPropertyInsert(), in the text's order, so a text
 * too long for a field is stored cut and trimmed as those routines store it;
 * that is no fault, but it is counted in the report. Afterwards the current
 * section is the last section and the current property the last property of
 * that section (NULL when it has none); both are NULL for a text without
 * sections or properties. The text is read in place: nothing is allocated
 * beyond the handle and its records.
 *
 *   text    the text, only read: exactly `length` bytes of it, never one past
 *           them. It need not be terminated and may hold any byte; a NUL is a
 *           fault. NULL is accepted only with a length of 0 (an empty text).
 *   length  the number of bytes of text.
 *   flags   0 or any of INI_READ_COMMENTS, to keep comment lines, and
 *           INI_READ_BARE_NAMES, to take a line without `=` as a name with
 *           an empty value; any other bit, INI_READ_CONTINUATIONS included
 *           (a handle holds no value of more than one line), is refused.
 *   report  filled with the outcome (see iniReadReport); NULL when the caller
 *           wants none.
 *
 * Result: the handle, owned by the caller until iniFileRelease(), with
 * report->fault INI_FAULT_NONE and the cut texts counted. NULL when the read
 * failed; then every block taken has been given back, nothing of the text is
 * kept, and the report says why:
 *   - a fault of the text (INI_FAULT_NO_EQUALS, INI_FAULT_UNCLOSED_SECTION,
 *     INI_FAULT_TEXT_AFTER_SECTION, INI_FAULT_NUL, and under a profile the
 *     faults of its owner's reader: INI_FAULT_BAD_ESCAPE, INI_FAULT_OPEN_QUOTE,
 *     INI_FAULT_BYTE_ORDER_MARK, INI_FAULT_BAD_SECTION) with the line that
 *     holds it, the first such line of the text; errno is EBADMSG;
 *   - INI_FAULT_NO_MEMORY when the heap gave nothing; errno is ENOMEM;
 *   - INI_FAULT_INVALID for a NULL text with a length above 0 or a flag that
 *     is not known; errno is EINVAL.
 * errno is meaningful only when NULL is returned.
 */
INISTORE_API iniFile *iniFileParse(const char *text, size_t length, int flags,
                                   iniReadReport *report);

/*
 * iniFileRead: reads the file at a path into a new handle, exactly as
 * iniFileParse() reads a text holding the file's bytes. The file is read with
 * read() from its start to its end, and each line goes into the handle once
 * it has been read whole, so the file may be of any size and need not be a
 * regular file: pipes, terminals and other streams are read up to their end
 * of file. The read stops at the first fault of the text, without reading
 * on: `iniFileRead("/dev/zero", 0, &report)` ends at once with INI_FAULT_NUL
 * on line 1. Reads interrupted by a signal are made again. A file that
 * another program shortens while it is read gives the text read up to its
 * new end (or the fault of a line cut there), never a signal. Beyond the
 * handle, the read takes memory for the lines not yet ended, never much more
 * than the file's size, and gives it back before the call returns; the file
 * is closed before the call returns.
 *
 *   path    the file's path, only read; NULL is refused.
 *   flags   as for iniFileParse().
 *   report  as for iniFileParse(); NULL when the caller wants none.
 *
 * Result: the handle, as for iniFileParse(). NULL for the outcomes of
 * iniFileParse(), and also for INI_FAULT_IO (line 0) when the file could not
 * be opened or a read failed (a directory is opened but cannot be read); then
 * errno is that of the failing open() or read(), such as ENOENT, EACCES or
 * EISDIR. A NULL path is INI_FAULT_INVALID with errno EINVAL.
 */
INISTORE_API iniFile *iniFileRead(const char *path, int flags, iniReadReport *report);

/*
 * iniFaultText: the reason of an INI_FAULT_ value as a short English text, as
 * strerror() gives errno's: "property line without '='" for
 * INI_FAULT_NO_EQUALS, "no fault" for INI_FAULT_NONE, and "unknown fault" for
 * a value that is none of them.
 *
 * Result: a terminated text in static storage, never NULL, never to be
 * written or freed.
 */
INISTORE_API const char *iniFaultText(int fault);

/* ==== 3. Looking up ====================================================== */

/* ---- Looking up values in the store ------------------------------------- */

/*
 * Readers of INI files take a value as the last of its name in any section of
 * its name: sections that share a name are one section spread over the file,
 * and a name given again overrides the one before it. The routines below
 * answer so. Names are matched as the find routines match them (trimmed, at
 * most INI_TEXT_MAX characters, ASCII case-insensitively). They differ from
 * iniSectionFind() and iniPropertyFind(), which find the first section and in
 * it the first property, and which move the handle's current pointers: these
 * only read, so any number of threads may look up at once in a handle, or an
 * index, that no thread changes. None of them sets errno on success.
 */

/*
 * iniFileLookup: the last property with the given name in any section with
 * the given name, found by walking the sections from the last one back and,
 * in each section of that name, its properties from the last one back. Takes
 * time linear in the number of sections and the properties of the sections of
 * that name; an index (iniIndexCreate()) answers in constant expected time.
 *
 *   ini      the handle, only read: current pointers and counts included,
 *            nothing is written; NULL gives NULL.
 *   section  the section's name, only read and matched as above; NULL gives
 *            NULL.
 *   name     the property's name, likewise; NULL gives NULL.
 *
 * Result: the property, which belongs to the handle (its value is the text
 * that readers take) and stays valid until it is removed or the handle is
 * released; NULL when there is none or for a NULL argument. errno is left
 * alone.
 */
INISTORE_API const iniProperty *iniFileLookup(const iniFile *ini, const char *section,
                                              const char *name);

/*
 * iniFileLookupAs: the property that the owner of a profile's files takes
 * for a section name and a name, as iniFileLookup() finds it but with the
 * names compared as that profile compares them (docs/format.md, "Profiles"):
 * under INI_DIALECT_GIT names and section names ASCII case-insensitively, a
 * subsection byte for byte (`[remote.origin]`, `[remote "origin"]` and a
 * SECTION `remote "origin"` are one section, as git keys them); under
 * INI_DIALECT_PYTHON names ASCII case-insensitively, section names byte for
 * byte; under INI_DIALECT_SYSTEMD, _PHP, _OPENSSL and _DESKTOP both byte for
 * byte; under INI_DIALECT_MYSQL both ASCII case-insensitively, with `-` equal
 * to `_` in names; under INI_DIALECT_SAMBA both ASCII case-insensitively,
 * white space left out of names (`read only` is `readonly`) and each run of
 * white space in a section name equal to its first byte. Where the profile's
 * owner starts a section anew when its header is given again (PHP; Samba,
 * but for [global]), only the last section of the name is looked in for the
 * names the restart forgets (every name under PHP, the parametric `x:y`
 * under Samba). Under INI_DIALECT_OPENSSL the lines before the first header
 * and the sections named `default` are one section, and a name missing from
 * the section asked for is taken from it, as NCONF_get_string() takes it. Under
 * INI_DIALECT_PLAIN it answers exactly as iniFileLookup(). The handle keeps
 * no profile: the caller gives the one the handle was read with. Takes the
 * time iniFileLookup() takes.
 *
 *   ini      the handle, only read; NULL gives NULL.
 *   flags    the flags the handle was read with (those of iniFileParse(),
 *            INI_READ_CONTINUATIONS allowed): only the INI_DIALECT_ bits
 *            count. A bit not known, or INI_DIALECT_ bits that name no
 *            profile, give NULL with errno EINVAL.
 *   section  the section's name, only read, trimmed and cut as iniFileLookup()
 *            takes it; NULL gives NULL.
 *   name     the property's name, likewise; NULL gives NULL.
 *
 * Result: the property, owned by the handle, as for iniFileLookup(); NULL
 * when there is none or for a NULL argument (errno left alone), or for flags
 * not known (errno EINVAL).
 */
INISTORE_API const iniProperty *iniFileLookupAs(const iniFile *ini, int flags, const char *section,
                                                const char *name);

/* An index of a handle's properties for iniIndexFind(); opaque. */
typedef struct iniIndex iniIndex;

/*
 * iniIndexCreate: an index of every property of the handle, which answers
 * iniIndexFind() exactly as iniFileLookup() answers on the handle, in
 * constant expected time. It is a snapshot: it holds pointers to the handle's
 * sections and properties, and stays valid until the handle changes. After
 * any insert, set, removal or release on the handle (or a write to its
 * records), the index must no longer be used, only released, and a new one
 * made when wanted. Its hash (SipHash-1-3) is keyed for each index from the
 * random bytes that the kernel gives the process (AT_RANDOM, or getrandom()),
 * the index's address and a clock, so that a file written to make its names
 * collide cannot make look-ups walk.
 *
 *   ini  the handle, only read: its sections from lastSection back, by
 *        their prev links, and their properties from lastProperty back, the
 *        records and the order that iniFileLookup() walks, so that both give
 *        the same property by one rule; NULL is refused. Takes time linear
 *        in the number of properties.
 *
 * The index is one block from malloc() of about five words per property
 * (a table at most half full, and two pointers for each name), owned by the
 * caller until iniIndexRelease(); it does not own the handle, which must
 * outlive it.
 *
 * Result: the index; NULL with errno EINVAL for a NULL handle or one whose
 * propertyCount fields add up to fewer properties than its lists hold (or
 * more than the index can count), ENOMEM when the heap gives nothing; then
 * nothing was allocated.
 */
INISTORE_API iniIndex *iniIndexCreate(const iniFile *ini);

/*
 * iniIndexCreateAs: an index of every property of the handle, as
 * iniIndexCreate() makes it, whose iniIndexFind() answers exactly as
 * iniFileLookupAs() with these flags answers on the handle, in constant
 * expected time. Under INI_DIALECT_PLAIN it is the index of
 * iniIndexCreate().
 *
 *   ini    the handle, only read, as for iniIndexCreate(); NULL is refused.
 *   flags  as for iniFileLookupAs(); flags not known are refused.
 *
 * The index is one block from malloc(), as for iniIndexCreate(), with room
 * besides for one entry per section where the profile's sections start anew;
 * owned by the caller until iniIndexRelease().
 *
 * Result: the index; NULL with errno EINVAL for a NULL handle, flags not
 * known, or counts as iniIndexCreate() refuses them, ENOMEM when the heap
 * gives nothing; then nothing was allocated.
 */
INISTORE_API iniIndex *iniIndexCreateAs(const iniFile *ini, int flags);

/*
 * iniIndexFind: the property that iniFileLookup() would give on the handle
 * when the index was made (iniFileLookupAs() with the flags of
 * iniIndexCreateAs(), for an index made by it), in constant expected time. Reads only the index and
 * the handle's records (never the handle itself), so any number of threads
 * may look up at once in one index while no one changes the handle.
 *
 *   index    the index, only read; NULL gives NULL.
 *   section  the section's name, only read and matched as above; NULL gives
 *            NULL.
 *   name     the property's name, likewise; NULL gives NULL.
 *
 * Result: the property, owned by the handle; NULL when there is none or for
 * a NULL argument. errno is left alone.
 */
INISTORE_API const iniProperty *iniIndexFind(const iniIndex *index, const char *section,
                                             const char *name);

/*
 * iniIndexRelease: gives the index back to the heap with free(); the handle is
 * not touched, and may have changed or been released already.
 *
 *   index  the index; NULL is refused.
 *
 * Result: 1 when the index was released; 0 for NULL.
 */
INISTORE_API int iniIndexRelease(iniIndex *index);

/*
 * iniSectionListAs: hands the handle's section names to a handler, each
 * name once, as iniFileLookupAs() with these flags compares section names
 * (under INI_DIALECT_GIT `[remote "Origin"]` and `[remote "origin"]` are two
 * names, `[Remote "origin"]` the second again; under INI_DIALECT_OPENSSL
 * the section of the lines before the first header and those named
 * `default` are one). For each name the handler gets the first section of
 * that name, so its name as first spelt, and the names come in the order
 * they first appear, the empty name of the lines before the first header
 * included. Reads only, as iniFileLookupAs() does.
 *
 *   ini      the handle, only read, its sections by their next links; NULL
 *            is refused.
 *   flags    as for iniFileLookupAs(); flags not known are refused.
 *   handler  called with each section as described, and the context;
 *            returning 0 stops there. NULL to hand nothing.
 *   context  handed to the handler as it is; may be NULL.
 *
 * Takes one block from the heap for the handle's sections, given back before
 * the call returns; expected time linear in the number of sections, whatever
 * names a file holds.
 *
 * Result: 1 when every name was handed. 0 with errno EINVAL for a NULL
 * handle or flags not known (nothing is handed), ENOMEM when the heap gives
 * nothing (nothing is handed), ECANCELED when the handler returned 0.
 */
INISTORE_API int iniSectionListAs(const iniFile *ini, int flags,
                                  int (*handler)(const iniSection *section, void *context),
                                  void *context);

/*
 * iniPropertyListAs: hands the names of the sections of a name to a handler,
 * each name once, as iniFileLookupAs() with these flags compares section
 * names and names (under INI_DIALECT_MYSQL `log-bin` and `log_bin` are one
 * name; under INI_DIALECT_SAMBA `read only` and `readonly`). The names are
 * those readers take: where the profile's owner starts a section anew when
 * its header is given again (PHP: every name; Samba, but for [global]: the
 * parametric `x:y`), a name the restart forgets is taken from the last
 * section of the name only, as iniFileLookupAs() takes it. A comment kept by
 * INI_READ_COMMENTS (a name beginning with one of the profile's comment
 * starts, and an empty value) is no name. For each name the handler gets the
 * first property of that name taken, so its name as first spelt, and the
 * names come in the order they first appear. The names iniFileLookupAs()
 * takes from OpenSSL's `default` for another section are not that section's.
 * Reads only, as iniFileLookupAs() does.
 *
 *   ini      the handle, only read; NULL is refused.
 *   flags    as for iniFileLookupAs(); flags not known are refused.
 *   section  the section's name, only read, trimmed and cut as
 *            iniFileLookupAs() takes it; NULL is refused.
 *   handler  called with each property as described, and the context;
 *            returning 0 stops there. NULL to learn only whether a section
 *            of that name is in the handle.
 *   context  handed to the handler as it is; may be NULL.
 *
 * Takes one block from the heap for the properties of those sections, given
 * back before the call returns (none with a NULL handler); expected time
 * linear in the number of sections and the properties of those sections,
 * whatever names a file holds.
 *
 * Result: 1 when a section of that name is in the handle and every name was
 * handed (an empty section hands none). 0 with errno EINVAL for a NULL
 * handle or section or flags not known, ENOENT when there is no section of
 * that name, ENOMEM when the heap gives nothing (nothing is handed for these),
 * ECANCELED when the handler returned 0.
 */
INISTORE_API int iniPropertyListAs(const iniFile *ini, int flags, const char *section,
                                   int (*handler)(const iniProperty *property, void *context),
                                   void *context);

/*
 * iniPropertyCommentAs: whether a property record of a handle read with
 * these flags holds a comment line that INI_READ_COMMENTS kept: a name that
 * begins with one of the profile's comment starts (`;` and `#` under plain,
 * `;` alone under INI_DIALECT_PHP, `#` alone under INI_DIALECT_OPENSSL and
 * INI_DIALECT_DESKTOP; docs/format.md) and an empty value. Under PHP a line
 * `#b =` is a property of that name, and no comment.
 *
 *   property  the record, only read; NULL is refused.
 *   flags     as for iniFileLookupAs(); flags not known are refused.
 *
 * Result: 1 for a kept comment; 0 for any other property (errno left
 * alone), and 0 with errno EINVAL for a NULL property or flags not known.
 */
INISTORE_API int iniPropertyCommentAs(const iniProperty *property, int flags);

/* ---- Changing the store as readers look up ---------------------------- */

/*
 * The edits that go with iniFileLookup(): the property set is the one it
 * gives, and a removal leaves nothing of the name for it to find. Names are
 * matched as the look-up matches them. Unlike iniPropertySet() and
 * iniPropertyRemove(), which act on the first property of the current
 * section, these act on every section of the name. An index made before any
 * of them must no longer be used (see iniIndexCreate()).
 */

/*
 * iniPropertyUpdate: gives the property that iniFileLookup() would give for
 * section and name the new value, in place; when there is none, appends a
 * property to the last section of that name as iniPropertyInsert() does, or,
 * when there is no section of that name, appends a section as
 * iniSectionInsert() does and the property to it. Afterwards iniFileLookup()
 * gives that property with that value. The property's section becomes the
 * handle's current section and the property its current property.
 *
 *   ini      the handle; NULL is refused.
 *   section  the section's name, only read and matched as iniFileLookup()
 *            matches it; NULL is refused. A new section stores it as
 *            iniSectionInsert() does.
 *   name     the property's name, likewise; NULL is refused. A property
 *            found keeps its name as it was spelt; a new one stores it as
 *            iniPropertyInsert() does.
 *   value    the new value, only read, kept and trimmed as iniPropertySet()
 *            keeps it; NULL is stored as an empty value. It may point into
 *            any name or value field of the handle's records.
 *
 * A property found is changed in its own field: nothing is allocated and no
 * link changes. A new property is one block from malloc(), a new section one
 * more. Takes time linear in the number of sections and the properties of the
 * sections of that name, as iniFileLookup() does.
 *
 * Result: 1 when the value was set or the property added. 0 with errno
 * otherwise: EINVAL for a NULL handle, section or name; EOVERFLOW when the
 * section's propertyCount, or for a new section the handle's sectionCount,
 * stands at INT32_MAX; ENOMEM when the heap gives nothing. Then nothing is
 * allocated and the handle, its records and its current pointers are exactly
 * as before.
 */
INISTORE_API int iniPropertyUpdate(iniFile *ini, const char *section, const char *name,
                                   const char *value);

/*
 * iniPropertyUpdateAs: iniPropertyUpdate() with the names compared as
 * iniFileLookupAs() with these flags compares them: the property set is the
 * one it gives, and a new property goes to the last section of the name (the
 * one a profile's owner starts anew reads it there). Afterwards
 * iniFileLookupAs() with these flags gives that property with that value.
 *
 *   ini, section, name, value  as for iniPropertyUpdate().
 *   flags                      as for iniFileLookupAs().
 *
 * Result: as for iniPropertyUpdate(), and 0 with errno EINVAL for flags not
 * known; then the handle is exactly as before.
 */
INISTORE_API int iniPropertyUpdateAs(iniFile *ini, int flags, const char *section, const char *name,
                                     const char *value);

/*
 * iniPropertyErase: removes every property with the given name from every
 * section with the given name and frees them, so that iniFileLookup() finds
 * none afterwards. Other sections, and the sections themselves, stay, empty
 * or not. Pointers to the removed properties are invalid afterwards; the
 * handle's current property becomes NULL when it was one of them, and its
 * current section stays.
 *
 *   ini      the handle; NULL is refused.
 *   section  the section's name, only read and matched as iniFileLookup()
 *            matches it; NULL is refused.
 *   name     the property's name, likewise; NULL is refused.
 *
 * Takes time linear in the number of sections and the properties of the
 * sections of that name.
 *
 * Result: 1 when at least one property was removed. 0 with errno EINVAL for a
 * NULL argument, ENOENT when there was no such property; then the handle is
 * exactly as before.
 */
INISTORE_API int iniPropertyErase(iniFile *ini, const char *section, const char *name);

/*
 * iniPropertyEraseAs: iniPropertyErase() with the names compared as
 * iniFileLookupAs() with these flags compares them: every property of the
 * name goes from every section of the name, the earlier sections of one that
 * the profile's owner starts anew included, so that neither iniFileLookupAs()
 * nor a reading under another profile finds it in them afterwards.
 *
 *   ini, section, name  as for iniPropertyErase().
 *   flags               as for iniFileLookupAs().
 *
 * Result: as for iniPropertyErase(), and 0 with errno EINVAL for flags not
 * known; then the handle is exactly as before.
 */
INISTORE_API int iniPropertyEraseAs(iniFile *ini, int flags, const char *section, const char *name);

/*
 * iniSectionErase: removes every section with the given name, each with all
 * its properties, and frees them. Pointers to the removed records are
 * invalid afterwards; the handle's current section and current property
 * become NULL when they were among them, and stay otherwise.
 *
 *   ini   the handle; NULL is refused.
 *   name  the section's name, only read and matched as iniFileLookup()
 *         matches it; NULL is refused. The empty name removes the sections
 *         with the empty name, the one of the properties before the first
 *         header included.
 *
 * Takes time linear in the number of sections, besides the properties freed.
 *
 * Result: 1 when at least one section was removed. 0 with errno EINVAL for a
 * NULL argument, ENOENT when there was no such section; then the handle is
 * exactly as before.
 */
INISTORE_API int iniSectionErase(iniFile *ini, const char *name);

/*
 * iniSectionEraseAs: iniSectionErase() with section names compared as
 * iniFileLookupAs() with these flags compares them: every section of the
 * name goes, with its properties.
 *
 *   ini, name  as for iniSectionErase().
 *   flags      as for iniFileLookupAs().
 *
 * Result: as for iniSectionErase(), and 0 with errno EINVAL for flags not
 * known; then the handle is exactly as before.
 */
INISTORE_API int iniSectionEraseAs(iniFile *ini, int flags, const char *name);

/*
 * Typed values. Each reads a value text, such as iniFileLookup(...)->value,
 * whole: the text must be exactly the form described, with nothing around it,
 * white space included (values read from a file are trimmed already). Each
 * gives 1 with the result stored, or 0 with errno set and the result left
 * alone. A NULL text or result is refused with EINVAL.
 */

/*
 * iniValueLong: an optional sign ('+' or '-') and one or more decimal digits,
 * always read as decimal: "010" is ten, "0x10" is refused.
 *
 * Result: 1 with *number set; 0 with errno EINVAL for any other text (the
 * empty one, a sign alone, white space, a point, a second sign), ERANGE for a
 * number below LLONG_MIN or above LLONG_MAX.
 */
INISTORE_API int iniValueLong(const char *text, long long *number);

/*
 * iniValueDouble: a decimal number: an optional sign, digits with an optional
 * point (at least one digit before or after it), then optionally 'e' or 'E',
 * an optional sign and digits, read as strtod() reads it in the C locale,
 * rounded correctly, whatever the process's or the thread's locale: "1.5" is
 * 1.5 under a locale whose decimal point is a comma, and "1,5" is refused.
 * Infinities, NaN and hexadecimal forms are refused. A number too small for a
 * normal double gives the nearest double (a subnormal or a zero of its sign),
 * as strtod() does, and is no refusal.
 *
 * Result: 1 with *number set; 0 with errno EINVAL for any other text, ERANGE
 * when the number's magnitude is beyond DBL_MAX, ENOMEM when the C library
 * could not make its C locale.
 */
INISTORE_API int iniValueDouble(const char *text, double *number);

/*
 * iniValueBool: "true", "yes", "on" and "1" give 1; "false", "no", "off" and
 * "0" give 0; letters compared ASCII case-insensitively ("Yes", "OFF").
 *
 * Result: 1 with *truth set to 1 or 0; 0 with errno EINVAL for any other text.
 */
INISTORE_API int iniValueBool(const char *text, int *truth);

/* ==== 4. The text layer ================================================== */

/* ---- Scanning texts ----------------------------------------------------- */

/* What a line is, in iniLine.kind. */
enum {
  INI_LINE_BLANK,       /* nothing but white space */
  INI_LINE_COMMENT,     /* begins with `;` or `#` once trimmed */
  INI_LINE_SECTION,     /* a header `[name]`, perhaps with a comment after `]` */
  INI_LINE_PROPERTY,    /* `name = value` */
  INI_LINE_BARE_NAME,   /* a name without `=` (INI_READ_BARE_NAMES) */
  INI_LINE_CONTINUATION /* continues the property above (INI_READ_CONTINUATIONS) */
};

/*
 * One line of a text, as iniTextScan() hands it to its handler. Every part is
 * a pointer into the scanned text with its length in bytes: nothing is
 * copied, cut or terminated, so a part is never a C string, and a caller may
 * splice the text at any part's bounds. A part that is empty (length 0)
 * still points into the line, at the place given below, never NULL.
 *
 * The line's bytes are [start, start + length); its line end follows at
 * start + length and is endLength bytes long. Within the line, the trimmed
 * line [text, text + textLength) follows indentLength bytes of white space
 * (indentLength = text - start), and the parts lie inside it, in this order
 * for a property: name, separator, value.
 */
typedef struct iniLine {
  int kind;            /* one of the INI_LINE_ kinds */
  size_t number;       /* the line's number, counted from 1, as the report counts */
  const char *start;   /* the line's first byte; on line 1, after the byte order
                          mark when the text begins with one */
  size_t length;       /* bytes of the line, its line end excluded; a CR just
                          before the LF belongs to the line end, any other CR to
                          the line (and is trimmed as white space) */
  size_t endLength;    /* the line end at start + length: 0 for none (the last
                          line of a text that does not end in LF), 1 for LF, 2
                          for CR LF */
  size_t indentLength; /* white-space bytes before the line's first other byte
                          (for a blank line, all of it): the line's depth */
  const char *text;    /* the line trimmed of white space at both ends, at
                          start + indentLength; for a comment, the comment with
                          its `;` or `#`; for a continuation, its own part */
  size_t textLength;
  const char *section; /* the name of the section the line stands in, trimmed
                          as the reader takes it (under a profile whose owner
                          keeps white space inside a header's brackets, with
                          that white space), in the header that began it;
                          for a header, its own name. Before the first header,
                          empty, at the text's first line start */
  size_t sectionLength;
  size_t sectionLine; /* the number of that header's line; 0 before the first
                         header, which tells the lines before it from those
                         after a header `[]` */
  const char *name;   /* a property's or bare name's name, trimmed as the
                         reader takes it; for a header, its section name (as
                         section); for a continuation, the name of the property
                         it continues, in that property's line; empty at
                         text + textLength for other kinds */
  size_t nameLength;
  const char *separator; /* a property's bytes between the end of its name and
                            the start of its value, `=` and the white space
                            around it, such as " = "; empty at
                            name + nameLength for other kinds */
  size_t separatorLength;
  const char *value; /* a property's value, trimmed as the reader takes it;
                        when empty, it stands after all the white space
                        that follows `=` in the line, so that the separator
                        holds it (`a = ` gives the separator " = "); for a
                        continuation, its own part (as text); empty at
                        text + textLength for other kinds */
  size_t valueLength;
  const char *note; /* a header's comment after `]`, trimmed, with its `;`
                       or `#`; empty at text + textLength when it has none
                       and for other kinds */
  size_t noteLength;
  /* The fields below matter under a dialect profile (INI_DIALECT_ bits); under
   * plain they are always as for a line without them. Under a profile, value
   * is the value as written: its quotes and escapes included, its inline
   * comment and a continuing `\` left out, and trimmed (on a line that a `\`
   * continues, the white space before the `\` stays in it, as the owners
   * read it). iniLineDecode() gives the value as the owner reads it. */
  const char *comment; /* a property's (or continuation's) inline comment, from
                          its `#` or `;` to the end of the trimmed line; empty
                          at text + textLength when it has none */
  size_t commentLength;
  size_t joined; /* for a continuation: how many of the profile's joining
                    bytes stand before its part in the value (LF under plain
                    and python, one more for each blank line between; a space
                    under systemd; none under git); 0 for other kinds */
  int quoted;    /* 1 when the value part of the line begins inside quotes
                    opened on the line above (git), else 0 */
  /* Under openssl, for a line whose part holds variables (`$name`,
   * `${section::name}`, ...): the part decoded with them expanded, as
   * iniLineDecode() gives it, in memory of the scan that is valid during the
   * handler's call only; NULL, with a length of 0, for every other line. */
  const char *expanded;
  size_t expandedLength;
} iniLine;

/*
 * iniLineDecode: the part of a value that a line of a scan holds, as the
 * profile's owner reads it: quotes removed, escapes resolved, unquoted white
 * space as the owner reads it (git: each byte a space), and, for a
 * continuation, the joining bytes before it (see iniLine.joined). The value
 * of a property is the decoded part of its line followed by those of its
 * continuation lines, in order; the store's readers store that, trimmed.
 * Under plain the part is the value's bytes as they stand. Under openssl a
 * part that holds variables is given expanded, as the scan that handed the
 * line expanded it (iniLine.expanded): a record copied out of the handler's
 * call keeps that only while the call lasts.
 *
 *   line    a record handed over by iniTextScan() or iniTextLookup() with
 *           these flags; kinds other than property and continuation have an
 *           empty part.
 *   flags   the flags the text was scanned with.
 *   buffer  receives at most size bytes of the part, unterminated; may be
 *           NULL when size is 0.
 *
 * Result: the length of the whole part in bytes, also when it is longer than
 * size (call again with a buffer that long). A value never decodes longer
 * than it is written, plus its joining bytes.
 */
INISTORE_API size_t iniLineDecode(const iniLine *line, int flags, char *buffer, size_t size);

/*
 * iniTextScan: reads a text in memory, in the dialect of docs/format.md that
 * iniFileParse() reads, and calls the handler once for each line, in the
 * text's order, with a record of what the line is and where its parts lie
 * (see iniLine). One pass; nothing is allocated or copied, whatever the
 * length of a line, and no handle is made (under INI_DIALECT_OPENSSL, once a
 * line holds a variable, the values of the lines above are read again from
 * the text's start, once, and kept for the rest of the scan in blocks given
 * back before it returns).
 *
 * Lines: a line ends at a LF or at the end of the text; an empty text has no
 * line, and a text ending in LF has no empty line after it. Blank lines and
 * comments are handed over as lines of their own (whatever the flags); a
 * header's comment after `]` is part of the header's line.
 *
 *   text     the text, only read: exactly `length` bytes of it, never one
 *            past them. It need not be terminated. NULL is accepted only with
 *            a length of 0.
 *   length   the number of bytes of text.
 *   flags    0 or any of INI_READ_COMMENTS, INI_READ_BARE_NAMES and
 *            INI_READ_CONTINUATIONS; any other bit is refused.
 *            INI_READ_COMMENTS changes no line; it only makes the report count
 *            the comments that the store would keep cut.
 *   handler  called with each line; the record is valid during the call only,
 *            the parts as long as the text. Returning 0 stops the scan there;
 *            any other value goes on. NULL to check the text only.
 *   context  handed to the handler as it is; may be NULL.
 *   report   filled with the outcome, as iniFileParse() fills it for the same
 *            text and flags; NULL when the caller wants none.
 *
 * Faults: the text is at fault exactly where iniFileParse() finds a fault
 * with the same flags (except INI_READ_CONTINUATIONS, which it refuses), on
 * the same line and with the same INI_FAULT_ value; with
 * INI_READ_CONTINUATIONS a continuation line is no fault, save for a NUL. The
 * handler has then seen the lines before the line at fault, never that line.
 * cutTexts and firstCutLine count the section names, names and values (and,
 * with INI_READ_COMMENTS, kept comments) that the store would cut to
 * INI_TEXT_MAX: for a property with continuation lines, its joined value,
 * counted once on the property's line.
 *
 * Result: 1 when every line was scanned and the text has no fault; the
 * report then says INI_FAULT_NONE, line 0, and the cut texts. 0 otherwise:
 *   - a fault of the text, with the report's fault and line as for
 *     iniFileParse() (cutTexts and firstCutLine 0); errno is EBADMSG;
 *   - the handler returned 0: the report's fault is INI_FAULT_NONE, its line
 *     the number of the line whose call returned 0, cutTexts and firstCutLine
 *     counted up to that line; errno is ECANCELED;
 *   - INI_FAULT_INVALID (line 0) for a NULL text with a length above 0 or a
 *     flag not known, before any line is looked at; errno is EINVAL;
 *   - INI_FAULT_NO_MEMORY (line 0) when the heap gave nothing for the values
 *     of the variables (openssl only); errno is ENOMEM.
 * errno is meaningful only when 0 is returned.
 */
INISTORE_API int iniTextScan(const char *text, size_t length, int flags,
                             int (*handler)(const iniLine *line, void *context), void *context,
                             iniReadReport *report);

/* ---- Looking up in texts and checking texts ----------------------------- */

/* Flag of iniTextLookup() only: every occurrence, not only the last. */
#define INI_LOOKUP_EVERY 256
/* Flag of iniTextLookup() only, with section and name NULL: the whole text,
 * every section with its names. */
#define INI_LOOKUP_WHOLE 512

/*
 * iniTextLookup: looks up in a text in memory as readers of the dialect look
 * up, and hands the lines found to a handler, as iniTextScan() hands lines.
 * The sections of one name are one section spread over the text, a name
 * given again overrides the one before it, and the empty section name means
 * the lines before the first header (and the sections headed `[]`). Under a
 * profile whose owner starts a section anew where its header is given again
 * (INI_DIALECT_PHP: every name; INI_DIALECT_SAMBA: the parametric options,
 * names holding `:`, of any section but [global]), a name forgotten there is
 * taken from the parts after the last such header only, by every look-up
 * and listing below. Section
 * names and names are matched as the text edits match them (ASCII
 * case-insensitively, the caller's text trimmed of white space, whole: never
 * cut to INI_TEXT_MAX). An occurrence of a name is a property line or a name
 * without a value (INI_READ_BARE_NAMES) of that name in a section of that
 * name; its lines are its own line and, with INI_READ_CONTINUATIONS, the
 * continuation lines after it. A comment, a header, or a name that no line
 * can hold (see iniTextCheck()) is never an occurrence: such a name is simply
 * not found.
 *
 * The text is scanned whole first: nothing is handed over when it has a
 * fault anywhere. Then the handler is called:
 *   - section and name given: with the lines of the occurrence that readers
 *     take, the last one of the text; with INI_LOOKUP_EVERY, with the lines of
 *     every occurrence, in the text's order. Under a profile whose owner takes
 *     a name missing from a section from a default one (openssl: `default`),
 *     without INI_LOOKUP_EVERY, the occurrence in that section when the
 *     section asked has none.
 *   - section given, name NULL: for each name of those sections once, in the
 *     order the names first appear, with the lines of its last occurrence; in
 *     these records `name` is the name as first spelt, in the line of its
 *     first occurrence (`B = 3` after `b = 1` is handed as b, with 3).
 *   - section and name NULL: with the first header line of each section
 *     name, in the order the names first appear ("[]" included; the lines
 *     before the first header have no header and are not handed).
 *   - section and name NULL, with INI_LOOKUP_WHOLE: each section name once,
 *     the empty name first when it is in the text, the others in the order
 *     they first appear; for each, the line of its first header (the empty
 *     name has one only when a header `[]` is in the text), then its names
 *     as the listing of that section hands them. The time is that of one
 *     listing, however many sections there are.
 * The records are those iniTextScan() would give, line numbers and sections
 * included.
 *
 *   text     the text, only read, as for iniTextScan(); NULL only with a
 *            length of 0.
 *   length   the number of bytes of text.
 *   flags    the flags of iniTextScan(), which reads the text with them, and
 *            INI_LOOKUP_EVERY (with a name only) or INI_LOOKUP_WHOLE (with
 *            no section); any other bit is refused.
 *   section  the section's name, only read up to its terminator; NULL for
 *            the listing of section names.
 *   name     the property's name, likewise; NULL for the listing of the
 *            section's names. A name without a section is refused.
 *   handler  called with each line as described; returning 0 stops there.
 *            NULL to learn only whether there is something to hand.
 *   context  handed to the handler as it is; may be NULL.
 *   report   filled as iniTextScan() fills it for the whole text, the line of
 *            a handler's stop and INI_FAULT_INVALID or INI_FAULT_NO_MEMORY
 *            (line 0) aside; NULL when not wanted.
 *
 * The look-up of a name takes no memory (under openssl, the scan's blocks
 * for the variables, given back before the call returns); a listing takes
 * blocks from the heap for one record per distinct name, given back before
 * the call returns. The text is scanned once whole, and the lines handed over
 * once more (the whole text again with INI_LOOKUP_EVERY).
 *
 * Result: 1 when the lines were handed over: the occurrence was found, the
 * section of the listing is in the text (a header of it, or for the empty
 * name a property before the first header), or for the listing of section
 * names always. 0 with errno otherwise:
 *   - ENOENT when there is no such occurrence, or no such section;
 *   - EBADMSG for a fault of the text, as iniTextScan() reports it;
 *   - ECANCELED when the handler returned 0; the report's line is that line's;
 *   - EINVAL for a NULL text with a length above 0, a name without a section,
 *     a flag not known or not for that look-up, before anything is read;
 *   - ENOMEM when the heap gives nothing (listings only).
 */
INISTORE_API int iniTextLookup(const char *text, size_t length, int flags, const char *section,
                               const char *name, int (*handler)(const iniLine *line, void *context),
                               void *context, iniReadReport *report);

/* The part of a line a text is to be, for iniTextCheck(). */
enum { INI_PART_SECTION, INI_PART_NAME, INI_PART_VALUE };

/* Why a text cannot stand as that part, from iniTextCheck(). */
enum {
  INI_CHECK_FITS,          /* it can: it reads back the same */
  INI_CHECK_LINE_END,      /* it holds a LF, which would end the line */
  INI_CHECK_NUL,           /* it holds a NUL byte, a fault of the line */
  INI_CHECK_SPACE,         /* it begins or ends with white space, which a reader
                              trims away */
  INI_CHECK_HEADER_START,  /* a name beginning with `[`: the line would read as a
                              header */
  INI_CHECK_COMMENT_START, /* a name beginning with `;` or `#`: the line would
                              read as a comment */
  INI_CHECK_SECTION_END,   /* a section name holding `]`, which would end it */
  INI_CHECK_SEPARATOR,     /* a name holding `=`, where the name would end */
  INI_CHECK_RESERVED,      /* another byte that the dialect gives a meaning there
                              (none in the dialect of docs/format.md) */
  INI_CHECK_RESERVED_WORD  /* a name that the profile's owner reads as a word of
                              its own and refuses (PHP's null, yes, no, true,
                              false, on, off, none) */
};

/*
 * iniTextCheck: whether a text, exactly as it stands, can be written as a
 * section name, a name or a value in a line of the dialect that iniTextScan()
 * reads with these flags, and read back the same; and why not. This is the
 * rule by which the text edits refuse a section, name or value (they check
 * it once trimmed, and refuse a LF anywhere in what the caller gave) and by
 * which iniFileFormat() refuses a handle. Under a profile whose owner keeps
 * the white space inside a header's brackets (python, systemd, php, samba,
 * desktop; mysql at the start), a section name may begin or end with it, and
 * the edits trim a section name only where the owner trims a header's; under
 * git a section name is one git reads between brackets (`core`,
 * `remote.origin`, `remote "origin"`), else INI_CHECK_RESERVED. A name that begins with `;` or `#`
 * is no name but a comment: iniFileFormat() writes a kept comment (such a
 * name with an empty value) as its name alone, which this check does not
 * cover.
 *
 *   part    INI_PART_SECTION, INI_PART_NAME or INI_PART_VALUE.
 *   text    the text, only read: exactly `length` bytes, which need not be
 *           terminated; NULL only with a length of 0. The empty text fits
 *           every part.
 *   length  the number of bytes of text.
 *   flags   the flags of iniTextScan(); any other bit is refused.
 *
 * Result: INI_CHECK_FITS (0) when the text can be written so; otherwise the
 * first of the INI_CHECK_ reasons that holds, in the order they are listed
 * above (a LF anywhere first, a first byte before a byte further on). -1 with
 * errno EINVAL for a part not known, a NULL text with a length above 0 or a
 * flag not known. errno is left alone otherwise.
 */
INISTORE_API int iniTextCheck(int part, const char *text, size_t length, int flags);

/* ---- Editing texts ------------------------------------------------------ */

/*
 * Edits of a text in memory that keep every byte they are not asked to
 * change. The text is read with iniTextScan(), in the dialect it reads with
 * the flags given; the edit is made at the parts of its lines and the result
 * is a new text. The text is scanned whole, once, and the result copied once:
 * the time is linear in the length of the text and of the result, however
 * many lines match.
 *
 * The sections of one name are one section spread over the text, and a
 * property meant is the last of that name in any of them: the one that
 * readers take. Section names and names are matched as the find routines
 * match them (ASCII case-insensitively, the caller's text trimmed of white
 * space as by iniAllTrim()), but whole: nothing is stored, so nothing is cut
 * to INI_TEXT_MAX. The empty section name means the properties before the
 * first header (and the sections headed `[]`).
 *
 * The text is only read: exactly `length` bytes of it; NULL is accepted with
 * a length of 0. Section, name and value are only read, up to their
 * terminators, and trimmed as the insert routines trim them. Each is refused
 * (EINVAL) when the text could not hold it as given: any of them holding a
 * LF anywhere, or, once trimmed, not fitting its part as iniTextCheck()
 * judges it: a section name holding `]`; a name beginning with `[`, `;` or
 * `#` or holding `=`. flags are handed to iniTextScan() as they are (a command
 * passes INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS).
 * newLength receives the result's length, terminator excluded; NULL when not
 * wanted. report is filled as iniTextScan() fills it, and with
 * INI_FAULT_INVALID or INI_FAULT_NO_MEMORY (line 0) for a refusal of the
 * edit's own; NULL when not wanted.
 *
 * Result: the new text, terminated, in one malloc() block that the caller
 * releases with free(); the text given is never changed. NULL with errno:
 *   - EBADMSG for a fault of the text anywhere in it, also after the edited
 *     line: the report gives the fault and its line, and nothing is edited;
 *     under openssl for an edit after which the text would be at fault
 *     (the removal of a name that a variable below reads): the report gives
 *     the fault and its line in the text the edit would have made; and under
 *     python for a removal after which a header would read as a part of a
 *     value (iniTextRemove(), INI_FAULT_HEADER_CONTINUES);
 *   - ENOENT for a removal that found nothing to remove;
 *   - EINVAL for a NULL argument (text with a length above 0, section, and
 *     for iniTextSet() name and value), a section, name or value refused as
 *     above, or a flag iniTextScan() does not know;
 *   - ENOMEM when the heap gives nothing.
 * A refused call allocates nothing and leaves *newLength alone. A set scans
 * the text before it takes the result's block, a removal takes a block as
 * long as the text first and copies into it as it scans: with the heap empty,
 * a text at fault gives EBADMSG from a set and ENOMEM from a removal. Each
 * call takes exactly one block from the heap, the result (and under openssl
 * the scans' blocks for the variables, given back before it returns).
 *
 * A text that does not begin with a byte order mark never gets a result that
 * begins with the mark's bytes EF BB BF, which a reader would skip: when an
 * edit brings a line beginning with them to the start, the result begins
 * with a byte order mark, so that the line reads as it did.
 */

/*
 * iniTextSet: the text with the property `name` of section `section` set to
 * `value` (trimmed; it may be empty):
 *   - The property exists: only its value's bytes are replaced; the
 *     indentation, the name as spelt, the separator between name and value
 *     (`=` and the white space around it) and the line end stay. An empty
 *     value on a line that ends at its `=` gets the white space that stands
 *     before the `=` ahead of the new value ("deps =" becomes "deps = new").
 *     Its continuation lines (INI_READ_CONTINUATIONS) go with the old value.
 *     Setting the value it has gives the text's bytes unchanged.
 *   - It is a name without a value (INI_READ_BARE_NAMES): its line gets a
 *     separator, styled as for a new line, and the value after the name. Set
 *     to the empty value, a bare name stays as it is. When a line right after
 *     it is deeper and would then read as its continuation, the bare name
 *     stays and the property is set on a new line, as below.
 *   - The section exists but not the property: one new line right after the
 *     last property line (a bare name counts, and a property's continuation
 *     lines go with it) of the last section of that name, or right after that
 *     section's header when it has none. It copies the indentation and the
 *     separator of the nearest property line before it that has a value
 *     (else of the nearest property line), "=" and no indentation when there
 *     is none, and ends as the line before it ends; with continuation lines
 *     it stands no deeper than the property line it follows and no
 *     shallower than the line after it, so that neither reads as the
 *     other's continuation, and after a line that a `\` continues it comes
 *     after a blank line.
 *     When that line has no line end (the last line of the text), it gets
 *     the text's first line end (LF when none) and the new line ends the text
 *     without one. For the empty section name the new line goes after its
 *     last property line, or at the very start of the text (after a byte
 *     order mark) when it has none, ending with the text's first line end;
 *     no header `[]` is ever written.
 *   - No section of that name: appended at the end of the text, after a line
 *     end for a last line that has none and a blank line unless the text is
 *     empty (or only a byte order mark) or ends with a blank line: `[section]`
 *     and the property line, styled from the last property line of the text,
 *     each ending with the text's first line end, LF when none.
 *
 * Under a profile (INI_DIALECT_ bits): value is taken whole, not trimmed,
 * and written as the profile's owner writes it: as it stands when it reads
 * back so, else quoted and escaped (git), or as continuation lines for a LF
 * (python); a value with no spelling in the profile is refused (EINVAL;
 * iniTextCheck() with INI_PART_VALUE says why), and so is an empty name. The
 * value's bytes replaced are those of iniLine.value: an inline comment and
 * the spacing before it stay, and on a line that a `\` continues the `\`
 * and the continuation lines go with the old value, with the comment and
 * blank lines among them that the profile reads past.
 *
 * Under samba, a text whose last line is a value's that ends in `\` with no
 * line end after it (data to Samba, which would continue it onto any line
 * put after it) keeps that line last: a new line that would follow it goes
 * before that property (its first line), and a new section before the
 * header of the section that line stands in (before the comment lines
 * directly above that header), with a blank line after it, and one before
 * it unless one stands there. A new section after such a line that stands
 * before any header has no place that keeps it, and is refused (EINVAL; the
 * report gives INI_FAULT_INVALID with that line's number). A byte order mark
 * is line 1's data to Samba: a new line of the lines before the first header
 * goes before it, at the very start of the text.
 *
 * Result and errno as described above; there is no ENOENT.
 */
INISTORE_API char *iniTextSet(const char *text, size_t length, int flags, const char *section,
                              const char *name, const char *value, size_t *newLength,
                              iniReadReport *report);

/*
 * iniTextBareSet: the text with `name` in section `section` a name without a
 * value, for a dialect that has them (flags with INI_READ_BARE_NAMES, or a
 * profile whose owner reads them, such as git and mysql; otherwise the call
 * is refused, EINVAL). The occurrence readers take is found as
 * iniTextSet() finds it:
 *   - a property line: it keeps its indentation and its name as spelt, and
 *     loses its separator, its value and its continuation lines;
 *   - a name without a value: the text's bytes unchanged;
 *   - none: a new line that is the name alone, placed, indented and ended as
 *     iniTextSet() places a new property line (a new section included).
 * An empty name is refused (EINVAL): its line would be blank. Under a
 * profile an inline comment after the value a property line loses stays.
 *
 * Result and errno as described above; there is no ENOENT.
 */
INISTORE_API char *iniTextBareSet(const char *text, size_t length, int flags, const char *section,
                                  const char *name, size_t *newLength, iniReadReport *report);

/*
 * iniTextSectionSet: the text with a section `section`: its bytes unchanged
 * when a section of that name is in it (for the empty name, always: no
 * header `[]` is written), else with the header `[section]` appended as
 * iniTextSet() appends a new section, and no line after it. Under a profile
 * the sections are found as its owner names them (git's subsections as the
 * header writes them, case and all).
 *
 * Result and errno as described above; there is no ENOENT.
 */
INISTORE_API char *iniTextSectionSet(const char *text, size_t length, int flags,
                                     const char *section, size_t *newLength, iniReadReport *report);

/*
 * iniTextRemove: the text without a property or without a section.
 *   - name given: every property line (and name without a value) of that
 *     name in every section of that name, each with its continuation lines,
 *     so that no reader finds the name there afterwards.
 *   - name NULL: every section of that name: its header and its lines up to
 *     the next header of another name, or to the end of the text, its
 *     trailing blank lines included, except the comment lines directly above
 *     that next header, which introduce it; the comment lines directly above
 *     its own header go with it. "Directly above" means with no blank or
 *     other line between. For the empty section name, the property lines
 *     before the first header go and the comment and blank lines there stay;
 *     sections headed `[]` go whole, as any other. Under openssl the section
 *     `default` is the empty name's: each removes the other's lines too.
 * Under a profile that reads past comment and blank lines inside a continued
 * value (python; systemd's comment lines after a `\`), those between the
 * property line and its last continuation line go with it.
 * Every other byte stays: a removed last line that had no line end leaves
 * the line before it with its own.
 * Under python, where a line deeper than a value's line is a part of that
 * value, a header too: the removal of a section after which the next header
 * would stand deeper than the property line of a value kept above it, with
 * only blank and comment lines between, is refused (EBADMSG), since
 * configparser would then read that header and the lines after it as a part
 * of that value; the report gives INI_FAULT_HEADER_CONTINUES and the line of
 * that header in the text as given. A removal of a name never brings a
 * deeper line after a less deep value line.
 *
 * Result and errno as described above; ENOENT when no such property, or no
 * such section, is in the text.
 */
INISTORE_API char *iniTextRemove(const char *text, size_t length, int flags, const char *section,
                                 const char *name, size_t *newLength, iniReadReport *report);

/* What one change of iniTextEdit() does. */
enum {
  INI_CHANGE_SET,   /* as iniTextSet(); name NULL: iniTextSectionSet(), value
                       NULL: iniTextBareSet() */
  INI_CHANGE_REMOVE /* as iniTextRemove(); value must be NULL */
};

/* One change of iniTextEdit(): its kind and its texts, only read. */
typedef struct iniTextChange {
  int kind;            /* INI_CHANGE_SET or INI_CHANGE_REMOVE */
  const char *section; /* never NULL */
  const char *name;    /* NULL: the section itself */
  const char *value;   /* a set's value; NULL for a bare name, a section, a removal */
} iniTextChange;

/*
 * iniTextEdit: the text with `count` changes made, one after the other, in
 * their order: the result has exactly the bytes that iniTextSet(),
 * iniTextSectionSet(), iniTextBareSet() and iniTextRemove() give when each
 * is called on the result of the one before, so that a later change sees
 * what an earlier one made (a name set twice keeps the last value; a
 * property set and then its section removed is gone). A removal that finds
 * nothing (ENOENT from iniTextRemove()) leaves the text as it is and is
 * counted in *missed; the other changes are made.
 *
 * A list of sets of names, with values, takes one scan of the text for the
 * values it replaces in place; a set that makes a new line or a new section,
 * and every other kind of list, takes one scan and one copy per change.
 *
 *   text, length, flags, newLength: as for iniTextSet().
 *   changes  the changes, only read; NULL only with a count of 0, which gives
 *            a copy of the text.
 *   count    how many.
 *   missed   receives the number of removals that found nothing; NULL when
 *            not wanted. Left alone on a refusal.
 *   report   filled as iniTextScan() fills it for the text; on a refusal,
 *            as the refused change's routine fills it. NULL when not wanted.
 *
 * Result: the new text, terminated, in one malloc() block that the caller
 * releases with free(); the text given is never changed. NULL with errno as
 * the first change that is refused sets it (EBADMSG, EINVAL, ENOMEM; never
 * ENOENT), and EINVAL for a kind that is none of the above, a removal with a
 * value, or changes NULL with a count above 0. A change is refused as its
 * routine refuses it on the text the changes before it made: under openssl
 * one after which a variable has no value (EBADMSG, the report's fault and
 * line those of the text that change would have made), so that a removal of
 * a name must come after the removals of the values that read it; under
 * python the removal of a section that iniTextRemove() refuses. A refused
 * call changes nothing and leaves no block behind.
 */
INISTORE_API char *iniTextEdit(const char *text, size_t length, int flags,
                               const iniTextChange *changes, size_t count, size_t *missed,
                               size_t *newLength, iniReadReport *report);

/*
 * iniTextRename: the text with a section or a name renamed.
 *   - name NULL: every header of the section `section` gets the name
 *     `newName` between its brackets; the bytes around the name (white space
 *     inside the brackets, a comment after `]`) stay. The lines before the
 *     first header have no header: the empty section name is refused.
 *   - name given: every property line (and name without a value) of that name
 *     in every section of that name gets the name `newName`; its indentation,
 *     separator, value and continuation lines stay.
 * newName is only read up to its terminator and trimmed as the others; it is
 * refused (EINVAL) as iniTextSet() refuses a section or a name, and when it is
 * empty. A newName that matches the old name (another spelling of it, "Port"
 * for "port") only respells it; any other newName must not be there yet: a
 * header of that section name, or an occurrence of that name in the sections
 * renamed in, makes the call refuse with EEXIST. Every other byte stays.
 * Under a profile, sections and names match as its owner compares them
 * (mysql's `-` for `_` included), newName is refused when the profile cannot
 * write it as a header or a name, and a property keeps its inline comment.
 *
 * The text is scanned twice, the second time to copy it into the result.
 *
 * Result and errno as described above for the edits; ENOENT when no such
 * section (a header of it), or no such property, is in the text (a section
 * or a name that no line can hold, see iniTextCheck(), never is), and EEXIST
 * as said, with the report's fault INI_FAULT_NONE and line 0 for both.
 */
INISTORE_API char *iniTextRename(const char *text, size_t length, int flags, const char *section,
                                 const char *name, const char *newName, size_t *newLength,
                                 iniReadReport *report);

/* ---- Merging texts ------------------------------------------------------ */

/* What a merge did, or would not do, in iniMergeNote.kind; also the index of
 * iniMergeReport.counts. */
enum {
  INI_MERGE_APPLIED, /* a change of the vendor's was made in OURS */
  INI_MERGE_ADDED,   /* a property or section of the vendor's was added */
  INI_MERGE_REMOVED, /* a property or section the vendor removed went */
  INI_MERGE_KEPT,    /* the vendor removed a property the administrator had
                        changed: it was kept */
  INI_MERGE_CONFLICT /* both changed a property, differently: OURS's value
                        (or OURS's removal) was kept */
};

/* What a note is about, in iniMergeNote.part. */
enum {
  INI_MERGE_PROPERTY, /* a property's value, or the property itself */
  INI_MERGE_SECTION,  /* a section, whole */
  INI_MERGE_COMMENTS, /* the comment lines directly above a property or a
                         header */
  INI_MERGE_DEFAULT   /* a commented-out default, such as "#port = 80" */
};

/* Which text a merge's fault is in, in iniMergeReport.text. */
enum { INI_MERGE_OURS, INI_MERGE_BASE, INI_MERGE_THEIRS };

/*
 * One thing a merge did or left, handed to iniTextMerge()'s handler. Texts
 * are pointers into the texts merged, with their lengths, never terminated;
 * NULL with length 0 where the text has none.
 */
typedef struct iniMergeNote {
  int kind;            /* one of INI_MERGE_APPLIED ... INI_MERGE_CONFLICT */
  int part;            /* one of INI_MERGE_PROPERTY ... INI_MERGE_DEFAULT */
  size_t line;         /* the line of OURS it concerns: the property's line,
                          the first of the comment lines, the header; for an
                          addition, the line after which it was added (0: at
                          the start); 0 for a property OURS does not have */
  const char *section; /* the section's name, as one of the texts spells it */
  size_t sectionLength;
  const char *name; /* the property's name (for INI_MERGE_DEFAULT the
                       commented-out name); empty for a section */
  size_t nameLength;
  const char *ours; /* for INI_MERGE_PROPERTY, the value's bytes in each
                       text, continuation lines included as they stand;
                       for INI_MERGE_DEFAULT, the comment line's text in
                       each; NULL where the text lacks it, and for other
                       parts */
  size_t oursLength;
  const char *base;
  size_t baseLength;
  const char *theirs;
  size_t theirsLength;
} iniMergeNote;

/* The outcome of a merge, filled by iniTextMerge() when the caller passes
 * one; every field is written on every call. */
typedef struct iniMergeReport {
  int text;           /* the text at fault (INI_MERGE_OURS, _BASE, _THEIRS)
                         when a text has a fault, INI_MERGE_OURS for a
                         merged text at fault (openssl); else -1 */
  iniReadReport read; /* that text's fault and line, as iniTextScan() reports
                         them; INI_FAULT_INVALID or INI_FAULT_NO_MEMORY (line
                         0) for a refusal of the merge's own */
  size_t counts[5];   /* the notes of each kind, indexed by INI_MERGE_APPLIED
                         ... INI_MERGE_CONFLICT; all 0 on a refusal */
} iniMergeReport;

/*
 * iniTextMerge: a three-way merge of configuration texts, property by
 * property: OURS (the file in use, edited by its administrator) with the
 * vendor's changes from BASE (the vendor's previous version) to THEIRS (the
 * vendor's new version) applied. A property is a section name and a name,
 * compared as the text edits compare them; its value is that of the
 * occurrence readers take, the last one. Under a profile whose owner starts
 * a section anew at a repeated header (php; samba but for [global]), only
 * the lines after the last header of a section name are that section's:
 * the merge reads and changes those, and leaves the lines above that header
 * as they stand. The three texts are scanned once
 * each with iniTextScan() and the result is OURS copied once, changed where
 * the rules below change it: every byte of OURS that no applied change
 * touches stays, its line ends, spacing and byte order mark included.
 *
 * The rules, for a property (O, B, T: its value in OURS, BASE, THEIRS):
 *   - changed by the vendor only (O as B, T not): O's value bytes give way
 *     to T's, in OURS's line (its indentation, name, separator and line end
 *     stay; "name =" becomes "name = value"); T's continuation lines are
 *     written as lines of OURS, with OURS's line end, and deeper than OURS's
 *     line (comment lines among them are left out);
 *   - changed by the administrator only, or by both alike: OURS stays;
 *   - changed by both, differently, or removed by the administrator and
 *     changed by the vendor: OURS stays, noted INI_MERGE_CONFLICT;
 *   - added by the vendor (in T, in neither B nor O): a new line after the
 *     property that precedes it in THEIRS's sections of that name (the
 *     nearest one that OURS has, after the last line of OURS's occurrence),
 *     or after the first header of the section in OURS (its last, where the
 *     section starts anew; at the start of the text for the lines before
 *     the first header); with the comment lines
 *     directly above it in THEIRS, and a blank line before them when one
 *     stood there and the line does not begin its section; indented and
 *     separated as OURS's line before it (else OURS's first property line,
 *     else no indentation and "="; as deep as the line of OURS after it
 *     when that is deeper and the profile continues values on deeper
 *     lines, so that it stays a line of its own), ending with OURS's first
 *     line end. The
 *     vendor's additions to a property both added differently conflict;
 *   - a section OURS lacks that THEIRS has and BASE lacks, or into which
 *     the vendor added properties: its first header, with the comment lines
 *     directly above it, and its added properties, after the section that
 *     precedes it in THEIRS (the nearest one OURS has: after the last
 *     section of that name, before the comment lines above the next
 *     header), blank lines around it;
 *   - removed by the vendor (in B, not in T) with O as B: every occurrence
 *     of it in OURS goes with its continuation lines, and the comment lines
 *     directly above the last one when they are as in BASE; with O changed:
 *     kept, noted INI_MERGE_KEPT. A section the vendor removed goes whole
 *     (each of its headers with its lines, and the comment lines directly
 *     above a header when they are as above BASE's header of that rank)
 *     once none of its properties and none of its comment lines stays,
 *     unless it starts anew at a repeated header or an indented header
 *     follows one of its parts (which python would then read as the
 *     continuation of a value above). Where deeper lines
 *     continue a value and blank lines end one, a line after the lines
 *     removed that would read as the continuation of the property line
 *     above them keeps a blank line above it, as iniTextRemove() leaves;
 *   - the comment lines directly above a property or a header that all
 *     three texts have: replaced by THEIRS's when OURS has them as BASE had
 *     them and THEIRS changed them (lines the administrator changed stay;
 *     comment lines removed so before a deeper line leave a blank line);
 *     likewise each block of comment lines that stands free above such a
 *     line or at the end (a blank line after it), where all three texts
 *     have as many blocks there, but for a block that differs only in
 *     commented-out defaults, which are merged one by one;
 *   - a commented-out default (a comment line that reads as a property once
 *     its comment bytes and the white space after them are left off, such
 *     as "#port = 80"; the last one of its key): when BASE's and THEIRS's
 *     differ and OURS's is as BASE's, OURS's comment text becomes THEIRS's,
 *     unless the rules above removed or replaced that line already.
 * Without BASE only the vendor's additions are made: properties and
 * sections that THEIRS has and OURS lacks; nothing is changed or removed.
 *
 * Under samba a value's line that ends a text in `\`, with no line end after
 * it, reads with the `\` as data, and would continue onto any line put after
 * it. OURS's such last line stays last: an addition that would follow it
 * goes before that property (with the comment lines directly above it), and
 * a section before the block of the header that line stands under; when no
 * header stands above it, a section has no place and the merge is refused
 * (EINVAL; report->text INI_MERGE_OURS, report->read INI_FAULT_INVALID with
 * that line's number). THEIRS's such value cannot stand before another line
 * of OURS: its change or addition is noted INI_MERGE_CONFLICT (with line 0
 * for an addition), and OURS stays as it is there. A `\` before a blank line
 * or a text's end continues nothing: a property added right after OURS's
 * such line comes after a blank line, and THEIRS's last continuation line,
 * taken into OURS, is written without such a `\` (and the white space
 * before it), which the line of OURS after it would otherwise continue.
 *
 *   ours, oursLength      OURS, only read, as iniTextScan() reads texts;
 *                         NULL only with a length of 0.
 *   base, baseLength      BASE, likewise; NULL (with a length of 0) for no
 *                         BASE, whereas an empty text is a BASE that was
 *                         empty.
 *   theirs, theirsLength  THEIRS, likewise.
 *   flags                 the flags of iniTextScan(), by which all three are
 *                         read (a profile's bits included: sections and
 *                         names match as its owner compares them, values
 *                         compare as written, a value taken from THEIRS
 *                         keeps OURS's inline comment and comes with its
 *                         `\` and continuation lines); any other bit is
 *                         refused.
 *   handler               called once the result is made, with each note in
 *                         the order of OURS's lines (notes of no line of OURS
 *                         last); the record is valid during the call, its
 *                         texts as long as the texts merged. Returning 0
 *                         gives up the merge (ECANCELED). NULL for none.
 *   context               handed to the handler as it is.
 *   newLength             receives the result's length, terminator
 *                         excluded; NULL when not wanted; left alone on a
 *                         refusal.
 *   report                filled with the outcome (iniMergeReport); NULL
 *                         when not wanted.
 *
 * Result: the merged text, terminated, in one malloc() block that the caller
 * releases with free() (with conflicts too: they keep OURS's values). The
 * time is linear in the texts' lengths and the result's, but for sorting
 * the changes (n log n in their number). NULL with errno:
 *   - EBADMSG for a fault of one of the texts: report->text says which, and
 *     report->read the fault and its line; and under openssl, as for the
 *     edits, for a merge after which the merged text would be at fault (a
 *     name the vendor removed that a variable of OURS reads, a value of
 *     THEIRS that reads a name OURS lacks): report->text is INI_MERGE_OURS
 *     and report->read the fault and its line in the text the merge would
 *     have made, and the handler is not called;
 *   - EINVAL for a NULL text with a length above 0 or a flag not known, and
 *     under samba for a section with no place, as said above;
 *   - ENOMEM when the heap gives nothing;
 *   - ECANCELED when the handler returned 0.
 * A refused call leaves nothing allocated.
 */
INISTORE_API char *iniTextMerge(const char *ours, size_t oursLength, const char *base,
                                size_t baseLength, const char *theirs, size_t theirsLength,
                                int flags, int (*handler)(const iniMergeNote *note, void *context),
                                void *context, size_t *newLength, iniMergeReport *report);

/* ==== 5. Saving ========================================================== */

/* ---- Writing the store or bytes to a file ------------------------------- */

/*
 * iniFileFormat: the handle's text, as docs/format.md describes it: each
 * section in order, its header "[name]" on a line, then a line "name=value"
 * for each of its properties in order; every line ends with LF, one empty
 * line stands between two sections; no byte order mark, no CR, no space
 * around '='. A handle with no section gives the empty text. The first
 * section goes without a header when its name is empty and it holds a
 * property, unless its first property's name begins with the bytes EF BB BF
 * (a reader would take them for a byte order mark); any other section with
 * the empty name is written "[]". A property whose name begins with ';' or
 * '#' and whose value is empty is a comment kept by the reader
 * (INI_READ_COMMENTS) and is written as its name alone. Blank lines, spacing
 * and comments that the handle does not hold are not in the text: reading a
 * file and formatting it again gives the same sections, properties and kept
 * comments, not the same bytes.
 *
 *   ini     the handle, only read; NULL is refused. The sections are taken
 *           from firstSection on and the properties from each section's
 *           firstProperty on, by their next links. A section's
 *           propertyCount is read only as a guess of how long the text
 *           grows (see below); sectionCount, last and current pointers are
 *           not read. No field is read past its
 *           INI_TEXT_MAX + 1 bytes.
 *   length  receives the text's length in bytes, terminator excluded, on
 *           success; NULL when not wanted. Left alone on a refusal.
 *
 * The text is made to read back the same: iniFileParse() with
 * INI_READ_COMMENTS gives the same sections and properties, in the same
 * order, with the same names and values, and reports no cut text. A handle
 * that could not come back so is refused whole, for any of these, each for
 * the reason given (the rules of iniTextCheck(), and the kept comments and
 * byte order mark that it leaves to the formatter):
 *   - a name or value with no terminator within its INI_TEXT_MAX + 1 bytes
 *     (the records are public and may have been written directly);
 *   - a name or value that holds a LF (it would end the line), or begins or
 *     ends with white space (a reader trims it away);
 *   - a section name that holds ']' (it would end the header);
 *   - a property name that begins with '[' (the line would read as a
 *     header), or begins with ';' or '#' while its value is not empty (the
 *     line would read as a comment), or holds '=' without being a kept
 *     comment (the name would end at it). A kept comment may hold '=':
 *     "#LogLevel=info" is one.
 *
 * The records are walked once: each field is checked as it is copied, and
 * the text grows in one block as the walk goes on, so a refusal or an empty
 * heap may be met part way through. When the block runs out of room it
 * grows at least twofold, and to what the rest of the section would take
 * going by its propertyCount, up to 64-fold: a count that is wrong costs
 * time or memory, never a wrong text.
 *
 * Result: the text, terminated, in a new malloc() block that the caller
 * releases with free(); the block may be longer than the text (16 KiB at
 * least; about twice the text's length at most while the counts are right).
 * The handle is not changed. NULL with errno EINVAL
 * for a NULL handle or one refused above, ENOMEM when the heap gives nothing
 * (a handle that would be refused further on may get ENOMEM); then nothing
 * is left allocated.
 */
INISTORE_API char *iniFileFormat(const iniFile *ini, size_t *length);

/*
 * iniFileWrite: saves the handle's text (as iniFileFormat() gives it) to the
 * file at path, replacing that file atomically.
 *
 * The file is found as open() finds it: the kernel opens the directory part
 * of the path, following links there with its protections; a symbolic link
 * at the end is followed likewise, as the kernel follows it with
 * fs.protected_symlinks set (a link in a sticky world-writable directory
 * that belongs neither to the caller nor to the directory's owner is refused
 * with EACCES, nothing written), and a file of another user in such a
 * directory is refused as open() with O_CREAT refuses it under
 * fs.protected_regular. From then on the save works only relative to that
 * directory (no path is looked up again, and /proc is not needed, nor a
 * working directory shorter than PATH_MAX): the text goes to a new file
 * beside the target, made exclusively, not through a link, readable by no
 * one else while it is written, and streamed into it in one walk of the
 * records (no block as long as the text is taken); it is given the target's
 * owner and group, flushed with fsync(), given the target's mode, and renamed
 * over the target's name, unless that name was made a link or a directory
 * meanwhile (ESTALE); then the directory is flushed with fsync(). Another
 * process that opens path sees the old text or the new one, never a mixture,
 * and so does anyone after a crash or a kill at any moment; a killed save
 * leaves only its temporary file behind (its name begins with the target's
 * name, or the first 233 bytes of it, and ".tmp-"; the next iniEditBegin()
 * of the file removes it). Saves to one path that run at once all succeed
 * and do not mix: the last rename wins. The file becomes a new file: other
 * hard links to the old one keep the old text, and extended attributes and
 * ACLs are not carried over.
 *
 *   ini   the handle, only read; NULL is refused, and so is a handle that
 *         iniFileFormat() refuses (EINVAL, found at whatever record of the
 *         walk: the temporary file is removed and the target left as it
 *         was).
 *   path  the file to write, only read; NULL is refused (EINVAL), an empty
 *         path is ENOENT. A symbolic link is followed, through further
 *         links: the file it names is replaced and the link stays. A missing
 *         file (or the missing file a link names) is made by the rename, and
 *         by nothing before it: a failed save leaves no file. A path that
 *         names a directory, or ends with '/', is refused (EISDIR), and so is
 *         one that names anything else but a regular file (EINVAL; it is not
 *         opened, so a FIFO's writer is not woken), a file that no longer has
 *         a name (ENOENT: a deleted file reached through /proc/self/fd or
 *         /dev/fd), or a file that the process may not write (EACCES, EROFS:
 *         what open() for writing answers, even when the directory may be
 *         written), before anything is written.
 *
 * Mode and owner: a file that exists keeps its mode bits (set-id bits
 * included), so a file of mode 0600 stays unreadable to others; a new file
 * gets 0666 less the umask, as open() gives it. A file that exists keeps its
 * owner and group; a process that may not give them (EPERM, typically when
 * it runs as another user and is not root) does not save, since the kept
 * mode would then grant its rights to another owner or group.
 *
 * Result: 1 when the file holds the text and the rename is flushed. 0 with
 * errno set otherwise: EINVAL as for iniFileFormat(), ENOMEM, or the
 * errno of the step that failed (ENOENT for a missing directory, EACCES or
 * EROFS for a directory that cannot be written, ENOSPC or EDQUOT for a full
 * disk, EFBIG beyond RLIMIT_FSIZE when SIGXFSZ is ignored, ESTALE when the
 * name was made a link or a directory during the save, EIO, EPERM,
 * ENAMETOOLONG, ELOOP, ...). On every such failure the temporary file has
 * been removed and the file at path is exactly as it was (or still missing),
 * with one exception: when the final fsync() of the directory fails, the
 * rename has happened, path holds the new text, and it is unknown whether
 * the rename survives a crash; saving again is the remedy. A file system
 * that cannot flush directories at all (EINVAL there) counts as flushed.
 */
INISTORE_API int iniFileWrite(const iniFile *ini, const char *path);

/*
 * iniBytesSave: saves bytes to the file at path, with every promise of
 * iniFileWrite(): it is iniFileWrite() with the bytes given in place of the
 * handle's text, which are written as they are (nothing is checked or
 * formatted).
 *
 *   text    the bytes, only read: exactly `length` of them, which may be any
 *           bytes; NULL is accepted only with a length of 0 (an empty file).
 *   length  the number of bytes.
 *   path    as for iniFileWrite().
 *
 * Result: 1 when the file holds the bytes, as for iniFileWrite(). 0 with
 * errno as for iniFileWrite(), EINVAL for a NULL text with a length above 0
 * or a NULL path; then the file at path is as it was, as there.
 */
INISTORE_API int iniBytesSave(const char *text, size_t length, const char *path);

/* ---- Saving relative to an open file ------------------------------------ */

/*
 * For a program that reads a file and replaces it, and must be sure that it
 * replaces the very file it read, at the very name it was found under, while
 * other users may rename links and files in between: open the file, find its
 * directory and name (with iniDescriptorLocate(), or better by opening the
 * directory first and the file relative to it, as iniEditBegin() does),
 * read from the descriptor, and save with iniBytesSaveAt(), which renames
 * over that name only when it still names the file read. A program that
 * also wants the lock of the command's edits uses "Editing a file under the
 * lock" below instead.
 */

/*
 * iniDescriptorLocate: the directory and name under which the kernel opened
 * fd, learned from /proc/self/fd and checked (the directory is opened again
 * by the path /proc names, so a directory renamed in that instant is found
 * at its new place or not at all; iniEditBegin() needs neither /proc nor
 * this): the name, looked up in that
 * directory without following a link, is fd's file (same device and inode).
 *
 *   fd         an open descriptor of a file, only looked at.
 *   directory  receives a new descriptor of the directory (O_RDONLY |
 *              O_DIRECTORY | O_CLOEXEC), owned by the caller, who closes it;
 *              NULL is refused.
 *   name       receives the file's name in that directory, terminated, of at
 *              most NAME_MAX (255) bytes; NULL is refused.
 *   size       the number of bytes name holds; 256 holds any name.
 *
 * Result: 1 with *directory and name filled. 0 with errno otherwise, and
 * then nothing was opened and *directory and name are not to be used:
 * EINVAL for a NULL argument, EBADF for a bad fd, ENOENT for a file that no
 * longer has a name (deleted), for a name that no longer refers to fd's file,
 * for a descriptor with no path in the file system (a pipe) or when /proc is
 * not mounted, EISDIR for a directory without a name (the
 * root), ENAMETOOLONG when the name does not fit in size bytes, or the errno
 * of opening the directory (EACCES, ...).
 */
INISTORE_API int iniDescriptorLocate(int fd, int *directory, char *name, size_t size);

/*
 * iniBytesSaveAt: replaces the file that fd refers to, at `name` in
 * `directory`, with bytes, as iniFileWrite() replaces its target (the
 * temporary file beside it, the owner and mode of fd's file kept, flushed,
 * renamed, the directory flushed), after checking, just before the rename
 * and without following a link, that name still refers to fd's file.
 *
 *   directory  a descriptor of the directory, only used; typically from
 *              iniDescriptorLocate().
 *   name       the file's name in directory, only read: one component, no
 *              '/'; NULL or empty is refused.
 *   fd         an open descriptor of the file to be replaced, only looked
 *              at (its status); it need not be open for writing: the
 *              caller's right to replace the file is the directory's.
 *   text       the bytes, only read, as for iniBytesSave().
 *   length     the number of bytes.
 *
 * Result: 1 when name holds the bytes and the rename is flushed. 0 with
 * errno otherwise: EINVAL for a NULL or empty name, one holding '/', a NULL
 * text with a length above 0, or an fd that is no regular file (EISDIR for
 * a directory), EBADF for a bad fd or directory, ESTALE when name no longer
 * refers to fd's file, or the errno of the failing step as for
 * iniFileWrite(); on every such failure the temporary file has been removed
 * and the file at name is as it was (the exception of the directory's
 * fsync() included).
 */
INISTORE_API int iniBytesSaveAt(int directory, const char *name, int fd, const char *text,
                                size_t length);

/* ---- Editing a file under the lock -------------------------------------- */

/*
 * The whole edit of one file, as the inistore command makes it, for a program
 * that reads a file, changes its bytes and writes them back while other
 * programs may do the same: iniEditBegin() finds the file once, as open()
 * finds it, and locks it against other edits; iniEditRead() reads it;
 * iniEditCommit() replaces the file with new bytes, relative
 * to the directory it was found in and only while its name still names the
 * file read; iniEditRelease() ends the edit and lets the lock go.
 *
 * The lock is the one the inistore command takes (inistore(1) says what it
 * is and what a killed edit may leave): edits of one file by the command and
 * by programs through these routines wait for each other, so that each one's
 * read and write see no other edit between them and none is lost. Programs
 * that write the file without these routines are not kept out; a commit
 * whose file was replaced by one of them is refused (INI_EDIT_AT_NAME,
 * ESTALE). Readers never delay an edit. The record is opaque; one edit is used
 * by one thread at a time.
 */
typedef struct iniEdit iniEdit;

/* iniEditBegin's flags. */
#define INI_EDIT_CREATE 1 /* a missing file is edited as an empty text */

/* What stood in the way of a refused edit, in iniEditReport.part. */
enum {
  INI_EDIT_AT_FILE,      /* the file at path: opening, reading or replacing
                            it (EINVAL: not a regular file) */
  INI_EDIT_AT_NAME,      /* the file has no name any more (ENOENT: deleted), or
                            its name was made to name another file (ESTALE) */
  INI_EDIT_AT_DIRECTORY, /* the file's directory refused (EACCES, EROFS, ...) */
  INI_EDIT_AT_LOCK,      /* the lock beside the file: a file stands at its name
                            that is no lock of this library (EEXIST), or a link
                            or a directory (ELOOP, EISDIR) */
  INI_EDIT_AT_BUSY       /* another edit held the lock until the time ran out
                            (EWOULDBLOCK) */
};

/* The report of a refused begin or commit, filled when the caller passes
 * one; the fields are written on every refusal and left alone on success. */
typedef struct iniEditReport {
  int part;             /* one of the INI_EDIT_AT_ values */
  char name[256];       /* with INI_EDIT_AT_LOCK and INI_EDIT_AT_BUSY the
                           lock's name in the file's directory; else "" */
  char directory[4096]; /* the directory's path as the system names it, when
                           known (else ""): set with INI_EDIT_AT_DIRECTORY and
                           INI_EDIT_AT_LOCK */
} iniEditReport;

/*
 * iniEditBegin: finds the file at path as iniFileWrite() finds it (links
 * followed with the kernel's protections, the link staying; from then on
 * relative to its directory, without /proc), refuses it when it is not a
 * regular file (without opening it) or may not be written, opens it for
 * reading only, and takes the lock of its edits, waiting for another edit at
 * most `milliseconds`. The lock is shared by every user who may edit the
 * file (its owner and root), so their edits wait for each other; no umask,
 * kill or file planted by another user can leave it unusable for good, and a
 * file that another user planted at its name is refused (INI_EDIT_AT_LOCK),
 * never written or followed.
 *
 *   path          the file, only read; NULL is refused (EINVAL).
 *   flags         0 or INI_EDIT_CREATE; other bits are refused (EINVAL).
 *                 Without INI_EDIT_CREATE a missing file is refused (ENOENT);
 *                 with it, a missing file (or the missing file a dangling
 *                 link names) is edited as an empty text; it is made by the
 *                 commit (mode 0666 less the umask) and by nothing before,
 *                 so an edit that ends uncommitted, or fails, or is killed,
 *                 leaves no file.
 *   milliseconds  how long to wait for another edit; 0 gives up at once;
 *                 below 0 is refused (EINVAL).
 *   report        filled on a refusal; NULL when not wanted.
 *
 * Temporary files that killed edits and saves of the file left beside it are
 * removed once the lock is held, and no other file: not another user's, not
 * one of another form or mode, not one a live save holds, in whatever PID
 * namespace it runs (inistore(1) says which).
 *
 * Result: the edit, owned by the caller until iniEditRelease(), which must be
 * called once whatever happens; it holds the lock. A process that may end by
 * a signal while it holds an edit calls iniEditCancel() from the handler. NULL with errno and the
 * report otherwise, and then nothing is held: EINVAL as above or for a file
 * that is not regular (a FIFO is opened without waiting for a writer and not
 * read), ENOMEM, EWOULDBLOCK when another edit held the lock past the time,
 * the errno of opening the file or its directory (ENOENT, EACCES, ELOOP, ...)
 * and ENOENT with INI_EDIT_AT_NAME for a file that no longer has a name (a deleted file reached
 * through /dev/fd).
 */
INISTORE_API iniEdit *iniEditBegin(const char *path, int flags, long milliseconds,
                                   iniEditReport *report);

/*
 * iniEditRead: the file's bytes, read whole from the file iniEditBegin()
 * found (and locked), terminated with a NUL byte that is not counted (the
 * bytes may hold NULs of their own). The first call reads; later calls give
 * the same bytes again. A file made for the edit (INI_EDIT_CREATE) reads as
 * empty.
 *
 *   edit    the edit; NULL is refused (EINVAL).
 *   length  receives the number of bytes; NULL when not wanted.
 *
 * Result: the bytes, owned by the edit and valid until iniEditRelease(); NULL
 * with errno otherwise (EINVAL, ENOMEM, EIO, ...), and then the edit is as it
 * was.
 */
INISTORE_API const char *iniEditRead(iniEdit *edit, size_t *length);

/*
 * iniEditCommit: replaces the file of the edit with bytes, as iniFileWrite()
 * replaces its target (atomically, by a rename over the name the file was
 * found under, its owner and mode kept, flushed), after checking that the
 * name still names the file found. When the bytes are the ones
 * iniEditRead() gave, nothing is written at all and the file is left
 * untouched (its time stamps too).
 *
 *   edit    the edit; NULL is refused (EINVAL), and so is an edit committed
 *           already.
 *   text    the bytes, only read; NULL is accepted only with a length of 0.
 *   length  the number of bytes.
 *   report  filled on a refusal; NULL when not wanted.
 *
 * Result: 1 when the file holds the bytes. 0 with errno and the report
 * otherwise: EINVAL as above, ESTALE (INI_EDIT_AT_NAME) when the name was
 * made to name another file during the edit, the errno of the save as for
 * iniFileWrite() (INI_EDIT_AT_DIRECTORY when the directory may not be
 * written); the file is then as it was, with iniFileWrite()'s exception of
 * the directory's fsync(). The edit still holds the lock and may be
 * committed again or released.
 */
INISTORE_API int iniEditCommit(iniEdit *edit, const char *text, size_t length,
                               iniEditReport *report);

/*
 * iniEditCancel: for a signal handler of a process that is about to end
 * mid-edit (SIGINT, SIGTERM, ...): removes the temporary file of a commit in
 * progress and the lock file, and nothing else; the file stays as it was (or
 * holds the new bytes, when the commit's rename was done). It calls only
 * routines that are safe in a signal handler and frees nothing; after it the
 * edit may only be released (or the process end). NULL does nothing.
 */
INISTORE_API void iniEditCancel(iniEdit *edit);

/*
 * iniEditRelease: ends the edit: the lock is let go, and the edit is freed.
 * NULL is accepted and does nothing. errno is kept.
 */
INISTORE_API void iniEditRelease(iniEdit *edit);

#ifdef __cplusplus
}
#endif

#endif /* INISTORE_H */
