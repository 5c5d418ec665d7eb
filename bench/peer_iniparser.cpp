#include <iniparser.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "impl.h"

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
