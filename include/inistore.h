/*
 * inistore: INI files held in memory.
 *
 * A handle (iniFile) keeps a list of sections (iniSection); each section keeps
 * its properties (iniProperty) in a doubly linked list, in insertion order,
 * with a count. Every record is one block from malloc() and goes back with
 * free(). Names and values live in fixed fields inside their record: texts are
 * cut to INI_TEXT_MAX characters (bytes) and never allocated separately.
 *
 * Every routine that can refuse returns 1 on success and 0 on refusal; a
 * refused call changes nothing and allocates nothing.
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

/* ---- Reading ------------------------------------------------------------ */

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
  INI_FAULT_INVALID             /* an argument was not valid; line 0 */
};

/* Flag of iniFileParse() and iniFileRead(): keep each comment line, where it
 * stands, as a property whose name is the trimmed line and whose value is
 * empty; the comment after a section header's `]` is kept the same way, as
 * the first property of that section. */
#define INI_READ_COMMENTS 1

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
 * sections or properties. No buffer as long as a line is ever taken: beyond
 * the handle the read uses a fixed amount of stack.
 *
 *   text    the text, only read: exactly `length` bytes of it, never one past
 *           them. It need not be terminated and may hold any byte; a NUL is a
 *           fault. NULL is accepted only with a length of 0 (an empty text).
 *   length  the number of bytes of text.
 *   flags   0, or INI_READ_COMMENTS to keep comment lines; any other bit is
 *           refused.
 *   report  filled with the outcome (see iniReadReport); NULL when the caller
 *           wants none.
 *
 * Result: the handle, owned by the caller until iniFileRelease(), with
 * report->fault INI_FAULT_NONE and the cut texts counted. NULL when the read
 * failed; then every block taken has been given back, nothing of the text is
 * kept, and the report says why:
 *   - a fault of the text (INI_FAULT_NO_EQUALS, INI_FAULT_UNCLOSED_SECTION,
 *     INI_FAULT_TEXT_AFTER_SECTION, INI_FAULT_NUL) with the line that holds
 *     it, the first such line of the text; errno is EBADMSG;
 *   - INI_FAULT_NO_MEMORY when the heap gave nothing; errno is ENOMEM;
 *   - INI_FAULT_INVALID for a NULL text with a length above 0 or a flag that
 *     is not known; errno is EINVAL.
 * errno is meaningful only when NULL is returned.
 */
INISTORE_API iniFile *iniFileParse(const char *text, size_t length, int flags,
                                   iniReadReport *report);

/*
 * iniFileRead: reads the file at a path into a new handle, exactly as
 * iniFileParse() reads a text holding the file's bytes. The file is read from
 * its start to its end in blocks of a fixed size, so it may be of any size and
 * need not be a regular file: pipes, terminals and other streams are read up
 * to their end of file. The read stops at the first fault of the text,
 * without reading on: `iniFileRead("/dev/zero", 0, &report)` ends at once
 * with INI_FAULT_NUL on line 1. Reads interrupted by a signal are made again.
 * The file is closed before the call returns. Takes one block of 64 KiB from
 * the heap for the reads, given back before the call returns.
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

/* ---- Writing ------------------------------------------------------------ */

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
 *           firstProperty on, by their next links; counts, last and current
 *           pointers are not read. No field is read past its
 *           INI_TEXT_MAX + 1 bytes.
 *   length  receives the text's length in bytes, terminator excluded, on
 *           success; NULL when not wanted. Left alone on a refusal.
 *
 * The text is made to read back the same: iniFileParse() with
 * INI_READ_COMMENTS gives the same sections and properties, in the same
 * order, with the same names and values, and reports no cut text. A handle
 * that could not come back so is refused whole, for any of these, each for
 * the reason given:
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
 * Result: the text, terminated, in a new malloc() block that the caller
 * releases with free(); the handle is not changed. NULL with errno EINVAL
 * for a NULL handle or one refused above, ENOMEM when the heap gives
 * nothing; then nothing was allocated.
 */
INISTORE_API char *iniFileFormat(const iniFile *ini, size_t *length);

/*
 * iniFileWrite: saves the handle's text (as iniFileFormat() gives it) to the
 * file at path, replacing that file atomically.
 *
 * The file is found as open() finds it: the kernel alone follows symbolic
 * links, so its protections apply (with fs.protected_symlinks set, a link in
 * a sticky world-writable directory that the caller does not own is not
 * followed, and the save is refused with EACCES, nothing written; the path
 * is opened with O_CREAT, so with fs.protected_regular set a file of another
 * user in such a directory is refused likewise). The save
 * then learns the directory and name under which the kernel opened the file
 * (from /proc/self/fd) and works only relative to that directory: the text
 * goes to a new file "<name>.tmp-<pid>.<six letters>" beside the target
 * (<pid> the caller's process ID in decimal; a name longer than 233 bytes is
 * cut to its first 233 bytes there, so that any name the system allows can
 * be saved), created exclusively, not through a link, with mode 0600 so that
 * no one reads it while it is written; it is written whole, given the
 * target's owner and group and then its mode, flushed with fsync(); the name
 * is checked, without following a link, to be still the file opened; it is
 * renamed over that name, and the directory is flushed with fsync(). Another
 * process that opens path sees the old text or the new one, never a mixture,
 * and so does anyone after a crash or a kill at any moment; a killed save
 * leaves only its temporary file behind. Saves to one path that run at once
 * do not mix either: the last rename wins. The file becomes a new file:
 * other hard links to the old one keep the old text, and extended
 * attributes and ACLs are not carried over.
 *
 *   ini   the handle, only read; NULL is refused, and so is a handle that
 *         iniFileFormat() refuses (EINVAL: the temporary file is removed and
 *         the target left as it was).
 *   path  the file to write, only read; NULL is refused (EINVAL), an empty
 *         path is ENOENT. A symbolic link is followed by the kernel, through
 *         further links: the file it names is replaced and the link stays. A
 *         link that names no file yet makes that file, as open() with
 *         O_CREAT would and under the same protections; when the save then
 *         fails, that file is removed again and the link stays. A missing
 *         file (through a link or not) is made empty first, as open() makes
 *         it, then replaced: until the rename, others may find it empty. A
 *         path that names a directory, or ends with '/', is refused
 *         (EISDIR), and so is one that names anything else but a regular
 *         file (EINVAL; a FIFO is opened without waiting for a reader and
 *         nothing is read from it), a file that no longer has a name (ENOENT: a deleted file
 *         reached through /proc/self/fd or /dev/fd), or a file that the
 *         process may not write (EACCES, EROFS: what open() for writing
 *         answers, even when the directory may be written), before anything
 *         is written.
 *
 * Mode and owner: a file that exists keeps its mode bits (set-id bits
 * included), so a file of mode 0600 stays unreadable to others; a new file
 * gets 0666 less the umask, as open() gives it. A file that exists keeps its
 * owner and group; a process that may not give them (EPERM, typically when
 * it runs as another user and is not root) does not save, since the kept
 * mode would then grant its rights to another owner or group.
 *
 * Result: 1 when the file holds the text and the rename is flushed. 0 with
 * errno set otherwise: EINVAL and ENOMEM as for iniFileFormat(), or the
 * errno of the step that failed (ENOENT for a missing directory or when
 * /proc is not mounted, EACCES or EROFS for a directory that cannot be
 * written, ENOSPC or EDQUOT for a full disk, EFBIG beyond RLIMIT_FSIZE when
 * SIGXFSZ is ignored, ESTALE when the name was made to name another file
 * during the save, EIO, EPERM, ENAMETOOLONG, ELOOP, ...). On every such
 * failure the temporary file has been removed and the file at path is
 * exactly as it was, with one exception: when the final fsync() of the
 * directory fails, the rename has happened, path holds the new text, and it
 * is unknown whether the rename survives a crash; saving again is the
 * remedy. A file system that cannot flush directories at all (EINVAL there)
 * counts as flushed.
 */
INISTORE_API int iniFileWrite(const iniFile *ini, const char *path);

/*
 * iniTextWrite: saves bytes to the file at path, with every promise of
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
INISTORE_API int iniTextWrite(const char *text, size_t length, const char *path);

/* ---- Saving relative to an open file ------------------------------------ */

/*
 * For a program that reads a file and replaces it, and must be sure that it
 * replaces the very file it read, at the very name it was found under, while
 * other users may rename links and files in between: open the file as
 * open() would, find its directory and name with iniFileLocate(), read from
 * the descriptor, and save with iniTextWriteAt(), which renames over that
 * name only when it still names the file read.
 */

/*
 * iniFileLocate: the directory and name under which the kernel opened fd,
 * learned from /proc/self/fd and checked: the name, looked up in that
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
INISTORE_API int iniFileLocate(int fd, int *directory, char *name, size_t size);

/*
 * iniTextWriteAt: replaces the file that fd refers to, at `name` in
 * `directory`, with bytes, as iniFileWrite() replaces its target (the
 * temporary file beside it, the owner and mode of fd's file kept, flushed,
 * renamed, the directory flushed), after checking, just before the rename
 * and without following a link, that name still refers to fd's file.
 *
 *   directory  a descriptor of the directory, only used; typically from
 *              iniFileLocate().
 *   name       the file's name in directory, only read: one component, no
 *              '/'; NULL or empty is refused.
 *   fd         an open descriptor of the file to be replaced, only looked
 *              at (its status); it need not be open for writing: the
 *              caller's right to replace the file is the directory's.
 *   text       the bytes, only read, as for iniTextWrite().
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
INISTORE_API int iniTextWriteAt(int directory, const char *name, int fd, const char *text,
                                size_t length);

/* ---- Finding and editing ------------------------------------------------ */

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

#ifdef __cplusplus
}
#endif

#endif /* INISTORE_H */
