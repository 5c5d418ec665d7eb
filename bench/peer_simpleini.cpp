/*
 * Puts CSimpleIniA behind the function tables that the benchmark calls for filling, parsing,
 * formatting and look-up. openSimpleIni() or parseSimpleIni() makes a store on the heap and hands
 * it on as void *; the other functions cast it back, and closeSimpleIni() deletes it in all four
 * tables. A failed load or save gives a null pointer, while a failed insert ends the process.
 */
#include <SimpleIni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "impl.h"
#include "io_impl.h"

// SetValue() finds the section, looks the key up in it and replaces its value
// when present (multiple keys are off by default), else inserts a copy of both
// texts.
static void *openSimpleIni(const Texts &) {
  auto *ini = new CSimpleIniA();
  // A null key and value add the section alone, so that countSimpleIni() gives 0 when no text is
  // inserted. For a section that is not there GetSectionSize() gives -1, which the cast to
  // std::size_t would turn into a huge count.
  ini->SetValue("section", nullptr, nullptr);
  return ini;
}

static void fillSimpleIni(void *store, const Texts &texts) {
  auto *ini = static_cast<CSimpleIniA *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    // Inserting and updating give different positive codes; failures are negative.
    if (ini->SetValue("section", texts.names[i], texts.values[i]) < 0) {
      std::abort();
    }
  }
}

static std::size_t countSimpleIni(void *store) {
  return static_cast<std::size_t>(static_cast<CSimpleIniA *>(store)->GetSectionSize("section"));
}

static void closeSimpleIni(void *store) { delete static_cast<CSimpleIniA *>(store); }

const Impl &simpleiniImpl() {
  static const Impl impl{"simpleini",    openSimpleIni,  fillSimpleIni,
                         countSimpleIni, closeSimpleIni, acceptsAll};
  return impl;
}

// Reading, formatting and look-up: LoadData() from the text in memory,
// Save() appending to a std::string, GetValue(), which gives a pointer into
// the store.
namespace {
struct SimpleIniQuery {
  const char *section;
  const char *key;
};
}  // namespace

// LoadData() reads the corpus text where it lies, so there is no input to make: null is passed on
// and ignored by parseSimpleIni() and unprepareNothing().
static void *prepareNothing(const Corpus &) { return nullptr; }
static void unprepareNothing(void *) {}

static void *parseSimpleIni(void *, const Corpus &corpus) {
  auto *ini = new CSimpleIniA();
  if (ini->LoadData(corpus.text.data(), corpus.text.size()) < 0) {
    delete ini;
    return nullptr;
  }
  return ini;
}

static bool checkSimpleIni(void *store, const Corpus &corpus) {
  auto *ini = static_cast<CSimpleIniA *>(store);
  std::size_t held = 0;
  for (const char *section : corpus.sectionNames) {
    const int size = ini->GetSectionSize(section);
    // An absent section gives -1, which must count as 0 and not be cast.
    held += size > 0 ? static_cast<std::size_t>(size) : 0;
  }
  const char *last = ini->GetValue(corpus.sectionNames.back(), corpus.names.back(), nullptr);
  return held == corpus.properties && last != nullptr &&
         std::strcmp(last, corpus.values.back()) == 0;
}

static void *loadSimpleIni(const Corpus &corpus) { return parseSimpleIni(nullptr, corpus); }

static void *formatSimpleIni(void *store, std::size_t *length) {
  auto *text = new std::string;
  if (static_cast<CSimpleIniA *>(store)->Save(*text) < 0) {
    delete text;
    return nullptr;
  }
  *length = text->size();
  return text;
}

static const char *simpleIniText(void *text) { return static_cast<std::string *>(text)->c_str(); }

static void releaseSimpleIniText(void *text) { delete static_cast<std::string *>(text); }

static void *querySimpleIni(void *, const char *section, const char *key) {
  // The query holds the two pointers and no copies, so the texts must outlive it.
  return new SimpleIniQuery{section, key};
}

static std::size_t findSimpleIni(void *store, void *query) {
  const auto *q = static_cast<SimpleIniQuery *>(query);
  const char *value = static_cast<CSimpleIniA *>(store)->GetValue(q->section, q->key, nullptr);
  // The added 1 tells an empty value (1) from an absent one (0).
  return value == nullptr ? 0 : 1 + std::strlen(value);
}

static void releaseSimpleIniQuery(void *query) { delete static_cast<SimpleIniQuery *>(query); }

const ParseImpl &simpleiniParse() {
  static const ParseImpl impl{"simpleini",      prepareNothing, parseSimpleIni,
                              unprepareNothing, checkSimpleIni, closeSimpleIni};
  return impl;
}

const FormatImpl &simpleiniFormat() {
  static const FormatImpl impl{"simpleini",   loadSimpleIni,        formatSimpleIni,
                               simpleIniText, releaseSimpleIniText, closeSimpleIni};
  return impl;
}

const FindImpl &simpleiniFind() {
  static const FindImpl impl{"simpleini",   loadSimpleIni,         querySimpleIni,
                             findSimpleIni, releaseSimpleIniQuery, closeSimpleIni};
  return impl;
}
