#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniMerge.h"
#include "iniSip.h"
#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// ---- The catalogue of one text ---------------------------------------------

struct Catalogue {
  MergeText *text;
  const Dialect *dialect;
  SipKey sip;
  std::size_t section;  // the record of the section the lines stand in
  const char *sectionName;
  std::size_t sectionLine;
  std::size_t runFirst;  // the comment lines directly above the line, kNone for none
  std::size_t runAt;     // where they begin
  std::size_t runNumber;
  bool blankBeforeRun;
  int lastKind;
  std::size_t open;        // the property whose continuations may follow, kNone for none
  std::size_t header;      // the header the lines stand under, kNone for none
  std::size_t blockFirst;  // the comment blocks since the last property or header
  bool noMemory;
  Rows<std::uint64_t> hashes;  // of the properties' keys, in turn
  // The hash begun with the section name of the last property line.
  const char *hashedSection;
  std::size_t hashedSectionLength;
  iniSip sectionSip;
};

Key propertyKeyOf(const MergeText *text, std::size_t i) { return text->properties[i].key; }

bool addSection(Catalogue *scan, const iniLine &line, std::size_t at) {
  MergeText *text = scan->text;
  const Key key{keyHash(scan->sip, *scan->dialect, line.section, line.sectionLength, "", 0),
                line.section, line.sectionLength, "", 0};
  const auto keyOf = [text](std::size_t i) { return text->sections[i].key; };
  std::size_t found = text->sectionTable.find(*scan->dialect, key, keyOf);
  const bool headed = line.kind == INI_LINE_SECTION;
  if (found == kNone) {
    MergeSection *section = text->sections.add();
    if (section == nullptr) {
      return false;
    }
    found = text->sections.count - 1;
    section->key = key;
    section->headed = headed;
    section->previous = found == 0 ? kNone : found - 1;
    section->firstProperty = kNone;
    section->lastProperty = kNone;
    section->runFirst = kNone;
    section->firstHeader = kNone;
    section->lastHeader = kNone;
    if (headed) {
      section->number = line.number;
      section->headerAt = at;
      section->headerEnd = at + line.length + line.endLength;
      section->headerTextAt = static_cast<std::size_t>(line.text - text->text);
      section->headerTextLength = line.textLength;
      section->blockAt = scan->runFirst != kNone ? scan->runAt : at;
      if (scan->runFirst != kNone) {
        section->runFirst = scan->runFirst;
        section->runCount = text->comments.count - scan->runFirst;
      }
    } else {
      section->blockAt = at;
    }
    if (!text->sectionTable.put(*scan->dialect, key.hash, found, keyOf)) {
      return false;
    }
  }
  if (headed) {
    MergeHeader *header = text->headers.add();
    if (header == nullptr) {
      return false;
    }
    const std::size_t index = text->headers.count - 1;
    header->section = found;
    header->number = line.number;
    header->headerAt = at;
    header->headerEnd = at + line.length + line.endLength;
    header->runFirst = scan->runFirst;
    header->runCount = scan->runFirst == kNone ? 0 : text->comments.count - scan->runFirst;
    header->freeFirst = scan->blockFirst;
    header->freeCount = text->blocks.count - scan->blockFirst;
    header->blockAt = scan->runFirst != kNone ? scan->runAt : at;
    header->next = kNone;
    scan->blockFirst = text->blocks.count;
    scan->header = index;
    MergeSection &section = text->sections[found];
    if (section.firstHeader == kNone) {
      section.firstHeader = index;
    } else {
      text->headers[section.lastHeader].next = index;
    }
    section.lastHeader = index;
    ++section.headers;
  }
  scan->section = found;
  scan->sectionName = line.section;
  scan->sectionLine = line.sectionLine;
  return true;
}

// Ends the block of the section the lines stood in at `at`, the line before
// it numbered `number`.
void endBlock(Catalogue *scan, std::size_t at, std::size_t number) {
  if (scan->section != kNone) {
    MergeSection &section = scan->text->sections[scan->section];
    section.blockEnd = at;
    section.blockEndNumber = number;
  }
  if (scan->header != kNone) {
    scan->text->headers[scan->header].blockEnd = at;
  }
}

// The comment lines directly above the current line end with a blank line:
// they are a block that stands free.
bool endRun(Catalogue *scan) {
  if (scan->runFirst == kNone) {
    return true;
  }
  MergeBlock *block = scan->text->blocks.add();
  if (block == nullptr) {
    return false;
  }
  block->first = scan->runFirst;
  block->count = scan->text->comments.count - scan->runFirst;
  scan->runFirst = kNone;
  return true;
}

// A comment that reads as a property once its comment bytes and the white
// space after them go: a name without white space inside, a separator and
// a value. Such a line is a vendor's default left commented out.
bool defaultOf(const Dialect &dialect, const iniLine &line, Key *key) {
  const char *at = line.text;
  const char *end = line.text + line.textLength;
  while (at < end && dialect.commentStart.has(*at)) {
    ++at;
  }
  while (at < end && dialect.space.has(*at)) {
    ++at;
  }
  const char *name = at;
  while (at < end && !dialect.separator.has(*at) && !dialect.space.has(*at)) {
    ++at;
  }
  const char *nameEnd = at;
  while (at < end && dialect.space.has(*at)) {
    ++at;
  }
  if (name == nameEnd || at == end || !dialect.separator.has(*at)) {
    return false;
  }
  const auto length = static_cast<std::size_t>(nameEnd - name);
  if (!partFits(dialect, dialect.namePart, name, length)) {
    return false;
  }
  key->name = name;
  key->nameLength = length;
  key->section = line.section;
  key->sectionLength = line.sectionLength;
  return true;
}

int catalogueLine(const iniLine *line, void *context) {
  auto *scan = static_cast<Catalogue *>(context);
  MergeText *text = scan->text;
  const auto at = static_cast<std::size_t>(line->start - text->text);
  const std::size_t end = at + line->length + line->endLength;
  if (text->firstEnd == nullptr && line->endLength > 0) {
    text->firstEnd = line->start + line->length;
    text->firstEndLength = line->endLength;
  }
  text->lastEndLength = line->endLength;
  text->lastNumber = line->number;
  const int kind = line->kind;
  text->lastData = scan->dialect->backslashNeedsText && line->endLength == 0 &&
                   line->textLength > 0 &&
                   (kind == INI_LINE_PROPERTY || kind == INI_LINE_CONTINUATION) &&
                   line->text[line->textLength - 1] == scan->dialect->escape;
  // A value's continuation lines may go on past comment and blank lines in
  // some dialects: only a property line or a header ends them.
  if (kind == INI_LINE_PROPERTY || kind == INI_LINE_BARE_NAME || kind == INI_LINE_SECTION) {
    scan->open = kNone;
  }
  switch (kind) {
    case INI_LINE_BLANK:
      if (!endRun(scan)) {
        scan->noMemory = true;
        return 0;
      }
      break;
    case INI_LINE_COMMENT: {
      if (scan->runFirst == kNone) {
        scan->runFirst = text->comments.count;
        scan->runAt = at;
        scan->runNumber = line->number;
        scan->blankBeforeRun = scan->lastKind == INI_LINE_BLANK;
      }
      MergeComment *comment = text->comments.add();
      if (comment == nullptr) {
        scan->noMemory = true;
        return 0;
      }
      comment->lineAt = at;
      comment->textAt = static_cast<std::size_t>(line->text - text->text);
      comment->textLength = line->textLength;
      comment->extentEnd = end;
      comment->number = line->number;
      comment->section = scan->section;
      Key key{};
      if (defaultOf(*scan->dialect, *line, &key)) {
        comment->fallback = true;
        key.hash = keyHash(scan->sip, *scan->dialect, key.section, key.sectionLength, key.name,
                           key.nameLength);
        MergeDefault *found = text->defaults.add();
        if (found == nullptr) {
          scan->noMemory = true;
          return 0;
        }
        found->key = key;
        found->comment = text->comments.count - 1;
        const auto keyOf = [text](std::size_t i) { return text->defaults[i].key; };
        if (!text->defaultTable.put(*scan->dialect, key.hash, text->defaults.count - 1, keyOf)) {
          scan->noMemory = true;
          return 0;
        }
      }
      scan->lastKind = kind;
      return 1;
    }
    case INI_LINE_SECTION:
      endBlock(scan, scan->runFirst != kNone ? scan->runAt : at,
               (scan->runFirst != kNone ? scan->runNumber : line->number) - 1);
      if (!addSection(scan, *line, at)) {
        scan->noMemory = true;
        return 0;
      }
      scan->runFirst = kNone;
      break;
    case INI_LINE_PROPERTY:
    case INI_LINE_BARE_NAME: {
      if (line->section != scan->sectionName || line->sectionLine != scan->sectionLine) {
        if (!addSection(scan, *line, at)) {
          scan->noMemory = true;
          return 0;
        }
      }
      MergeProperty *property = text->properties.add();
      if (property == nullptr) {
        scan->noMemory = true;
        return 0;
      }
      const std::size_t index = text->properties.count - 1;
      if (line->section != scan->hashedSection ||
          line->sectionLength != scan->hashedSectionLength) {
        scan->sectionSip = keyStart(scan->sip, *scan->dialect, line->section, line->sectionLength);
        scan->hashedSection = line->section;
        scan->hashedSectionLength = line->sectionLength;
      }
      property->key = {keyEnd(scan->sectionSip, *scan->dialect, line->name, line->nameLength),
                       line->section, line->sectionLength, line->name, line->nameLength};
      property->last = index;
      std::uint64_t *hash = scan->hashes.add();
      if (hash == nullptr) {
        scan->noMemory = true;
        return 0;
      }
      *hash = property->key.hash;
      property->section = scan->section;
      property->number = line->number;
      property->lineAt = at;
      property->extentEnd = end;
      property->endLength = line->endLength;
      property->nameEnd = static_cast<std::size_t>(line->name - text->text) + line->nameLength;
      property->bare = kind == INI_LINE_BARE_NAME;
      property->valueAt =
          property->bare ? property->nameEnd : static_cast<std::size_t>(line->value - text->text);
      property->valueLength = property->bare ? 0 : line->valueLength;
      property->valueEnd = property->valueAt + property->valueLength;
      property->lineTextEnd =
          property->bare ? property->nameEnd
                         : static_cast<std::size_t>(line->text - text->text) + line->textLength;
      property->partFirst = text->parts.count;
      property->indentLength = line->indentLength;
      property->separator = line->separator;
      property->separatorLength = line->separatorLength;
      property->runFirst = scan->runFirst;
      property->runCount = scan->runFirst == kNone ? 0 : text->comments.count - scan->runFirst;
      property->freeFirst = scan->blockFirst;
      property->freeCount = text->blocks.count - scan->blockFirst;
      scan->blockFirst = text->blocks.count;
      property->blankAbove =
          scan->runFirst != kNone ? scan->blankBeforeRun : scan->lastKind == INI_LINE_BLANK;
      MergeSection &section = text->sections[scan->section];
      property->previous = section.lastProperty;
      if (section.firstProperty == kNone) {
        section.firstProperty = index;
      }
      section.lastProperty = index;
      ++section.properties;
      if (!property->bare && text->firstProperty == kNone) {
        text->firstProperty = index;
      }
      scan->open = property->bare ? kNone : index;
      scan->runFirst = kNone;
      break;
    }
    case INI_LINE_CONTINUATION: {
      // Comment lines inside a value stand above no line of their own.
      scan->runFirst = kNone;
      scan->blockFirst = text->blocks.count;
      if (scan->open == kNone) {
        break;
      }
      MergePart *part = text->parts.add();
      if (part == nullptr) {
        scan->noMemory = true;
        return 0;
      }
      part->at = static_cast<std::size_t>(line->text - text->text);
      part->length = line->textLength;
      part->lineAt = at;
      MergeProperty &property = text->properties[scan->open];
      ++property.partCount;
      property.valueEnd = part->at + part->length;
      property.extentEnd = end;
      property.endLength = line->endLength;
      break;
    }
    default:
      break;
  }
  scan->lastKind = kind;
  return 1;
}

// Whether property i stands above the last header of a section that
// restarts there, and the restart forgets its name: no reader takes it.
bool unread(const MergeText &text, const Dialect &dialect, std::size_t i) {
  const MergeProperty &p = text.properties[i];
  const MergeSection &section = text.sections[p.section];
  return section.restarts && p.lineAt < section.liveAt &&
         restartForgetsName(dialect, p.key.name, p.key.nameLength);
}

// The table of a text's properties, made once the scan has counted them, in
// one loop over their hashes that fetches the slots a few keys ahead. A key
// put again names the record it replaced, whose `last` then points at the
// later one, and the record's number goes to the front of the hashes, which
// are read by then; a walk back over those makes each chain point at its end.
bool tabulate(MergeText *text, const Dialect &dialect, Rows<std::uint64_t> &hashes) {
  const std::size_t count = text->properties.count;
  MergeProperty *properties = text->properties.at;
  const auto keyOf = [properties](std::size_t j) { return properties[j].key; };
  if (!text->propertyTable.reserve(count, keyOf)) {
    return false;
  }
  constexpr std::size_t kAhead = 16;
  std::size_t replacedCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      text->propertyTable.prefetch(hashes[i + kAhead]);
    }
    std::size_t replaced = kNone;
    if (!text->propertyTable.put(dialect, hashes[i], i, keyOf, &replaced)) {
      return false;
    }
    if (replaced != kNone) {
      properties[replaced].last = i;
      hashes[replacedCount++] = replaced;
    }
  }
  for (std::size_t k = replacedCount; k-- > 0;) {
    MergeProperty &replaced = properties[hashes[k]];
    replaced.last = properties[replaced.last].last;
  }
  return true;
}

// Scans one text into its catalogue. 0 with errno (EBADMSG, ENOMEM) and the
// report filled otherwise.
int catalogueText(MergeText *text, const Dialect &dialect, int flags, SipKey sip,
                  iniReadReport *report, Catalogue &scan) {
  // A byte order mark that the owner reads as data (Samba) is part of the
  // first line, never apart from it.
  text->mark = dialect.byteOrderMark == ByteOrderMark::utf8 ? markOf(text->text, text->length) : 0;
  text->lastEndLength = kNone;
  text->firstProperty = kNone;
  scan.text = text;
  scan.dialect = &dialect;
  scan.sip = sip;
  scan.section = kNone;
  scan.sectionName = nullptr;
  scan.runFirst = kNone;
  scan.lastKind = INI_LINE_BLANK;
  scan.open = kNone;
  scan.header = kNone;
  scan.hashedSectionLength = kNone;
  // The records of a text's properties begin with room for a guess at their
  // count, one a line of 32 bytes (no more than 65,536 records, so that the
  // guess never asks for much the text does not need), then double: the
  // blocks of a large text grow in place (mremap()) rather than by copies.
  const std::size_t guess = text->length / 32 < 65536 ? text->length / 32 : 65536;
  if (guess > 64 && (!text->properties.reserve(guess) || !scan.hashes.reserve(guess))) {
    iniReportFault(report, INI_FAULT_NO_MEMORY, 0);
    errno = ENOMEM;
    return 0;
  }
  // The lines before the first header stand in the section with the empty
  // name, which every text has.
  iniLine start{};
  start.kind = INI_LINE_BLANK;
  start.section = text->text + text->mark;
  start.start = start.section;
  if (!addSection(&scan, start, text->mark)) {
    errno = ENOMEM;
    return 0;
  }
  if (iniTextScan(text->text, text->length, flags, catalogueLine, &scan, report) == 0) {
    if (scan.noMemory) {
      iniReportFault(report, INI_FAULT_NO_MEMORY, 0);
      errno = ENOMEM;
    }
    return 0;
  }
  endBlock(&scan, text->length, text->lastNumber);
  if (!endRun(&scan)) {
    iniReportFault(report, INI_FAULT_NO_MEMORY, 0);
    errno = ENOMEM;
    return 0;
  }
  text->tailFirst = scan.blockFirst;
  text->tailCount = text->blocks.count - scan.blockFirst;
  // Under a row whose owner starts a section anew at each of its headers
  // (PHP, Samba), only the lines after the last header of a name are read:
  // the ones above are text no reader takes, which the merge leaves as it
  // stands.
  for (std::size_t i = 0; i < text->sections.count; ++i) {
    MergeSection &section = text->sections[i];
    section.restarts =
        dialect.sectionRestarts && section.headers > 1 &&
        !(dialect.sectionMerged != nullptr &&
          sameName(dialect.sectionCase, section.key.section, section.key.sectionLength,
                   dialect.sectionMerged, std::strlen(dialect.sectionMerged)));
    section.liveAt = section.restarts ? text->headers[section.lastHeader].headerAt : 0;
  }
  if (!tabulate(text, dialect, scan.hashes)) {
    iniReportFault(report, INI_FAULT_NO_MEMORY, 0);
    errno = ENOMEM;
    return 0;
  }
  for (std::size_t i = 0; i < text->properties.count; ++i) {
    std::size_t &last = text->properties[i].last;
    if (last != kNone && unread(*text, dialect, last)) {
      last = kNone;
    }
  }
  return 1;
}

int catalogue(MergeText *text, const Dialect &dialect, int flags, SipKey sip,
              iniReadReport *report) {
  Catalogue scan{};
  const int done = catalogueText(text, dialect, flags, sip, report, scan);
  const int error = errno;
  scan.hashes.release();
  errno = error;
  return done;
}

// The occurrence readers take of a property: the `last` of a record with its
// key (kNone for none, or where it stands above a header that starts its
// section anew). The record at the hint, the one before it (the last found) and the
// one after it (a line the other text lacks) are tried before the table, so
// that look-ups made in the order of a text like this one read its records
// in turn rather than the table at random.
std::size_t findProperty(const MergeText &text, const Dialect &dialect, const Key &key) {
  const std::size_t hint = text.propertyHint;
  const std::size_t count = text.properties.count;
  if (hint < count && sameKey(dialect, text.properties[hint].key, key)) {
    text.propertyHint = hint + 1;
    return text.properties[hint].last;
  }
  if (hint > 0 && sameKey(dialect, text.properties[hint - 1].key, key)) {
    return text.properties[hint - 1].last;
  }
  if (hint + 1 < count && sameKey(dialect, text.properties[hint + 1].key, key)) {
    text.propertyHint = hint + 2;
    return text.properties[hint + 1].last;
  }
  const MergeText *of = &text;
  const std::size_t found =
      text.propertyTable.find(dialect, key, [of](std::size_t i) { return propertyKeyOf(of, i); });
  if (found == kNone) {
    return kNone;
  }
  text.propertyHint = found + 1;
  return text.properties[found].last;
}

// A section's record (one for all the sections of a name), tried at the
// hint as above.
std::size_t findSection(const MergeText &text, const Dialect &dialect, const Key &section) {
  const Key key{section.hash, section.section, section.sectionLength, "", 0};
  const std::size_t hint = text.sectionHint;
  if (hint < text.sections.count && sameKey(dialect, text.sections[hint].key, key)) {
    text.sectionHint = hint + 1;
    return hint;
  }
  if (hint > 0 && sameKey(dialect, text.sections[hint - 1].key, key)) {
    return hint - 1;
  }
  const MergeText *of = &text;
  const std::size_t found =
      text.sectionTable.find(dialect, key, [of](std::size_t i) { return of->sections[i].key; });
  if (found != kNone) {
    text.sectionHint = found + 1;
  }
  return found;
}

std::size_t findDefault(const MergeText &text, const Dialect &dialect, const Key &key) {
  const MergeText *of = &text;
  const std::size_t found =
      text.defaultTable.find(dialect, key, [of](std::size_t i) { return of->defaults[i].key; });
  if (found == kNone) {
    return kNone;
  }
  const MergeComment &comment = text.comments[text.defaults[found].comment];
  const MergeSection &section = text.sections[comment.section];
  return section.restarts && comment.lineAt < section.liveAt ? kNone : found;
}

// Whether two properties have the same value: the same parts, byte for byte.
bool sameValue(const MergeText &a, std::size_t i, const MergeText &b, std::size_t j) {
  const MergeProperty &p = a.properties[i];
  const MergeProperty &q = b.properties[j];
  if (p.valueLength != q.valueLength || p.partCount != q.partCount ||
      std::memcmp(a.text + p.valueAt, b.text + q.valueAt, p.valueLength) != 0) {
    return false;
  }
  for (std::size_t k = 0; k < p.partCount; ++k) {
    const MergePart &x = a.parts[p.partFirst + k];
    const MergePart &y = b.parts[q.partFirst + k];
    if (x.length != y.length || std::memcmp(a.text + x.at, b.text + y.at, x.length) != 0) {
      return false;
    }
  }
  return true;
}

// Whether two runs of comment lines say the same, line by line.
bool sameRun(const MergeText &a, std::size_t aFirst, std::size_t aCount, const MergeText &b,
             std::size_t bFirst, std::size_t bCount) {
  if (aCount != bCount) {
    return false;
  }
  for (std::size_t k = 0; k < aCount; ++k) {
    const MergeComment &x = a.comments[aFirst + k];
    const MergeComment &y = b.comments[bFirst + k];
    if (x.textLength != y.textLength ||
        std::memcmp(a.text + x.textAt, b.text + y.textAt, x.textLength) != 0) {
      return false;
    }
  }
  return true;
}

// ---- The merge -------------------------------------------------------------

// Bytes [at, end) of OURS give way to bytes [from, from + length) of the
// scratch block. Among splices at one place, insertions go first, in the
// order they were made; a splice that would begin inside bytes another has
// taken is dropped, and so is its note.
// The order of splices at one place: an edit inside the last line (a value
// at the end of a text without a final line end) belongs before the new
// lines there; then the new lines; then edits inside the line that begins
// there (a commented-out default); then the lines removed or replaced, a
// whole section first.
enum Rank : int { kEndOfText = 0, kInsert = 1, kInLine = 2, kSection = 3, kRange = 4 };

struct Splice {
  std::size_t at, end;
  std::size_t from, length;
  std::size_t order;
  std::size_t note;
  int priority;  // a Rank
};

struct Note {
  iniMergeNote note;
  std::size_t order;
  bool dropped;
};

struct Merge {
  const Dialect *dialect;
  MergeText ours, base, theirs;
  bool hasBase;
  Rows<Splice> splices;
  Rows<Note> notes;
  char *scratch;
  std::size_t scratchLength, scratchCapacity;
  bool noMemory;
  const char *lineEnd;  // OURS's
  std::size_t lineEndLength;
  std::size_t unplaced;  // OURS's line after which a section has no place, 0 for none
  unsigned char *taken;  // for each comment line of OURS: removed or replaced already

  void release() {
    ours.release();
    base.release();
    theirs.release();
    splices.release();
    notes.release();
    std::free(scratch);
    scratch = nullptr;
    std::free(taken);
    taken = nullptr;
  }
};

bool put(Merge *merge, const char *bytes, std::size_t length) {
  if (merge->scratchLength + length > merge->scratchCapacity) {
    std::size_t larger = merge->scratchCapacity == 0 ? 4096 : merge->scratchCapacity * 2;
    while (larger < merge->scratchLength + length) {
      larger *= 2;
    }
    auto *grown = static_cast<char *>(std::realloc(merge->scratch, larger));
    if (grown == nullptr) {
      merge->noMemory = true;
      return false;
    }
    merge->scratch = grown;
    merge->scratchCapacity = larger;
  }
  if (length > 0) {
    std::memcpy(merge->scratch + merge->scratchLength, bytes, length);
  }
  merge->scratchLength += length;
  return true;
}

// A note, with the property's parts taken from whichever texts have it.
std::size_t note(Merge *merge, int kind, int part, std::size_t line, const Key &key,
                 std::size_t ours, std::size_t base, std::size_t theirs) {
  Note *made = merge->notes.add();
  if (made == nullptr) {
    merge->noMemory = true;
    return kNone;
  }
  made->order = merge->notes.count - 1;
  iniMergeNote &n = made->note;
  n.kind = kind;
  n.part = part;
  n.line = line;
  n.section = key.section;
  n.sectionLength = key.sectionLength;
  n.name = key.name;
  n.nameLength = key.nameLength;
  const auto value = [](const MergeText &text, std::size_t i, const char **bytes,
                        std::size_t *length) {
    if (i == kNone) {
      *bytes = nullptr;
      *length = 0;
      return;
    }
    const MergeProperty &p = text.properties[i];
    *bytes = text.text + p.valueAt;
    *length = p.valueEnd - p.valueAt;
  };
  if (part == INI_MERGE_PROPERTY) {
    value(merge->ours, ours, &n.ours, &n.oursLength);
    value(merge->base, base, &n.base, &n.baseLength);
    value(merge->theirs, theirs, &n.theirs, &n.theirsLength);
  }
  return made->order;
}

// A splice whose new bytes are those put in the scratch block since `from`.
bool splice(Merge *merge, std::size_t at, std::size_t end, std::size_t from, std::size_t noteAt,
            int priority) {
  Splice *made = merge->splices.add();
  if (made == nullptr) {
    merge->noMemory = true;
    return false;
  }
  *made = {at, end, from, merge->scratchLength - from, merge->splices.count - 1, noteAt, priority};
  return true;
}

// The style of a new property line: the indentation and separator of a
// property line of OURS.
struct Style {
  const char *indent;
  std::size_t indentLength;
  const char *separator;
  std::size_t separatorLength;
};

Style styleOf(const MergeText &ours, std::size_t property) {
  if (property == kNone || ours.properties[property].bare) {
    property = ours.firstProperty;
  }
  if (property == kNone) {
    return {"", 0, "=", 1};
  }
  const MergeProperty &p = ours.properties[property];
  return {ours.text + p.lineAt, p.indentLength, p.separator, p.separatorLength};
}

// THEIRS's comment lines [first, first + count), each as a line of OURS:
// OURS's indentation and line end. A line the owner passes over that is no
// comment keeps its own indentation, which may be what makes it one (PHP
// reads `  no;e` as a name it passes over, `no;e` as a word it refuses).
void putRun(Merge *merge, const Style &style, std::size_t first, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const MergeComment &c = merge->theirs.comments[first + k];
    if (c.textLength > 0 && !merge->dialect->commentStart.has(merge->theirs.text[c.textAt])) {
      put(merge, merge->theirs.text + c.lineAt, c.textAt - c.lineAt);
    } else {
      put(merge, style.indent, style.indentLength);
    }
    put(merge, merge->theirs.text + c.textAt, c.textLength);
    put(merge, merge->lineEnd, merge->lineEndLength);
  }
}

// Samba: whether the last line of a property ends in a `\\` that continues
// nothing (a blank line or the text's end follows it), which a line put
// right after it would make continue; the `\\` of the text's last line
// without a line end, data there, counts too.
bool endsInEscape(const MergeText &text, const Dialect &dialect, std::size_t i) {
  if (!dialect.backslashNeedsText || i == kNone) {
    return false;
  }
  const MergeProperty &p = text.properties[i];
  const std::size_t end = p.partCount > 0 ? text.parts[p.partFirst + p.partCount - 1].at +
                                                text.parts[p.partFirst + p.partCount - 1].length
                                          : p.lineTextEnd;
  return end > p.valueAt && text.text[end - 1] == dialect.escape;
}

// THEIRS's value of property t, for a line of OURS indented `indent` bytes
// deep: its own line's part, then each continuation's on a line of its own
// with OURS's line end, indented as in THEIRS when that is deeper than the
// line of OURS, else deeper by THEIRS's indentation (under a row that
// continues lines with a `\`, as in THEIRS). Comment lines inside it
// are left out, as readers leave them out.
void putTheirsValue(Merge *merge, std::size_t t, const char *indent, std::size_t indentLength) {
  const MergeText &theirs = merge->theirs;
  const MergeProperty &p = theirs.properties[t];
  // A continued line's part runs to its line's end: under a row that
  // continues lines with a `\`, the `\` goes with it (no inline comment
  // stands on a line that goes on).
  put(merge, theirs.text + p.valueAt,
      p.partCount > 0 && p.lineTextEnd > p.valueAt + p.valueLength ? p.lineTextEnd - p.valueAt
                                                                   : p.valueLength);
  for (std::size_t k = 0; k < p.partCount; ++k) {
    const MergePart &part = theirs.parts[p.partFirst + k];
    put(merge, merge->lineEnd, merge->lineEndLength);
    // A line that a `\` continues goes on as written: its indentation may
    // be part of the value (inside git's quotes).
    if (merge->dialect->continuation == Continuation::deeper &&
        part.at - part.lineAt <= indentLength) {
      put(merge, indent, indentLength);
    }
    std::size_t length = part.at - part.lineAt + part.length;
    if (k + 1 == p.partCount && endsInEscape(theirs, *merge->dialect, t)) {
      // Samba: the last line's `\\` continued nothing in THEIRS, and would
      // continue the line after it in OURS: it goes, with the white space
      // before it, as the reader leaves them out.
      --length;
      while (length > part.at - part.lineAt &&
             merge->dialect->space.has(theirs.text[part.lineAt + length - 1])) {
        --length;
      }
    }
    put(merge, theirs.text + part.lineAt, length);
  }
}

// A property of THEIRS as a line of OURS, with the comment lines directly
// above it in THEIRS; a blank line first when one stood above them there.
void putProperty(Merge *merge, const Style &style, std::size_t t, bool blank) {
  const MergeText &theirs = merge->theirs;
  const MergeProperty &p = theirs.properties[t];
  if (blank && p.blankAbove) {
    put(merge, merge->lineEnd, merge->lineEndLength);
  }
  putRun(merge, style, p.runFirst, p.runCount);
  if (merge->dialect->reservedNames != nullptr &&
      reservedName(*merge->dialect, p.key.name, p.key.nameLength)) {
    // A name that is a word of the owner's (PHP's `no`) is a name only as
    // THEIRS indents it, by spaces alone.
    put(merge, theirs.text + p.lineAt, p.indentLength);
  } else {
    put(merge, style.indent, style.indentLength);
  }
  put(merge, p.key.name, p.key.nameLength);
  if (!p.bare) {
    // Without a name, the white space before the separator would deepen the
    // line: it is left out.
    const char *separator = style.separator;
    std::size_t separatorLength = style.separatorLength;
    while (p.key.nameLength == 0 && separatorLength > 0 && merge->dialect->space.has(*separator)) {
      ++separator;
      --separatorLength;
    }
    put(merge, separator, separatorLength);
    putTheirsValue(merge, t, style.indent, style.indentLength);
  }
  put(merge, merge->lineEnd, merge->lineEndLength);
}

// Inserted at the end of OURS when its last line has no line end: the block
// begins with one and ends without.
void endInsertion(Merge *merge, std::size_t at, std::size_t from) {
  if (at == merge->ours.length && merge->ours.lastEndLength == 0 &&
      merge->scratchLength - from >= merge->lineEndLength) {
    std::memmove(merge->scratch + from + merge->lineEndLength, merge->scratch + from,
                 merge->scratchLength - from - merge->lineEndLength);
    std::memcpy(merge->scratch + from, merge->lineEnd, merge->lineEndLength);
  }
}

// Where an insertion at the end of OURS goes when OURS's last line ends in a
// `\\` that is data (MergeText::lastData), which the line end before the
// insertion would make continue: before the property of that line, with the
// comment lines directly above it; for a section, before the block of the
// header it stands under (kNone when none does). *line receives the number
// of the line before. Any other place stays as it is.
std::size_t placeBeforeEnd(const MergeText &ours, std::size_t at, bool section, std::size_t *line) {
  if (at != ours.length || !ours.lastData) {
    return at;
  }
  if (section) {
    if (ours.headers.count == 0) {
      return kNone;
    }
    const MergeHeader &h = ours.headers[ours.headers.count - 1];
    *line = (h.runCount > 0 ? ours.comments[h.runFirst].number : h.number) - 1;
    return h.blockAt;
  }
  const MergeProperty &p = ours.properties[ours.properties.count - 1];
  *line = (p.runCount > 0 ? ours.comments[p.runFirst].number : p.number) - 1;
  return p.runCount > 0 ? ours.comments[p.runFirst].lineAt : p.lineAt;
}

// The first comment line of the text that begins at or after offset.
std::size_t firstCommentFrom(const MergeText &text, std::size_t offset) {
  std::size_t low = 0;
  std::size_t high = text.comments.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (text.comments[middle].lineAt < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The number of comment lines of the text in [at, end).
std::size_t commentsWithin(const MergeText &text, std::size_t at, std::size_t end) {
  return firstCommentFrom(text, end) - firstCommentFrom(text, at);
}

// Marks OURS's comment lines in [at, end) as removed or replaced.
void takeComments(Merge *merge, std::size_t at, std::size_t end) {
  for (std::size_t k = firstCommentFrom(merge->ours, at);
       k < merge->ours.comments.count && merge->ours.comments[k].lineAt < end; ++k) {
    merge->taken[k] = 1;
  }
}

// Replaces the comment lines above a line of OURS with THEIRS's when OURS has
// them as BASE had them and THEIRS changed them; whether it did.
bool mergeRun(Merge *merge, const Key &key, std::size_t line, std::size_t at, std::size_t oFirst,
              std::size_t oCount, std::size_t bFirst, std::size_t bCount, std::size_t tFirst,
              std::size_t tCount, const Style &style) {
  if (!sameRun(merge->ours, oFirst, oCount, merge->base, bFirst, bCount) ||
      sameRun(merge->theirs, tFirst, tCount, merge->base, bFirst, bCount)) {
    return false;
  }
  const std::size_t begin = oCount > 0 ? merge->ours.comments[oFirst].lineAt : at;
  const std::size_t end = oCount > 0 ? merge->ours.comments[oFirst + oCount - 1].extentEnd : at;
  const std::size_t noteAt =
      note(merge, INI_MERGE_APPLIED, INI_MERGE_COMMENTS,
           oCount > 0 ? merge->ours.comments[oFirst].number : line, key, kNone, kNone, kNone);
  const std::size_t from = merge->scratchLength;
  putRun(merge, style, tFirst, tCount);
  takeComments(merge, begin, end);
  splice(merge, begin, end, from, noteAt, kRange);
  return true;
}

// Whether the only lines in which two blocks of one length differ are
// commented-out defaults in both: those are merged one by one.
bool defaultsOnly(const MergeText &a, const MergeBlock &x, const MergeText &b,
                  const MergeBlock &y) {
  if (x.count != y.count) {
    return false;
  }
  for (std::size_t k = 0; k < x.count; ++k) {
    const MergeComment &p = a.comments[x.first + k];
    const MergeComment &q = b.comments[y.first + k];
    if (!sameRun(a, x.first + k, 1, b, y.first + k, 1) && !(p.fallback && q.fallback)) {
      return false;
    }
  }
  return true;
}

// Replaces the comment blocks that stand free above a line of OURS (a blank
// line after each) with THEIRS's, block by block, where the three texts have
// as many blocks above it, OURS's block is as BASE's and THEIRS reworded it.
void mergeBlocks(Merge *merge, const Key &key, std::size_t oFirst, std::size_t oCount,
                 std::size_t bFirst, std::size_t bCount, std::size_t tFirst, std::size_t tCount) {
  const MergeText &ours = merge->ours;
  const MergeText &base = merge->base;
  const MergeText &theirs = merge->theirs;
  if (oCount != bCount || tCount != bCount) {
    return;
  }
  for (std::size_t k = 0; k < oCount && !merge->noMemory; ++k) {
    const MergeBlock &o = ours.blocks[oFirst + k];
    const MergeBlock &b = base.blocks[bFirst + k];
    const MergeBlock &t = theirs.blocks[tFirst + k];
    if (!sameRun(ours, o.first, o.count, base, b.first, b.count) ||
        sameRun(theirs, t.first, t.count, base, b.first, b.count) ||
        defaultsOnly(base, b, theirs, t)) {
      continue;
    }
    const MergeComment &first = ours.comments[o.first];
    const std::size_t begin = first.lineAt;
    const std::size_t end = ours.comments[o.first + o.count - 1].extentEnd;
    if (merge->taken[o.first] != 0) {
      continue;
    }
    const std::size_t noteAt =
        note(merge, INI_MERGE_APPLIED, INI_MERGE_COMMENTS, first.number, key, kNone, kNone, kNone);
    const std::size_t from = merge->scratchLength;
    const Style style{ours.text + begin, first.textAt - begin, "", 0};
    putRun(merge, style, t.first, t.count);
    takeComments(merge, begin, end);
    splice(merge, begin, end, from, noteAt, kRange);
  }
}

// What becomes of a key of OURS, by its last occurrence; kCleared: it stays,
// and the comment lines directly above it go.
enum Fate : unsigned char { kKeep, kRemove, kCleared };

// Whether THEIRS's property t is its last line's, whose `\\` is data there
// (MergeText::lastData): written as a line of OURS, with a line end after
// it, its value would read otherwise, so the vendor's change or addition of
// it is a conflict.
bool endsInData(const MergeText &theirs, std::size_t t) {
  return theirs.lastData && t + 1 == theirs.properties.count;
}

// Changes, removals, kept values and conflicts, key by key of OURS; then the
// keys of BASE that OURS removed and THEIRS changed.
void mergeProperties(Merge *merge, unsigned char *fate) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &base = merge->base;
  const MergeText &theirs = merge->theirs;
  for (std::size_t o = 0; o < ours.properties.count && !merge->noMemory; ++o) {
    const MergeProperty &p = ours.properties[o];
    fate[o] = kKeep;
    if (p.last != o || !merge->hasBase) {
      continue;
    }
    const std::size_t b = findProperty(base, dialect, p.key);
    const std::size_t t = findProperty(theirs, dialect, p.key);
    const bool oursAsBase = b != kNone && sameValue(ours, o, base, b);
    const bool theirsAsBase = t == kNone ? b == kNone : b != kNone && sameValue(theirs, t, base, b);
    const bool oursAsTheirs = t != kNone && sameValue(ours, o, theirs, t);
    if (b != kNone && t != kNone) {
      const MergeProperty &bp = base.properties[b];
      const MergeProperty &tp = theirs.properties[t];
      // The comment lines above a deeper line that go may make it read as
      // the continuation of a value above: removeProperties() sees to it.
      if (mergeRun(merge, p.key, p.number, p.lineAt, p.runFirst, p.runCount, bp.runFirst,
                   bp.runCount, tp.runFirst, tp.runCount, styleOf(ours, o)) &&
          p.runCount > 0 && tp.runCount == 0) {
        fate[o] = kCleared;
      }
      mergeBlocks(merge, p.key, p.freeFirst, p.freeCount, bp.freeFirst, bp.freeCount, tp.freeFirst,
                  tp.freeCount);
    }
    const bool unwritable = t != kNone && endsInData(theirs, t);
    if (oursAsBase && !theirsAsBase && t != kNone && !unwritable) {
      const std::size_t noteAt =
          note(merge, INI_MERGE_APPLIED, INI_MERGE_PROPERTY, p.number, p.key, o, b, t);
      const MergeProperty &tp = theirs.properties[t];
      const std::size_t from = merge->scratchLength;
      if (p.bare) {
        if (tp.valueEnd > tp.valueAt) {
          const Style style = styleOf(ours, o);
          put(merge, style.separator, style.separatorLength);
        }
      } else if (p.valueLength == 0 && p.partCount == 0 && tp.valueEnd > tp.valueAt &&
                 p.separatorLength > 0 &&
                 p.separator[p.separatorLength - 1] == dialect.separatorWritten) {
        // "name =" becomes "name = value", spaced as before the separator.
        put(merge, p.separator, p.separatorLength - 1);
      }
      putTheirsValue(merge, t, ours.text + p.lineAt, p.indentLength);
      splice(merge, p.valueAt, p.valueEnd, from, noteAt,
             p.valueAt == ours.length ? kEndOfText : kInLine);
    } else if (oursAsBase && t == kNone) {
      note(merge, INI_MERGE_REMOVED, INI_MERGE_PROPERTY, p.number, p.key, o, b, t);
      fate[o] = kRemove;
    } else if (t == kNone && b != kNone) {
      note(merge, INI_MERGE_KEPT, INI_MERGE_PROPERTY, p.number, p.key, o, b, t);
    } else if ((!oursAsBase && !theirsAsBase && !oursAsTheirs) ||
               (oursAsBase && !theirsAsBase && unwritable)) {
      note(merge, INI_MERGE_CONFLICT, INI_MERGE_PROPERTY, p.number, p.key, o, b, t);
    }
  }
  if (!merge->hasBase) {
    return;
  }
  for (std::size_t b = 0; b < base.properties.count && !merge->noMemory; ++b) {
    const MergeProperty &p = base.properties[b];
    if (p.last != b || findProperty(ours, dialect, p.key) != kNone) {
      continue;
    }
    const std::size_t t = findProperty(theirs, dialect, p.key);
    if (t != kNone && !sameValue(theirs, t, base, b)) {
      note(merge, INI_MERGE_CONFLICT, INI_MERGE_PROPERTY, 0, theirs.properties[t].key, kNone, b, t);
    }
  }
}

// The indentation of the header that begins at offset under a row whose
// headers may continue a value (deeper ones do), 0 for none.
std::size_t headerDepthAt(const MergeText &text, const Dialect &dialect, std::size_t offset) {
  if (!dialect.continuedHeaders) {
    return 0;
  }
  std::size_t low = 0;
  std::size_t high = text.headers.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (text.headers[middle].headerAt < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::size_t depth = 0;
  if (low < text.headers.count && text.headers[low].headerAt == offset) {
    while (dialect.space.has(text.text[offset + depth])) {
      ++depth;
    }
  }
  return depth;
}

// Every occurrence of a key removed goes, so that no reader finds it
// afterwards (under a row whose sections restart, those after the last
// header of its section, the ones readers take); the comment lines directly
// above the last go with it when BASE had them so. A section that the
// vendor removed goes whole, each of its headers with its lines, once none
// of its properties and none of its comment lines stays; the comment lines
// above a header go with it when BASE had them so above its header of that
// rank. A section that restarts keeps its headers, whose earlier parts no
// reader takes.
// Under a row whose deeper lines continue a value and whose blank and
// comment lines end one, a line after the lines removed that is deeper than
// the property line kept above them would read as its continuation (a name
// without a value, or comment lines removed, ended that value): the line end
// of the last line removed stays, a blank line between them, as
// iniTextRemove() leaves one.
void removeProperties(Merge *merge, const unsigned char *fate, std::size_t *removed) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &base = merge->base;
  std::size_t *comments = removed + ours.sections.count;
  const bool guard =
      dialect.continuation == Continuation::deeper && !dialect.continuedThroughBlanks;
  std::size_t chainEnd =
      kNone;              // where the kept property line above and the lines removed after it end
  std::size_t depth = 0;  // that line's indentation
  std::size_t endLength = 0;  // the last removed line's line end, 0 for none since it
  for (std::size_t k = 0; k < ours.properties.count && !merge->noMemory; ++k) {
    const MergeProperty &q = ours.properties[k];
    if (q.last == kNone || unread(ours, dialect, k) || fate[q.last] != kRemove) {
      // The comment lines directly above it go too when it was cleared.
      const bool cleared = fate[k] == kCleared;
      const std::size_t start = cleared ? ours.comments[q.runFirst].lineAt : q.lineAt;
      if (guard && chainEnd == start && (endLength > 0 || cleared) && q.indentLength > depth) {
        const std::size_t from = merge->scratchLength;
        if (endLength > 0) {
          put(merge, ours.text + start - endLength, endLength);
        } else {
          put(merge, merge->lineEnd, merge->lineEndLength);
        }
        splice(merge, q.lineAt, q.lineAt, from, kNone, kInsert);
      }
      chainEnd = q.bare ? kNone : q.extentEnd;
      depth = q.indentLength;
      endLength = 0;
      continue;
    }
    std::size_t begin = q.lineAt;
    if (q.last == k) {
      const MergeProperty &bp = base.properties[findProperty(base, dialect, q.key)];
      if (q.runCount > 0 && sameRun(ours, q.runFirst, q.runCount, base, bp.runFirst, bp.runCount)) {
        begin = ours.comments[q.runFirst].lineAt;
        comments[q.section] += q.runCount;
        takeComments(merge, begin, q.lineAt);
      }
    }
    splice(merge, begin, q.extentEnd, merge->scratchLength, kNone, kRange);
    ++removed[q.section];
    if (chainEnd == begin) {
      chainEnd = q.extentEnd;
      endLength = q.endLength;
    } else {
      chainEnd = kNone;
    }
  }
  for (std::size_t s = 0; s < ours.sections.count && !merge->noMemory; ++s) {
    const MergeSection &section = ours.sections[s];
    if (!section.headed || section.restarts || removed[s] != section.properties ||
        findSection(merge->theirs, dialect, section.key) != kNone) {
      continue;
    }
    // A deeper header after it would read as the continuation of a value
    // above it (python): the section then stays.
    std::size_t within = 0;
    bool deeperAfter = false;
    for (std::size_t h = section.firstHeader; h != kNone; h = ours.headers[h].next) {
      within += commentsWithin(ours, ours.headers[h].headerEnd, ours.headers[h].blockEnd);
      deeperAfter = deeperAfter || (h + 1 < ours.headers.count &&
                                    headerDepthAt(ours, dialect, ours.headers[h + 1].headerAt) > 0);
    }
    if (deeperAfter) {
      continue;
    }
    const std::size_t b = findSection(base, dialect, section.key);
    if (within != comments[s] || b == kNone || !base.sections[b].headed) {
      continue;
    }
    std::size_t noteAt = note(merge, INI_MERGE_REMOVED, INI_MERGE_SECTION, section.number,
                              section.key, kNone, kNone, kNone);
    std::size_t bh = base.sections[b].firstHeader;
    for (std::size_t h = section.firstHeader; h != kNone; h = ours.headers[h].next) {
      const MergeHeader &header = ours.headers[h];
      const bool runAsBase =
          bh != kNone && sameRun(ours, header.runFirst, header.runCount, base,
                                 base.headers[bh].runFirst, base.headers[bh].runCount);
      const std::size_t from = runAsBase ? header.blockAt : header.headerAt;
      takeComments(merge, from, header.blockEnd);
      splice(merge, from, header.blockEnd, merge->scratchLength, noteAt, kSection);
      noteAt = kNone;
      bh = bh != kNone ? base.headers[bh].next : kNone;
    }
  }
}

// The header of a section whose lines readers take: under a row whose
// sections restart, its last; else its first.
std::size_t liveHeader(const MergeSection &section) {
  return section.restarts ? section.lastHeader : section.firstHeader;
}

// The comment lines above the headers of sections all three texts have.
void mergeHeaders(Merge *merge) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &base = merge->base;
  const MergeText &theirs = merge->theirs;
  if (!merge->hasBase) {
    return;
  }
  for (std::size_t s = 0; s < ours.sections.count && !merge->noMemory; ++s) {
    const MergeSection &o = ours.sections[s];
    if (!o.headed) {
      continue;
    }
    const std::size_t b = findSection(base, dialect, o.key);
    const std::size_t t = findSection(theirs, dialect, o.key);
    if (b == kNone || t == kNone || !base.sections[b].headed || !theirs.sections[t].headed) {
      continue;
    }
    const MergeHeader &oh = ours.headers[liveHeader(o)];
    const MergeHeader &bh = base.headers[liveHeader(base.sections[b])];
    const MergeHeader &th = theirs.headers[liveHeader(theirs.sections[t])];
    const Style style{"", 0, "", 0};
    mergeRun(merge, o.key, oh.number, oh.headerAt, oh.runFirst, oh.runCount, bh.runFirst,
             bh.runCount, th.runFirst, th.runCount, style);
    mergeBlocks(merge, o.key, oh.freeFirst, oh.freeCount, bh.freeFirst, bh.freeCount, th.freeFirst,
                th.freeCount);
  }
  // The blocks after the last property or header.
  if (ours.tailCount > 0 && !merge->noMemory) {
    const MergeBlock &block = ours.blocks[ours.tailFirst];
    mergeBlocks(merge, ours.sections[ours.comments[block.first].section].key, ours.tailFirst,
                ours.tailCount, base.tailFirst, base.tailCount, theirs.tailFirst, theirs.tailCount);
  }
}

// A commented-out default that the vendor changed is changed in OURS when
// OURS still has the vendor's line as it was.
void mergeDefaults(Merge *merge) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &base = merge->base;
  const MergeText &theirs = merge->theirs;
  if (!merge->hasBase) {
    return;
  }
  for (std::size_t d = 0; d < base.defaults.count && !merge->noMemory; ++d) {
    const MergeDefault &bd = base.defaults[d];
    if (findDefault(base, dialect, bd.key) != d) {
      continue;
    }
    const std::size_t t = findDefault(theirs, dialect, bd.key);
    const std::size_t o = findDefault(ours, dialect, bd.key);
    if (t == kNone || o == kNone) {
      continue;
    }
    const MergeComment &bc = base.comments[bd.comment];
    const MergeComment &tc = theirs.comments[theirs.defaults[t].comment];
    const MergeComment &oc = ours.comments[ours.defaults[o].comment];
    const auto same = [](const MergeText &x, const MergeComment &a, const MergeText &y,
                         const MergeComment &c) {
      return a.textLength == c.textLength &&
             std::memcmp(x.text + a.textAt, y.text + c.textAt, a.textLength) == 0;
    };
    if (merge->taken[ours.defaults[o].comment] != 0 || !same(ours, oc, base, bc) ||
        same(theirs, tc, base, bc)) {
      continue;
    }
    const std::size_t noteAt = note(merge, INI_MERGE_APPLIED, INI_MERGE_DEFAULT, oc.number,
                                    ours.defaults[o].key, kNone, kNone, kNone);
    if (noteAt != kNone) {
      iniMergeNote &n = merge->notes[noteAt].note;
      n.ours = ours.text + oc.textAt;
      n.oursLength = oc.textLength;
      n.base = base.text + bc.textAt;
      n.baseLength = bc.textLength;
      n.theirs = theirs.text + tc.textAt;
      n.theirsLength = tc.textLength;
    }
    const std::size_t from = merge->scratchLength;
    put(merge, theirs.text + tc.textAt, tc.textLength);
    splice(merge, oc.textAt, oc.textAt + oc.textLength, from, noteAt, kInLine);
  }
}

// The property line that begins at offset, kNone for none.
std::size_t propertyAt(const MergeText &text, std::size_t offset) {
  std::size_t low = 0;
  std::size_t high = text.properties.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (text.properties[middle].lineAt < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < text.properties.count && text.properties[low].lineAt == offset ? low : kNone;
}

// Whether THEIRS's property is one the vendor added and OURS lacks.
bool added(const Merge *merge, std::size_t t) {
  const MergeProperty &p = merge->theirs.properties[t];
  return p.last == t && findProperty(merge->ours, *merge->dialect, p.key) == kNone &&
         (!merge->hasBase || findProperty(merge->base, *merge->dialect, p.key) == kNone);
}

// The vendor's additions: properties after the property that precedes them
// in THEIRS (the nearest one OURS has), or at the start of the section;
// sections OURS lacks, whole, after the section that precedes them in THEIRS
// (the nearest one OURS has), or before OURS's first header.
void addProperties(Merge *merge, std::size_t *anchor, std::size_t *next, unsigned char *hasAdded) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &theirs = merge->theirs;
  // anchor[t]: the property of OURS after which THEIRS's property t would
  // follow, kNone for the start of its section.
  for (std::size_t t = 0; t < theirs.properties.count && !merge->noMemory; ++t) {
    const MergeProperty &p = theirs.properties[t];
    anchor[t] = kNone;
    next[t] = kNone;
    if (p.previous != kNone) {
      next[p.previous] = t;
      const std::size_t o = findProperty(ours, dialect, theirs.properties[p.previous].key);
      anchor[t] = o != kNone ? o : anchor[p.previous];
    }
    if (!added(merge, t)) {
      continue;
    }
    const bool unwritable = endsInData(theirs, t);
    if (!unwritable) {
      hasAdded[p.section] = 1;
    }
    const MergeSection &section = theirs.sections[p.section];
    const std::size_t os = findSection(ours, dialect, section.key);
    if (os == kNone) {
      continue;  // the section is added whole below
    }
    if (unwritable) {
      note(merge, INI_MERGE_CONFLICT, INI_MERGE_PROPERTY, 0, p.key, kNone, kNone, t);
      continue;
    }
    const MergeSection &into = ours.sections[os];
    std::size_t at = 0;
    std::size_t line = 0;
    Style style = styleOf(ours, anchor[t] != kNone ? anchor[t] : into.firstProperty);
    if (anchor[t] != kNone) {
      at = ours.properties[anchor[t]].extentEnd;
      line = ours.properties[anchor[t]].number;
    } else if (into.headed) {
      at = ours.headers[liveHeader(into)].headerEnd;
      line = ours.headers[liveHeader(into)].number;
    } else {
      at = ours.mark;
    }
    // A line of OURS right after the new one and deeper than it would read
    // as its continuation: the new line is indented as that line.
    const std::size_t after = propertyAt(ours, at);
    const std::size_t depth =
        after != kNone ? ours.properties[after].indentLength : headerDepthAt(ours, dialect, at);
    if (dialect.continuation == Continuation::deeper && depth > style.indentLength) {
      style.indent = ours.text + at;
      style.indentLength = depth;
    }
    at = placeBeforeEnd(ours, at, false, &line);
    const std::size_t noteAt =
        note(merge, INI_MERGE_ADDED, INI_MERGE_PROPERTY, line, p.key, kNone, kNone, t);
    const std::size_t from = merge->scratchLength;
    if (anchor[t] != kNone && at == ours.properties[anchor[t]].extentEnd &&
        endsInEscape(ours, dialect, anchor[t])) {
      // Samba: after a line whose `\\` continues nothing, a blank line, so
      // that it still continues nothing.
      put(merge, merge->lineEnd, merge->lineEndLength);
    }
    putProperty(merge, style, t, anchor[t] != kNone);
    endInsertion(merge, at, from);
    splice(merge, at, at, from, noteAt, kInsert);
  }
}

void addSections(Merge *merge, std::size_t *placed, const std::size_t *next,
                 const unsigned char *hasAdded) {
  const Dialect &dialect = *merge->dialect;
  const MergeText &ours = merge->ours;
  const MergeText &theirs = merge->theirs;
  // placed[s]: OURS's section after which THEIRS's section s would follow.
  std::size_t firstHeader = kNone;
  for (std::size_t s = 0; s < ours.sections.count; ++s) {
    if (ours.sections[s].headed) {
      firstHeader = s;
      break;
    }
  }
  for (std::size_t s = 0; s < theirs.sections.count && !merge->noMemory; ++s) {
    const MergeSection &section = theirs.sections[s];
    placed[s] = kNone;
    if (section.previous != kNone) {
      const std::size_t o = findSection(ours, dialect, theirs.sections[section.previous].key);
      placed[s] = o != kNone ? o : placed[section.previous];
    }
    if (!section.headed || findSection(ours, dialect, section.key) != kNone) {
      continue;
    }
    const bool any = !merge->hasBase || findSection(merge->base, dialect, section.key) == kNone ||
                     hasAdded[s] != 0;
    if (!any) {
      continue;
    }
    std::size_t at = 0;
    std::size_t line = 0;
    if (placed[s] != kNone) {
      at = ours.sections[placed[s]].blockEnd;
      line = ours.sections[placed[s]].blockEndNumber;
    } else if (firstHeader != kNone) {
      at = ours.sections[firstHeader].blockAt;
      const std::size_t number = ours.sections[firstHeader].runFirst != kNone
                                     ? ours.comments[ours.sections[firstHeader].runFirst].number
                                     : ours.sections[firstHeader].number;
      line = number - 1;
    } else {
      at = ours.length;
      line = ours.lastNumber;
    }
    at = placeBeforeEnd(ours, at, true, &line);
    if (at == kNone) {
      merge->unplaced = ours.lastNumber;
      return;
    }
    const std::size_t noteAt =
        note(merge, INI_MERGE_ADDED, INI_MERGE_SECTION, line, section.key, kNone, kNone, kNone);
    const std::size_t from = merge->scratchLength;
    // A blank line between it and the line before, unless one is there, and
    // between it and what follows.
    const bool atEnd = at == ours.length;
    const bool blankBefore =
        at > ours.mark && !(at >= 2 && ours.text[at - 1] == '\n' &&
                            (ours.text[at - 2] == '\n' ||
                             (at >= 3 && ours.text[at - 2] == '\r' && ours.text[at - 3] == '\n')));
    if (blankBefore) {
      put(merge, merge->lineEnd, merge->lineEndLength);
    }
    const Style bare{"", 0, "", 0};
    putRun(merge, bare, section.runFirst, section.runFirst == kNone ? 0 : section.runCount);
    put(merge, theirs.text + section.headerTextAt, section.headerTextLength);
    put(merge, merge->lineEnd, merge->lineEndLength);
    const Style style = styleOf(ours, kNone);
    bool first = true;
    for (std::size_t t = section.firstProperty; t != kNone; t = next[t]) {
      if (added(merge, t) && endsInData(theirs, t)) {
        note(merge, INI_MERGE_CONFLICT, INI_MERGE_PROPERTY, 0, theirs.properties[t].key, kNone,
             kNone, t);
      } else if (added(merge, t)) {
        note(merge, INI_MERGE_ADDED, INI_MERGE_PROPERTY, line, theirs.properties[t].key, kNone,
             kNone, t);
        putProperty(merge, style, t, !first);
        first = false;
      }
    }
    if (!atEnd) {
      put(merge, merge->lineEnd, merge->lineEndLength);
    }
    endInsertion(merge, at, from);
    splice(merge, at, at, from, noteAt, kInsert);
  }
}

int spliceOrder(const void *a, const void *b) {
  const auto *x = static_cast<const Splice *>(a);
  const auto *y = static_cast<const Splice *>(b);
  if (x->at != y->at) {
    return x->at < y->at ? -1 : 1;
  }
  if (x->priority != y->priority) {
    return x->priority < y->priority ? -1 : 1;
  }
  return x->order < y->order ? -1 : x->order > y->order ? 1 : 0;
}

int noteOrder(const void *a, const void *b) {
  const auto *x = static_cast<const Note *>(a);
  const auto *y = static_cast<const Note *>(b);
  // Notes of no line of OURS (a key OURS removed) come last.
  const std::size_t xl =
      x->note.line == 0 && x->note.ours == nullptr && x->note.kind == INI_MERGE_CONFLICT
          ? kNone
          : x->note.line;
  const std::size_t yl =
      y->note.line == 0 && y->note.ours == nullptr && y->note.kind == INI_MERGE_CONFLICT
          ? kNone
          : y->note.line;
  if (xl != yl) {
    return xl < yl ? -1 : 1;
  }
  return x->order < y->order ? -1 : x->order > y->order ? 1 : 0;
}

// The result: OURS with the splices made, in one block.
char *assemble(Merge *merge, std::size_t *newLength) {
  const MergeText &ours = merge->ours;
  Splice *splices = merge->splices.at;
  const std::size_t count = merge->splices.count;
  if (count > 0) {
    std::qsort(splices, count, sizeof(Splice), spliceOrder);
  }
  std::size_t size = 0;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Splice &s = splices[i];
    if (s.at < cursor) {
      s.length = kNone;
      if (s.note != kNone) {
        merge->notes[s.note].dropped = true;
      }
      continue;
    }
    size += s.at - cursor + s.length;
    cursor = s.end;
  }
  size += ours.length - cursor;
  auto *result = static_cast<char *>(std::malloc(size + 4));
  if (result == nullptr) {
    return nullptr;
  }
  char *to = result;
  cursor = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Splice &s = splices[i];
    if (s.length == kNone) {
      continue;
    }
    std::memcpy(to, ours.text + cursor, s.at - cursor);
    to += s.at - cursor;
    if (s.length > 0) {
      std::memcpy(to, merge->scratch + s.from, s.length);
    }
    to += s.length;
    cursor = s.end;
  }
  std::memcpy(to, ours.text + cursor, ours.length - cursor);
  return editFinish(result, size, ours.mark, newLength,
                    merge->dialect->byteOrderMark == ByteOrderMark::utf8);
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextMerge(const char *ours, size_t oursLength, const char *base,
                              size_t baseLength, const char *theirs, size_t theirsLength, int flags,
                              int (*handler)(const iniMergeNote *note, void *context),
                              void *context, size_t *newLength, iniMergeReport *report) {
  using namespace inistore::detail;
  iniMergeReport scratchReport;
  if (report == nullptr) {
    report = &scratchReport;
  }
  std::memset(report, 0, sizeof *report);
  report->text = -1;
  if ((ours == nullptr && oursLength > 0) || (base == nullptr && baseLength > 0) ||
      (theirs == nullptr && theirsLength > 0) ||
      iniTextScan("", 0, flags, nullptr, nullptr, nullptr) == 0) {
    iniReportFault(&report->read, INI_FAULT_INVALID, 0);
    errno = EINVAL;
    return nullptr;
  }
  const Dialect dialect = dialectOf(flags);
  Merge merge{};
  merge.dialect = &dialect;
  merge.hasBase = base != nullptr;
  merge.ours.text = ours != nullptr ? ours : "";
  merge.ours.length = oursLength;
  merge.base.text = base != nullptr ? base : "";
  merge.base.length = baseLength;
  merge.theirs.text = theirs != nullptr ? theirs : "";
  merge.theirs.length = theirsLength;
  const SipKey sip = sipKeyFor(&merge);
  MergeText *texts[3] = {&merge.ours, &merge.base, &merge.theirs};
  for (int i = 0; i < 3; ++i) {
    if (catalogue(texts[i], dialect, flags, sip, &report->read) == 0) {
      const int error = errno;
      report->text = error == EBADMSG ? i : -1;
      merge.release();
      errno = error;
      return nullptr;
    }
  }
  iniReportFault(&report->read, INI_FAULT_NONE, 0);
  merge.lineEnd = merge.ours.firstEnd != nullptr ? merge.ours.firstEnd : "\n";
  merge.lineEndLength = merge.ours.firstEnd != nullptr ? merge.ours.firstEndLength : 1;
  merge.taken = static_cast<unsigned char *>(zeroed(merge.ours.comments.count, 1));

  // The arrays of the merge's steps, one entry per record.
  const std::size_t oursCount = merge.ours.properties.count;
  const std::size_t theirsCount = merge.theirs.properties.count;
  auto *removed =
      static_cast<std::size_t *>(zeroed(2 * merge.ours.sections.count, sizeof(std::size_t)));
  auto *anchor = static_cast<std::size_t *>(zeroed(theirsCount + 1, sizeof(std::size_t)));
  auto *next = static_cast<std::size_t *>(zeroed(theirsCount + 1, sizeof(std::size_t)));
  auto *placed =
      static_cast<std::size_t *>(zeroed(merge.theirs.sections.count, sizeof(std::size_t)));
  auto *fate = static_cast<unsigned char *>(zeroed(oursCount + 1, 1));
  auto *hasAdded = static_cast<unsigned char *>(zeroed(merge.theirs.sections.count, 1));
  char *result = nullptr;
  std::size_t size = 0;
  if (merge.taken != nullptr && removed != nullptr && anchor != nullptr && next != nullptr &&
      placed != nullptr && fate != nullptr && hasAdded != nullptr) {
    mergeProperties(&merge, fate);
    removeProperties(&merge, fate, removed);
    mergeHeaders(&merge);
    mergeDefaults(&merge);
    addProperties(&merge, anchor, next, hasAdded);
    addSections(&merge, placed, next, hasAdded);
    if (!merge.noMemory && merge.unplaced == 0) {
      result = assemble(&merge, &size);
    }
  }
  std::free(removed);
  std::free(anchor);
  std::free(next);
  std::free(placed);
  std::free(fate);
  std::free(hasAdded);
  if (result == nullptr && merge.unplaced != 0 && !merge.noMemory) {
    merge.release();
    report->text = INI_MERGE_OURS;
    iniReportFault(&report->read, INI_FAULT_INVALID, merge.unplaced);
    errno = EINVAL;
    return nullptr;
  }
  if (result == nullptr) {
    merge.release();
    iniReportFault(&report->read, INI_FAULT_NO_MEMORY, 0);
    errno = ENOMEM;
    return nullptr;
  }
  // Under openssl the merged text is read once more, as an edit's result is:
  // a merge after which a variable has no value (a name the vendor removed,
  // a value of THEIRS that reads a name OURS lacks) is refused, the fault
  // and its line being those of the merged text, and no note handed over.
  if (!editStillReads(result, size, flags, &report->read)) {
    const int error = errno;
    merge.release();
    report->text = error == EBADMSG ? INI_MERGE_OURS : -1;
    errno = error;
    return nullptr;
  }
  Note *notes = merge.notes.at;
  if (merge.notes.count > 0) {
    std::qsort(notes, merge.notes.count, sizeof(Note), noteOrder);
  }
  for (std::size_t i = 0; i < merge.notes.count; ++i) {
    if (!notes[i].dropped) {
      ++report->counts[notes[i].note.kind];
    }
  }
  for (std::size_t i = 0; i < merge.notes.count && handler != nullptr; ++i) {
    if (!notes[i].dropped && handler(&notes[i].note, context) == 0) {
      std::free(result);
      merge.release();
      errno = ECANCELED;
      return nullptr;
    }
  }
  merge.release();
  if (newLength != nullptr) {
    *newLength = size;
  }
  return result;
}
