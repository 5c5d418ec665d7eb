/* Reads an INI file (a missing one starts empty), moves [server] port on by
 * one (to 8080 when it has none), prints the section and saves the file
 * atomically.
 *
 *   inistore_edit_example [FILE]      (FILE defaults to server.ini) */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "inistore.h"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "server.ini";
  const iniProperty *p;
  long long port = 8079;
  char text[24];
  iniReadReport report;
  iniFile *ini = iniFileRead(path, INI_READ_COMMENTS, &report);

  if (ini == NULL && report.fault == INI_FAULT_IO && errno == ENOENT) {
    ini = iniFileCreate();
  } else if (ini == NULL && report.line == 0) { /* no memory, or the file itself */
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
    return 2;
  } else if (ini == NULL) {
    fprintf(stderr, "%s:%lu: %s\n", path, (unsigned long)report.line, iniFaultText(report.fault));
    return 2;
  }
  p = iniFileLookup(ini, "server", "port"); /* the last port of any [server] */
  if (p != NULL && (!iniValueLong(p->value, &port) || port < 0 || port > 65534)) {
    fprintf(stderr, "%s: [server] port '%s' is not a port number\n", path, p->value);
    iniFileRelease(ini);
    return 2;
  }
  snprintf(text, sizeof text, "%lld", port + 1);
  /* sets the port just read, or adds one to the last [server], or a [server] */
  if (ini == NULL || !iniPropertyUpdate(ini, "server", "port", text)) {
    fprintf(stderr, "%s: out of memory\n", path);
    iniFileRelease(ini);
    return 2;
  }
  for (p = ini->currentSection->firstProperty; p != NULL; p = p->next) {
    printf("%s = %s\n", p->name, p->value);
  }
  if (!iniFileWrite(ini, path)) { /* on failure the old file stays whole */
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
    iniFileRelease(ini);
    return 2;
  }
  iniFileRelease(ini);
  return 0;
}
