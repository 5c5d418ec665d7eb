/* GLib's own reader of a key file, asked as tests/oracles/owner.py asks the
 * other owners:
 *
 *     glib_oracle FILE [GROUP KEY]...
 *
 * loads FILE with g_key_file_load_from_file() and prints, for each GROUP KEY
 * pair, the value g_key_file_get_string() gives (escapes resolved; a key
 * with a locale, `Name[de]`, is asked by that whole name: the file is loaded
 * keeping every translation), as one record
 * GROUP NUL KEY NUL VALUE NUL; a key GLib does not have prints nothing, and a
 * value whose escapes GLib refuses prints its raw text behind the byte 0x01.
 * With no pair, prints every key of every group. Exits 2 when the file does
 * not load, with GLib's message on standard error. */
#include <glib.h>
#include <stdio.h>
#include <string.h>

static void field(const char *text) { fwrite(text, 1, strlen(text) + 1, stdout); }

static void ask(GKeyFile *file, const char *group, const char *key) {
  GError *error = NULL;
  gchar *value = g_key_file_get_string(file, group, key, &error);
  if (value != NULL) {
    field(group);
    field(key);
    field(value);
    g_free(value);
    return;
  }
  if (g_error_matches(error, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_INVALID_VALUE)) {
    gchar *raw = g_key_file_get_value(file, group, key, NULL);
    field(group);
    field(key);
    fputc(1, stdout);
    field(raw != NULL ? raw : "");
    g_free(raw);
  }
  g_clear_error(&error);
}

int main(int argc, char **argv) {
  if (argc < 2 || argc % 2 != 0) {
    fprintf(stderr, "usage: %s FILE [GROUP KEY]...\n", argv[0]);
    return 2;
  }
  GKeyFile *file = g_key_file_new();
  GError *error = NULL;
  if (!g_key_file_load_from_file(file, argv[1], G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
    fprintf(stderr, "glib: %s does not load: %s\n", argv[1], error->message);
    g_error_free(error);
    g_key_file_free(file);
    return 2;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    ask(file, argv[i], argv[i + 1]);
  }
  if (argc == 2) {
    gchar **groups = g_key_file_get_groups(file, NULL);
    for (gsize i = 0; groups[i] != NULL; ++i) {
      gchar **keys = g_key_file_get_keys(file, groups[i], NULL, NULL);
      for (gsize j = 0; keys != NULL && keys[j] != NULL; ++j) {
        ask(file, groups[i], keys[j]);
      }
      g_strfreev(keys);
    }
    g_strfreev(groups);
  }
  g_key_file_free(file);
  return 0;
}
