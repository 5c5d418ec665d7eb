/* dump.cpp with GLib's GKeyFile, to set the two side by side. */
#include <glib.h>
#include <stdio.h>

/* Loads the whole file, then prints each group with its keys and their values. The arrays end in
   NULL, which stops both loops, and are freed through the pointers kept to their starts. */
int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  GKeyFile *ini = g_key_file_new();
  GError *error = NULL;
  if (!g_key_file_load_from_file(ini, path, G_KEY_FILE_NONE, &error)) {
    fprintf(stderr, "%s: %s\n", path, error->message);
    return 1;
  }
  gchar **groups = g_key_file_get_groups(ini, NULL);
  for (gchar **group = groups; *group != NULL; ++group) {
    printf("[%s]\n", *group);
    gchar **keys = g_key_file_get_keys(ini, *group, NULL, NULL);
    for (gchar **key = keys; *key != NULL; ++key) {
      /* The value as it stands in the file, escapes not decoded, in a new string that the caller
         frees. */
      gchar *value = g_key_file_get_value(ini, *group, *key, NULL);
      printf("%s = %s\n", *key, value);
      g_free(value);
    }
    g_strfreev(keys);
  }
  g_strfreev(groups);
  g_key_file_free(ini);
  return 0;
}
