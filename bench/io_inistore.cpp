/*
 * Supplies the function tables through which the parse, format and find cases drive inistore,
 * together with hand-written floors to compare it with. A case makes its input or store by an
 * untimed step, passes it as a void pointer to the timed one, and hands it back to the release
 * function of the same table. The parse and find tables work on a bare iniFile, so they share the
 * check and close functions, while the floor formatter wraps the iniFile with a buffer and needs
 * its own close. Look-up also keeps state in the handle: the query step chooses the section that
 * the timed find then searches.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inistore.h"
#include "io_impl.h"

iniFile *inistoreBuild(const Corpus &corpus) {
  iniFile *ini = iniFileCreate();
  if (ini == nullptr) {
    return nullptr;
  }
  // sectionFirst needs one entry more than sectionNames: section s owns the properties from
  // sectionFirst[s] up to, but not including, sectionFirst[s + 1]. With {0, 3, 5}, section 0 gets
  // 0 to 2 and section 1 gets 3 and 4. The property insert names no section, so a section's
  // properties must follow its own insert.
  for (std::size_t s = 0; s < corpus.sectionNames.size(); ++s) {
    if (iniSectionInsert(ini, corpus.sectionNames[s]) != 1) {
      iniFileRelease(ini);
      return nullptr;
    }
    for (std::size_t p = corpus.sectionFirst[s]; p < corpus.sectionFirst[s + 1]; ++p) {
      if (iniPropertyInsert(ini, corpus.names[p], corpus.values[p]) != 1) {
        iniFileRelease(ini);
        return nullptr;
      }
    }
  }
  return ini;
}

// Walks the linked lists in step with the corpus arrays, so order counts as well as content. A
// list that ends early fails inside the loops; one that runs on fails at the null tests after
// them.
bool inistoreHolds(const iniFile *ini, const Corpus &corpus) {
  if (ini == nullptr) {
    return false;
  }
  const iniSection *section = ini->firstSection;
  for (std::size_t s = 0; s < corpus.sectionNames.size(); ++s, section = section->next) {
    if (section == nullptr || std::strcmp(section->name, corpus.sectionNames[s]) != 0) {
      return false;
    }
    const iniProperty *property = section->firstProperty;
    for (std::size_t p = corpus.sectionFirst[s]; p < corpus.sectionFirst[s + 1];
         ++p, property = property->next) {
      if (property == nullptr || std::strcmp(property->name, corpus.names[p]) != 0 ||
          std::strcmp(property->value, corpus.values[p]) != 0) {
        return false;
      }
    }
    if (property != nullptr) {
      return false;
    }
  }
  return section == nullptr;
}

char *writeShmFile(const Corpus &corpus) {
  static unsigned made = 0;
  // The process id keeps concurrent runs apart, and the counter keeps the files of one run apart.
  const std::string path =
      "/dev/shm/inistore-bench-" + std::to_string(getpid()) + "-" + std::to_string(made++) + ".ini";
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return nullptr;
  }
  const bool written =
      std::fwrite(corpus.text.data(), 1, corpus.text.size(), file) == corpus.text.size();
  // fclose() comes first in the test so that the file is closed even after a short write; it can
  // also report a failure to flush bytes that fwrite() had only buffered.
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return nullptr;
  }
  return strdup(path.c_str());
}

void removeShmFile(void *path) {
  if (path != nullptr) {
    std::remove(static_cast<char *>(path));
    std::free(path);
  }
}

// The null here means that there is no input, not that the step failed.
static void *prepareNothing(const Corpus &) { return nullptr; }
static void unprepareNothing(void *) {}

static void *parseInistore(void *, const Corpus &corpus) {
  iniReadReport report;
  return iniFileParse(corpus.text.data(), corpus.text.size(), 0, &report);
}

static void *prepareFile(const Corpus &corpus) { return writeShmFile(corpus); }

static void *readInistore(void *path, const Corpus &) {
  iniReadReport report;
  return iniFileRead(static_cast<const char *>(path), 0, &report);
}

static void *parseFloor(void *, const Corpus &corpus) { return inistoreBuild(corpus); }

static bool checkInistore(void *store, const Corpus &corpus) {
  return inistoreHolds(static_cast<iniFile *>(store), corpus);
}

static void closeInistore(void *store) { iniFileRelease(static_cast<iniFile *>(store)); }

const ParseImpl &inistoreParse() {
  static const ParseImpl impl{"inistore",       prepareNothing, parseInistore,
                              unprepareNothing, checkInistore,  closeInistore};
  return impl;
}

const ParseImpl &inistoreReadParse() {
  // The file lasts from prepare to unprepare, so every timed run reads the same one.
  static const ParseImpl impl{"inistore-read", prepareFile,   readInistore,
                              removeShmFile,   checkInistore, closeInistore};
  return impl;
}

const ParseImpl &floorParse() {
  static const ParseImpl impl{"floor",          prepareNothing, parseFloor,
                              unprepareNothing, checkInistore,  closeInistore};
  return impl;
}

static void *loadInistore(const Corpus &corpus) { return inistoreBuild(corpus); }

static void *formatInistore(void *store, std::size_t *length) {
  return iniFileFormat(static_cast<iniFile *>(store), length);
}

static const char *textBytes(void *text) { return static_cast<const char *>(text); }

static void releaseMalloced(void *text) { std::free(text); }

const FormatImpl &inistoreFormat() {
  static const FormatImpl impl{"inistore", loadInistore,    formatInistore,
                               textBytes,  releaseMalloced, closeInistore};
  return impl;
}

// The floor of the formatter: the same texts gathered from the same records
// into a buffer made large enough beforehand, with no check and no allocation.
namespace {
// Owns both members; the buffer is reused by every format run until closeFloor().
struct FloorStore {
  iniFile *ini;
  char *buffer;
};
}  // namespace

static void *loadFloor(const Corpus &corpus) {
  auto *store = new FloorStore{inistoreBuild(corpus),
                               static_cast<char *>(std::malloc(corpus.text.size() + 1))};
  if (store->ini == nullptr || store->buffer == nullptr) {
    iniFileRelease(store->ini);
    std::free(store->buffer);
    delete store;
    return nullptr;
  }
  return store;
}

// Copies without the NUL and returns the position just past the copy, where the next piece goes.
static char *append(char *out, const char *text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

static void *formatFloor(void *store, std::size_t *length) {
  auto *floor = static_cast<FloorStore *>(store);
  char *out = floor->buffer;
  for (const iniSection *section = floor->ini->firstSection; section != nullptr;
       section = section->next) {
    // An empty line goes before each section but the first. Sections s and t holding a=1 and b=2
    // take 4 + 4 + 1 + 4 + 4 = 17 bytes, and the NUL lands at index 17, outside the length.
    if (section != floor->ini->firstSection) {
      *out++ = '\n';
    }
    *out++ = '[';
    out = append(out, section->name);
    *out++ = ']';
    *out++ = '\n';
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      out = append(out, property->name);
      *out++ = '=';
      out = append(out, property->value);
      *out++ = '\n';
    }
  }
  *out = '\0';
  *length = static_cast<std::size_t>(out - floor->buffer);
  return floor->buffer;
}

// The text is the store's own buffer; freeing it after a run would leave the next run writing to
// freed memory.
static void releaseNothing(void *) {}

static void closeFloor(void *store) {
  auto *floor = static_cast<FloorStore *>(store);
  iniFileRelease(floor->ini);
  std::free(floor->buffer);
  delete floor;
}

const FormatImpl &floorFormat() {
  static const FormatImpl impl{"floor",   loadFloor,      formatFloor,
                               textBytes, releaseNothing, closeFloor};
  return impl;
}

// Makes the section current before the clock starts, so the timed step searches properties only.
// The query is the caller's name itself, not a copy, and must outlive its use.
static void *queryInistore(void *store, const char *section, const char *name) {
  auto *ini = static_cast<iniFile *>(store);
  for (iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (std::strcmp(s->name, section) == 0) {
      ini->currentSection = s;
      ini->currentProperty = nullptr;
      return const_cast<char *>(name);
    }
  }
  return nullptr;
}

static std::size_t findInistore(void *store, void *query) {
  auto *ini = static_cast<iniFile *>(store);
  if (iniPropertyFind(ini, static_cast<const char *>(query)) != 1) {
    return 0;
  }
  // The added 1 tells an empty value, which gives 1, from an absent name, which gives 0.
  return 1 + std::strlen(ini->currentProperty->value);
}

const FindImpl &inistoreFind() {
  static const FindImpl impl{"inistore",   loadInistore,     queryInistore,
                             findInistore, unprepareNothing, closeInistore};
  return impl;
}
