#include <iniparser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "impl.h"
#include "io_impl.h"

// iniparser_set() takes "section:key", lowers its case into a bounded buffer,
// hashes it, compares the hash with every entry of the dictionary and
// replaces the value on a match, else appends copies of both texts.
namespace {
struct Store {
  dictionary *dict;
  std::vector<char> storage;
  std::vector<const char *> keys;
};
}  // namespace

static void *openIniparser(const Texts &texts) {
  auto *store = new Store{dictionary_new(0), {}, {}};
  iniparser_set(store->dict, "section", nullptr);
  std::size_t total = 0;
  for (std::size_t i = 0; i < texts.count; ++i) {
    total += std::strlen("section:") + std::strlen(texts.names[i]) + 1;
  }
  store->storage.resize(total);
  char *next = store->storage.data();
  for (std::size_t i = 0; i < texts.count; ++i) {
    store->keys.push_back(next);
    std::memcpy(next, "section:", 8);
    std::strcpy(next + 8, texts.names[i]);
    next += std::strlen(next) + 1;
  }
  return store;
}

static void fillIniparser(void *store, const Texts &texts) {
  auto *state = static_cast<Store *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    if (iniparser_set(state->dict, state->keys[i], texts.values[i]) != 0) {
      std::abort();
    }
  }
}

static std::size_t countIniparser(void *store) {
  return static_cast<std::size_t>(
      iniparser_getsecnkeys(static_cast<Store *>(store)->dict, "section"));
}

static void closeIniparser(void *store) {
  auto *state = static_cast<Store *>(store);
  iniparser_freedict(state->dict);
  delete state;
}

// A fill of n properties compares n * n / 2 hashes: at 100,000 it takes some
// seconds, so that size is measured for short texts only.
static bool acceptsIniparser(TextKind kind, std::size_t size) {
  return size < 100000 || kind == TextKind::Short;
}

const Impl &iniparserImpl() {
  static const Impl impl{"iniparser",    openIniparser,  fillIniparser,
                         countIniparser, closeIniparser, acceptsIniparser};
  return impl;
}

// Reading, formatting and look-up: iniparser_load() from a file in /dev/shm
// (it reads only files), iniparser_dump_ini() to an open_memstream() FILE,
// iniparser_getstring() with "section:key", which gives a pointer into the
// dictionary. Loading sets each key as iniparser_set() does, so a load of n
// keys compares n * n / 2 hashes too.
namespace {
struct MemText {
  char *bytes;
  std::size_t size;
};
}  // namespace

static void *prepareIniparserFile(const Corpus &corpus) { return writeShmFile(corpus); }

static void *parseIniparserFile(void *path, const Corpus &) {
  return iniparser_load(static_cast<const char *>(path));
}

static std::string joinedKey(const char *section, const char *key) {
  return std::string(section) + ":" + key;
}

static bool checkIniparserLoad(void *store, const Corpus &corpus) {
  auto *dict = static_cast<dictionary *>(store);
  std::size_t held = 0;
  for (const char *section : corpus.sectionNames) {
    const int size = iniparser_getsecnkeys(dict, section);
    held += size > 0 ? static_cast<std::size_t>(size) : 0;
  }
  const char *last = iniparser_getstring(
      dict, joinedKey(corpus.sectionNames.back(), corpus.names.back()).c_str(), nullptr);
  return held == corpus.properties && last != nullptr &&
         std::strcmp(last, corpus.values.back()) == 0;
}

static void closeDictionary(void *store) { iniparser_freedict(static_cast<dictionary *>(store)); }

static void *loadIniparserFile(const Corpus &corpus) {
  char *path = writeShmFile(corpus);
  void *dict = path != nullptr ? iniparser_load(path) : nullptr;
  removeShmFile(path);
  return dict;
}

static void *formatIniparser(void *store, std::size_t *length) {
  auto *text = new MemText{nullptr, 0};
  std::FILE *out = open_memstream(&text->bytes, &text->size);
  if (out == nullptr) {
    delete text;
    return nullptr;
  }
  iniparser_dump_ini(static_cast<dictionary *>(store), out);
  if (std::fclose(out) != 0) {
    std::free(text->bytes);
    delete text;
    return nullptr;
  }
  *length = text->size;
  return text;
}

static const char *memTextBytes(void *text) { return static_cast<MemText *>(text)->bytes; }

static void releaseMemText(void *text) {
  std::free(static_cast<MemText *>(text)->bytes);
  delete static_cast<MemText *>(text);
}

static void *queryIniparser(void *, const char *section, const char *key) {
  return new std::string(joinedKey(section, key));
}

static std::size_t findIniparser(void *store, void *query) {
  const char *value = iniparser_getstring(static_cast<dictionary *>(store),
                                          static_cast<std::string *>(query)->c_str(), nullptr);
  return value == nullptr ? 0 : 1 + std::strlen(value);
}

static void releaseIniparserQuery(void *query) { delete static_cast<std::string *>(query); }

const ParseImpl &iniparserParse() {
  static const ParseImpl impl{"iniparser",   prepareIniparserFile, parseIniparserFile,
                              removeShmFile, checkIniparserLoad,   closeDictionary};
  return impl;
}

const FormatImpl &iniparserFormat() {
  static const FormatImpl impl{"iniparser",  loadIniparserFile, formatIniparser,
                               memTextBytes, releaseMemText,    closeDictionary};
  return impl;
}

const FindImpl &iniparserFind() {
  static const FindImpl impl{"iniparser",   loadIniparserFile,     queryIniparser,
                             findIniparser, releaseIniparserQuery, closeDictionary};
  return impl;
}
