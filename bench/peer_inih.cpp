#include <ini.h>

#include <cstring>

#include "inistore.h"
#include "io_impl.h"

// inih's ini_parse_string() calls the handler once per name=value line with
// the section's name; the handler inserts into an inistore handle, adding a
// section whenever the name changes. Debian builds inih with lines of at most
// 200 bytes (INI_MAX_LINE); a longer line is a parse error.
static int insertProperty(void *user, const char *section, const char *name, const char *value) {
  auto *ini = static_cast<iniFile *>(user);
  if (ini->currentSection == nullptr || std::strcmp(ini->currentSection->name, section) != 0) {
    if (iniSectionInsert(ini, section) != 1) {
      return 0;
    }
  }
  return iniPropertyInsert(ini, name, value);
}

static void *prepareNothing(const Corpus &) { return nullptr; }
static void unprepareNothing(void *) {}

static void *parseInih(void *, const Corpus &corpus) {
  iniFile *ini = iniFileCreate();
  if (ini == nullptr || ini_parse_string(corpus.text.c_str(), insertProperty, ini) != 0) {
    iniFileRelease(ini);
    return nullptr;
  }
  return ini;
}

static bool checkInih(void *store, const Corpus &corpus) {
  return inistoreHolds(static_cast<iniFile *>(store), corpus);
}

static void closeInih(void *store) { iniFileRelease(static_cast<iniFile *>(store)); }

const ParseImpl &inihParse() {
  static const ParseImpl impl{"inih",           prepareNothing, parseInih,
                              unprepareNothing, checkInih,      closeInih};
  return impl;
}
