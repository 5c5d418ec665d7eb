#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniScan.h"
#include "iniSip.h"
#include "iniText.h"
#include "iniTextEdit.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

using Handler = int (*)(const iniLine *line, void *context);

// An occurrence found by the whole scan, to be handed over afterwards: where
// its line begins, and what the scan knew of it there that a scan from that
// line on cannot know (its number, its section). In a listing of names, the
// name as first spelt.
struct Found {
  const char *start;
  std::size_t number;
  const char *section;
  std::size_t sectionLength;
  std::size_t sectionLine;
  const char *name;
  std::size_t nameLength;
  std::size_t group;  // in the whole listing, the section the name is of
  // Under a row whose sections restart: the restarts of its section before
  // the name was noted (a name that a later restart forgets is no longer
  // listed), and whether a later note of the name took this one's place. In
  // a listing of sections, the restarts of that section so far.
  std::size_t epoch;
  bool replaced;
};

inline Found foundOf(const iniLine &line) {
  return {line.start,
          line.number,
          line.section,
          line.sectionLength,
          line.sectionLine,
          line.name,
          line.nameLength,
          0,
          0,
          false};
}

// A later occurrence of a listed name: the record points to its line, and
// keeps the name as first spelt.
inline void retake(Found *found, const iniLine &line) {
  found->start = line.start;
  found->number = line.number;
  found->section = line.section;
  found->sectionLength = line.sectionLength;
  found->sectionLine = line.sectionLine;
}

// The distinct names of a listing, in the order first met, and a table of
// open addressing over them (the number of a record plus one; 0 is free),
// never more than half full. Its blocks go back with release(): the set has
// no destructor, so that no handler's call needs a way to unwind past it.
class FoundSet {
 public:
  explicit FoundSet(NameCase rule) : rule_(rule) {}

  void release() {
    std::free(found_);
    std::free(slots_);
    found_ = nullptr;
    slots_ = nullptr;
  }

  std::size_t count() const { return count_; }
  const Found &at(std::size_t i) const { return found_[i]; }
  Found &at(std::size_t i) { return found_[i]; }
  std::size_t indexOf(const Found *found) const { return static_cast<std::size_t>(found - found_); }

  // The record of the name (of that group: names of different groups are
  // different names), added with this line when the name is new; the bool
  // says whether it was. A record noted before the restart `epoch` of its
  // section, when `forgotten` says that a restart forgets the name, is
  // replaced by a new one, which stands where the name is met again.
  // nullptr when the heap gave nothing.
  Found *note(const iniLine &line, const char *name, std::size_t length, bool *added,
              std::size_t group = 0, std::size_t epoch = 0, bool forgotten = false) {
    if (count_ == capacity_ && !grow()) {
      return nullptr;
    }
    std::size_t at = hash(name, length, group) & (slotCount_ - 1);
    for (; slots_[at] != 0; at = (at + 1) & (slotCount_ - 1)) {
      Found &found = found_[slots_[at] - 1];
      if (!found.replaced && found.group == group &&
          sameName(rule_, found.name, found.nameLength, name, length)) {
        if (!forgotten || found.epoch == epoch) {
          *added = false;
          return &found;
        }
        found.replaced = true;
        break;
      }
    }
    // A replaced record gives its slot to the new one: the slots taken are
    // never more than the records, so the table stays at most half full.
    slots_[at] = count_ + 1;
    found_[count_] = foundOf(line);
    found_[count_].name = name;
    found_[count_].nameLength = length;
    found_[count_].group = group;
    found_[count_].epoch = epoch;
    *added = true;
    return &found_[count_++];
  }

 private:
  std::size_t hash(const char *name, std::size_t length, std::size_t group) const {
    return static_cast<std::size_t>(sipNameHash(key_, rule_, name, length) ^
                                    (static_cast<std::uint64_t>(group) * 0x9E3779B97F4A7C15u));
  }

  // The first growth keys the table, so that a file written to make its
  // names collide cannot make the listing walk.
  bool grow() {
    if (slotCount_ == 0) {
      key_ = sipKeyFor(this);
    }
    const std::size_t slotCount = slotCount_ == 0 ? 64 : slotCount_ * 2;
    if (slotCount > SIZE_MAX / 2 / sizeof(Found)) {
      return false;
    }
    auto *slots = static_cast<std::size_t *>(std::malloc(slotCount * sizeof(std::size_t)));
    if (slots == nullptr) {
      return false;
    }
    std::memset(slots, 0, slotCount * sizeof(std::size_t));
    auto *found = static_cast<Found *>(std::malloc(slotCount / 2 * sizeof(Found)));
    if (found == nullptr) {
      std::free(slots);
      return false;
    }
    if (count_ > 0) {
      std::memcpy(found, found_, count_ * sizeof(Found));
    }
    std::free(found_);
    found_ = found;
    for (std::size_t i = 0; i < count_; ++i) {
      if (found_[i].replaced) {
        continue;
      }
      std::size_t at =
          hash(found_[i].name, found_[i].nameLength, found_[i].group) & (slotCount - 1);
      while (slots[at] != 0) {
        at = (at + 1) & (slotCount - 1);
      }
      slots[at] = i + 1;
    }
    std::free(slots_);
    slots_ = slots;
    slotCount_ = slotCount;
    capacity_ = slotCount / 2;
    return true;
  }

  NameCase rule_;
  SipKey key_{0, 0};
  Found *found_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::size_t *slots_ = nullptr;
  std::size_t slotCount_ = 0;
};

enum class Listing { none, names, sections, whole };

// The whole scan: what is to be handed over.
struct Look {
  const Dialect *dialect;
  Occurrences occurrences;
  Listing listing;
  bool every;
  bool present;    // the occurrence, or the section of a listing of names
  Found last;      // the occurrence readers take
  FoundSet names;  // listings
  bool noMemory;
  // The whole listing: the section names (headers other than `[]`), and the
  // group of the lines being read: 0 for the empty name, else one more than
  // the index of their section's name.
  FoundSet sections;
  std::size_t group;
  bool emptyPresent;
  bool emptyHeader;
  Found empty;  // the first header `[]`
  // Under a row whose sections restart: the restarts of the listed section
  // so far (of the empty name, in the whole listing), and the header of the
  // last restart that forgets the name looked up (every occurrence is
  // handed from there on).
  std::size_t epoch;
  const char *since;
  // Under a row whose owner takes a name missing from a section from a
  // default one (OpenSSL's `default`, with the lines before the first
  // header): the occurrence there that readers take.
  const char *sectionDefault;
  NameCase sectionCase;
  bool inDefault;  // the lines being read stand in it
  bool defaultPresent;
  Found defaultLast;
};

// Whether the listed name is still one of its section's: not forgotten by a
// restart after it was noted.
bool listed(const Dialect &dialect, const Found &found, std::size_t epoch) {
  return !found.replaced &&
         (found.epoch == epoch || !restartForgetsName(dialect, found.name, found.nameLength));
}

// The restarts so far of the section of the whole listing's group.
std::size_t epochOf(const Look &look, std::size_t group) {
  return group == 0 ? look.epoch : look.sections.at(group - 1).epoch;
}

int lookWhole(Look *look, const iniLine *line) {
  bool added = false;
  if (line->kind == INI_LINE_SECTION) {
    if (line->sectionLength == 0) {
      look->group = 0;
      look->epoch += look->emptyPresent && sectionRestartsOf(*look->dialect, "", 0) ? 1 : 0;
      look->emptyPresent = true;
      if (!look->emptyHeader) {
        look->emptyHeader = true;
        look->empty = foundOf(*line);
      }
      return 1;
    }
    Found *section = look->sections.note(*line, line->section, line->sectionLength, &added);
    if (section == nullptr) {
      look->noMemory = true;
      return 0;
    }
    if (!added && sectionRestartsOf(*look->dialect, line->section, line->sectionLength)) {
      ++section->epoch;
    }
    look->group = look->sections.indexOf(section) + 1;
    return 1;
  }
  if (!isPropertyLine(*line)) {
    return 1;
  }
  look->emptyPresent = look->emptyPresent || look->group == 0;
  Found *found = look->names.note(*line, line->name, line->nameLength, &added, look->group,
                                  epochOf(*look, look->group),
                                  restartForgetsName(*look->dialect, line->name, line->nameLength));
  if (found == nullptr) {
    look->noMemory = true;
    return 0;
  }
  if (!added) {
    retake(found, *line);
  }
  return 1;
}

int lookAt(const iniLine *line, void *context) {
  auto *look = static_cast<Look *>(context);
  bool added = false;
  switch (look->listing) {
    case Listing::whole:
      return lookWhole(look, line);
    case Listing::sections:
      if (line->kind == INI_LINE_SECTION &&
          look->names.note(*line, line->section, line->sectionLength, &added) == nullptr) {
        look->noMemory = true;
        return 0;
      }
      return 1;
    case Listing::names:
      if (line->kind == INI_LINE_SECTION) {
        if (look->occurrences.inSection(*line)) {
          look->epoch +=
              look->present && sectionRestartsOf(*look->dialect, line->section, line->sectionLength)
                  ? 1
                  : 0;
          look->present = true;
        }
      } else if (isPropertyLine(*line) && look->occurrences.inSection(*line)) {
        look->present = true;
        Found *found =
            look->names.note(*line, line->name, line->nameLength, &added, 0, look->epoch,
                             restartForgetsName(*look->dialect, line->name, line->nameLength));
        if (found == nullptr) {
          look->noMemory = true;
          return 0;
        }
        if (!added) {
          retake(found, *line);
        }
      }
      return 1;
    case Listing::none:
      if (look->occurrences.restarts(*line)) {
        look->present = false;
        look->since = line->start;
      }
      if (look->occurrences.isOccurrence(*line)) {
        look->present = true;
        look->last = foundOf(*line);
      } else if (look->inDefault && isPropertyLine(*line) && look->occurrences.named(*line)) {
        look->defaultPresent = true;
        look->defaultLast = foundOf(*line);
      } else if (look->sectionDefault != nullptr && line->kind == INI_LINE_SECTION) {
        look->inDefault = sameText(look->sectionCase, line->section, line->sectionLength,
                                   {look->sectionDefault, std::strlen(look->sectionDefault)});
      }
      return 1;
  }
  return 1;
}

// Hands the lines of one occurrence over, or a header's line: the text is
// scanned again from the line end before its line, so that a line beginning
// with the bytes of a byte order mark reads as in the whole text, and the
// records get what the whole scan knew of them.
// Whether the row reads past the line while a value is continued (configparser's
// comment and blank lines, systemd's comment lines after a `\\`).
bool passedInside(const Dialect &dialect, const iniLine &line) {
  return (line.kind == INI_LINE_COMMENT && dialect.continuedThroughComments) ||
         (line.kind == INI_LINE_BLANK && dialect.continuedThroughBlanks);
}

struct Hand {
  const Dialect *dialect;
  Found found;
  bool property;  // continuation lines follow
  bool begun;
  std::size_t firstNumber;  // of the line in this scan
  Handler handler;
  void *context;
  bool stopped;
  std::size_t stopLine;
};

int handLine(const iniLine *line, void *context) {
  auto *hand = static_cast<Hand *>(context);
  if (!hand->begun) {
    if (line->start != hand->found.start) {
      return 1;  // the line end before it
    }
    hand->begun = true;
    hand->firstNumber = line->number;
  } else if (hand->property && passedInside(*hand->dialect, *line)) {
    return 1;
  } else if (!hand->property || line->kind != INI_LINE_CONTINUATION) {
    return 0;
  }
  iniLine record = *line;
  record.number = hand->found.number + (line->number - hand->firstNumber);
  record.section = hand->found.section;
  record.sectionLength = hand->found.sectionLength;
  record.sectionLine = hand->found.sectionLine;
  if (hand->property) {
    record.name = hand->found.name;
    record.nameLength = hand->found.nameLength;
  }
  if (hand->handler(&record, hand->context) == 0) {
    hand->stopped = true;
    hand->stopLine = record.number;
    return 0;
  }
  return 1;
}

// False when the handler stopped, with the line in *stopLine.
// `recorded`: the whole scan's variables, whose expansions the lines take.
bool handFound(const char *text, std::size_t length, int flags, const Found &found, bool property,
               Handler handler, void *context, std::size_t *stopLine, const Variables *recorded) {
  const auto offset = static_cast<std::size_t>(found.start - text);
  const std::size_t from = offset > 0 && text[offset - 1] == '\n' ? offset - 1 : 0;
  const Dialect dialect = dialectOf(flags);
  Hand hand{&dialect, found, property, false, 0, handler, context, false, 0};
  Variables replay(nullptr);
  replay.replay(recorded);
  scanText(text + from, length - from, flags, handLine, &hand, nullptr, &replay);
  *stopLine = hand.stopLine;
  return !hand.stopped;
}

// Every occurrence, with its continuation lines, in one more scan.
struct Every {
  const Dialect *dialect;
  Occurrences occurrences;
  const char *since;  // occurrences before it were forgotten by a restart
  bool following;
  Handler handler;
  void *context;
};

int handEvery(const iniLine *line, void *context) {
  auto *every = static_cast<Every *>(context);
  if (every->occurrences.isOccurrence(*line) && line->start >= every->since) {
    every->following = true;
  } else if (every->following && passedInside(*every->dialect, *line)) {
    return 1;
  } else if (!every->following || line->kind != INI_LINE_CONTINUATION) {
    every->following = false;
    return 1;
  }
  return every->handler(line, every->context);
}

int refuse(iniReadReport *report, int fault, int error);
int stopAt(iniReadReport *report, std::size_t line);

// The whole listing handed over: the names put in order of their sections
// (a counting sort, stable, so each section's names stay in the order first
// met), then each section's header and names.
int handWhole(const char *text, std::size_t length, int flags, Look &look, Handler handler,
              void *context, iniReadReport *report, const Variables *recorded) {
  const std::size_t groups = look.sections.count() + 1;
  const std::size_t count = look.names.count();
  auto *starts = static_cast<std::size_t *>(std::calloc(groups + 1, sizeof(std::size_t)));
  auto *order = static_cast<std::size_t *>(std::calloc(count > 0 ? count : 1, sizeof(std::size_t)));
  if (starts == nullptr || order == nullptr) {
    std::free(starts);
    std::free(order);
    look.names.release();
    look.sections.release();
    return refuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  // Names that a restart of their section forgot are left out.
  const auto kept = [&look](const Found &found) {
    return listed(*look.dialect, found, epochOf(look, found.group));
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (kept(look.names.at(i))) {
      ++starts[look.names.at(i).group + 1];
    }
  }
  for (std::size_t g = 0; g < groups; ++g) {
    starts[g + 1] += starts[g];
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (kept(look.names.at(i))) {
      order[starts[look.names.at(i).group]++] = i;
    }
  }
  // Each start now stands at the next group's start.
  std::size_t stopLine = 0;
  bool handed = true;
  std::size_t next = 0;
  for (std::size_t g = 0; handed && g < groups; ++g) {
    if (g == 0 && !look.emptyPresent) {
      continue;
    }
    if (g > 0 || look.emptyHeader) {
      handed = handFound(text, length, flags, g == 0 ? look.empty : look.sections.at(g - 1), false,
                         handler, context, &stopLine, recorded);
    }
    for (next = g == 0 ? 0 : starts[g - 1]; handed && next < starts[g]; ++next) {
      handed = handFound(text, length, flags, look.names.at(order[next]), true, handler, context,
                         &stopLine, recorded);
    }
  }
  std::free(starts);
  std::free(order);
  look.names.release();
  look.sections.release();
  return handed ? 1 : stopAt(report, stopLine);
}

int refuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return 0;
}

int stopAt(iniReadReport *report, std::size_t line) {
  if (report != nullptr) {
    report->fault = INI_FAULT_NONE;
    report->line = line;
  }
  errno = ECANCELED;
  return 0;
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" int iniTextLookup(const char *text, size_t length, int flags, const char *section,
                             const char *name, int (*handler)(const iniLine *line, void *context),
                             void *context, iniReadReport *report) {
  using namespace inistore::detail;
  const bool every = (flags & INI_LOOKUP_EVERY) != 0;
  const bool whole = (flags & INI_LOOKUP_WHOLE) != 0;
  if ((text == nullptr && length > 0) || (section == nullptr && name != nullptr) ||
      !scanTakes(flags & ~(INI_LOOKUP_EVERY | INI_LOOKUP_WHOLE)) || (every && name == nullptr) ||
      (whole && section != nullptr)) {
    return refuse(report, INI_FAULT_INVALID, EINVAL);
  }
  flags &= ~(INI_LOOKUP_EVERY | INI_LOOKUP_WHOLE);
  if (text == nullptr) {
    text = "";
  }
  const Dialect dialect = dialectOf(flags);
  const EditText sectionText =
      section != nullptr ? sectionTextOf(dialect, section, std::strlen(section)) : EditText{"", 0};
  const EditText nameText =
      name != nullptr ? editTextOf(dialect, name, std::strlen(name)) : EditText{"", 0};
  const Listing listing = whole                ? Listing::whole
                          : section == nullptr ? Listing::sections
                          : name == nullptr    ? Listing::names
                                               : Listing::none;
  Look look{&dialect,
            Occurrences(dialect, sectionText, nameText),
            listing,
            every,
            listing == Listing::sections,
            {},
            FoundSet(listing == Listing::sections ? dialect.sectionCase : dialect.nameCase),
            false,
            FoundSet(dialect.sectionCase),
            0,
            false,
            false,
            {},
            0,
            text,
            listing == Listing::none && !every ? dialect.sectionDefault : nullptr,
            dialect.sectionCase,
            false,
            false,
            {}};
  // The lines before the first header stand in the default section.
  look.inDefault = look.sectionDefault != nullptr;
  look.present = look.present || whole;
  // The variables of the whole scan, whose expansions the lines handed over
  // take.
  Variables recorded(nullptr);
  const int scanned = scanText(text, length, flags, lookAt, &look, report, &recorded);
  if (scanned != 0 && !look.present && look.defaultPresent) {
    look.present = true;
    look.last = look.defaultLast;
  }
  if (scanned == 0 || !look.present || handler == nullptr || listing == Listing::none) {
    look.names.release();
    look.sections.release();
  }
  if (scanned == 0) {
    recorded.release();
    return look.noMemory ? refuse(report, INI_FAULT_NO_MEMORY, ENOMEM) : 0;
  }
  if (!look.present || handler == nullptr) {
    recorded.release();
    errno = look.present ? errno : ENOENT;
    return look.present ? 1 : 0;
  }
  std::size_t stopLine = 0;
  int result = 1;
  if (every) {
    Every hand{&dialect, Occurrences(dialect, sectionText, nameText), look.since, false, handler,
               context};
    iniReadReport scannedAgain{};
    Variables replay(nullptr);
    replay.replay(&recorded);
    if (scanText(text, length, flags, handEvery, &hand, &scannedAgain, &replay) == 0) {
      result = stopAt(report, scannedAgain.line);
    }
  } else if (listing == Listing::none) {
    result = handFound(text, length, flags, look.last, true, handler, context, &stopLine, &recorded)
                 ? 1
                 : stopAt(report, stopLine);
  } else if (listing == Listing::whole) {
    result = handWhole(text, length, flags, look, handler, context, report, &recorded);
  } else {
    bool handed = true;
    for (std::size_t i = 0; handed && i < look.names.count(); ++i) {
      if (listing == Listing::names && !listed(dialect, look.names.at(i), look.epoch)) {
        continue;  // forgotten by a restart of the section
      }
      handed = handFound(text, length, flags, look.names.at(i), listing == Listing::names, handler,
                         context, &stopLine, &recorded);
    }
    look.names.release();
    result = handed ? 1 : stopAt(report, stopLine);
  }
  recorded.release();
  return result;
}
