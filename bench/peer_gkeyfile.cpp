#include <glib.h>

#include "impl.h"

// g_key_file_set_value() finds the group, looks the key up in it and replaces
// its value when present, else appends the pair.
static void *openKeyFile(const Texts &) {
  GKeyFile *file = g_key_file_new();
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
