/* edit.cpp with GLib's GKeyFile, to set the two side by side. GKeyFile keeps
 * the comments but writes every line anew, and takes no lock. */
#include <glib.h>
#include <stdio.h>

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  GKeyFile *ini = g_key_file_new();
  GError *error = NULL;
  if (!g_key_file_load_from_file(ini, path, G_KEY_FILE_KEEP_COMMENTS, &error)) {
    fprintf(stderr, "%s: %s\n", path, error->message);
    return 1;
  }
  gint port = g_key_file_get_integer(ini, "server", "port", &error) + 1;
  if (error != NULL) {
    port = 8080;
    g_clear_error(&error);
  }
  g_key_file_set_integer(ini, "server", "port", port);
  if (!g_key_file_save_to_file(ini, path, &error)) {
    fprintf(stderr, "%s: %s\n", path, error->message);
    return 1;
  }
  printf("port: %d\n", port);
  g_key_file_free(ini);
  return 0;
}
