/*
 * Adapts GLib's GKeyFile to the benchmark's function tables, Impl, ParseImpl, FormatImpl and
 * FindImpl. Stores travel as void pointers: an open, parse or load function makes a GKeyFile, the
 * other functions cast it back, and closeKeyFile() frees it, whichever table it came from. The
 * fill cases work on one group named "section", while the rest take their groups and keys from a
 * Corpus.
 */
#include <glib.h>

#include <cstring>

#include "impl.h"
#include "io_impl.h"

// g_key_file_set_value() finds the group, looks the key up in it and replaces
// its value when present, else appends the pair.
static void *openKeyFile(const Texts &) {
  GKeyFile *file = g_key_file_new();
  // Setting a key creates the group, and removing that key leaves the group in place but empty.
  // Filling thus starts with the group present, and a count before it gives 0.
  g_key_file_set_value(file, "section", "x", "");
  g_key_file_remove_key(file, "section", "x", nullptr);
  return file;
}

static void fillKeyFile(void *store, const Texts &texts) {
  auto *file = static_cast<GKeyFile *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    g_key_file_set_value(file, "section", texts.names[i], texts.values[i]);
  }
}

static std::size_t countKeyFile(void *store) {
  gsize length = 0;
  // The array of keys is made only to learn its length; for a missing group it is NULL, which
  // g_strfreev() accepts.
  gchar **keys = g_key_file_get_keys(static_cast<GKeyFile *>(store), "section", &length, nullptr);
  g_strfreev(keys);
  return length;
}

static void closeKeyFile(void *store) { g_key_file_free(static_cast<GKeyFile *>(store)); }

// A key that begins or ends with white space is refused.
static bool acceptsKeyFile(TextKind kind, std::size_t) { return kind != TextKind::Padded; }

const Impl &gkeyfileImpl() {
  static const Impl impl{"gkeyfile",   openKeyFile,  fillKeyFile,
                         countKeyFile, closeKeyFile, acceptsKeyFile};
  return impl;
}

// Reading, formatting and look-up: g_key_file_load_from_data(),
// g_key_file_to_data() and g_key_file_get_value(), which gives a copy of the
// value that the caller frees.
namespace {
struct KeyQuery {
  const char *group;
  const char *key;
};
}  // namespace

static void *prepareNothing(const Corpus &) { return nullptr; }
static void unprepareNothing(void *) {}

static void *parseKeyFile(void *, const Corpus &corpus) {
  GKeyFile *file = g_key_file_new();
  GError *error = nullptr;
  if (!g_key_file_load_from_data(file, corpus.text.data(), corpus.text.size(), G_KEY_FILE_NONE,
                                 &error)) {
    // A failed load leaves both an error and a GKeyFile to free, so the caller gets nullptr and
    // owns nothing.
    g_clear_error(&error);
    g_key_file_free(file);
    return nullptr;
  }
  return file;
}

// Adds up the keys of every group but compares just the last value of the last group. The corpus
// must have a section and a property, since back() needs a non-empty list.
static bool checkKeyFile(void *store, const Corpus &corpus) {
  auto *file = static_cast<GKeyFile *>(store);
  std::size_t held = 0;
  for (const char *group : corpus.sectionNames) {
    gsize length = 0;
    gchar **keys = g_key_file_get_keys(file, group, &length, nullptr);
    g_strfreev(keys);
    held += length;
  }
  gchar *last =
      g_key_file_get_value(file, corpus.sectionNames.back(), corpus.names.back(), nullptr);
  const bool whole = last != nullptr && std::strcmp(last, corpus.values.back()) == 0;
  g_free(last);
  return whole && held == corpus.properties;
}

static void *loadKeyFile(const Corpus &corpus) { return parseKeyFile(nullptr, corpus); }

static void *formatKeyFile(void *store, std::size_t *length) {
  gsize size = 0;
  gchar *text = g_key_file_to_data(static_cast<GKeyFile *>(store), &size, nullptr);
  *length = size;
  // The text comes from GLib's allocator, hence g_free in the FormatImpl table.
  return text;
}

static const char *keyFileText(void *text) { return static_cast<const char *>(text); }

static void *queryKeyFile(void *, const char *group, const char *key) {
  // Keeps the two pointers without copying, so the strings must outlive the query.
  return new KeyQuery{group, key};
}

static std::size_t findKeyFile(void *store, void *query) {
  const auto *q = static_cast<KeyQuery *>(query);
  gchar *value = g_key_file_get_value(static_cast<GKeyFile *>(store), q->group, q->key, nullptr);
  if (value == nullptr) {
    return 0;
  }
  const std::size_t length = std::strlen(value);
  g_free(value);
  // The added 1 tells an empty value from a missing key: "abc" gives 4, "" gives 1, and no key
  // gives 0.
  return 1 + length;
}

static void releaseKeyQuery(void *query) { delete static_cast<KeyQuery *>(query); }

const ParseImpl &gkeyfileParse() {
  static const ParseImpl impl{"gkeyfile",       prepareNothing, parseKeyFile,
                              unprepareNothing, checkKeyFile,   closeKeyFile};
  return impl;
}

const FormatImpl &gkeyfileFormat() {
  static const FormatImpl impl{"gkeyfile",  loadKeyFile, formatKeyFile,
                               keyFileText, g_free,      closeKeyFile};
  return impl;
}

const FindImpl &gkeyfileFind() {
  static const FindImpl impl{"gkeyfile",  loadKeyFile,     queryKeyFile,
                             findKeyFile, releaseKeyQuery, closeKeyFile};
  return impl;
}
