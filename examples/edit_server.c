/* Reads an INI file (a missing one starts empty), sets [server] port=8081,
 * prints the section and saves the file atomically.
 *
 *   inistore_edit_example [FILE]      (FILE defaults to server.ini) */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "inistore.h"

static const char *reason(int fault) {
  switch (fault) {
    case INI_FAULT_NO_EQUALS:
      return "property line without '='";
    case INI_FAULT_UNCLOSED_SECTION:
      return "section header without ']'";
    case INI_FAULT_TEXT_AFTER_SECTION:
      return "text after the ']' of a section header";
    default:
      return "NUL byte";
  }
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "server.ini";
  const iniProperty *p;
  iniReadReport report;
  iniFile *ini = iniFileRead(path, INI_READ_COMMENTS, &report);

  if (ini == NULL && report.fault == INI_FAULT_IO && errno == ENOENT) {
    ini = iniFileCreate();
  } else if (ini == NULL && report.line == 0) { /* no memory, or the file itself */
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
    return 2;
  } else if (ini == NULL) {
    fprintf(stderr, "%s:%lu: %s\n", path, (unsigned long)report.line, reason(report.fault));
    return 2;
  }
  if (ini == NULL || (!iniSectionFind(ini, "server") && !iniSectionInsert(ini, "server")) ||
      !iniPropertySet(ini, "port", "8081")) {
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
