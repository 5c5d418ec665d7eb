/* Inserts name=value pairs into one section and prints it back.
 *
 *   inistore_example [name=value ...]
 *
 * With no arguments a built-in sample is used: padded names, a duplicate and
 * a value longer than INI_TEXT_MAX characters. */
#include <stdio.h>
#include <string.h>

#include "inistore.h"

/* Builds a single section in memory, from the command line's pairs or the built-in sample, then
   walks its property list to print it; no file is read or written. The section must be inserted
   first, since the pairs go in through the handle without naming one. */
static char longValue[INI_TEXT_MAX + 200];

/* Cuts pair in place at its first '=', so it needs writable text: "a=b=c" gives the name "a" and
   the value "b=c". Without an '=' the value is empty. */
static int insertPair(iniFile *ini, char *pair) {
  char *equals = strchr(pair, '=');
  if (equals == NULL) {
    return iniPropertyInsert(ini, pair, "");
  }
  *equals = '\0';
  return iniPropertyInsert(ini, pair, equals + 1);
}

int main(int argc, char **argv) {
  char sample[][32] = {"  host = example.org ", "port=8080", "\tport\t=  8081", "motd="};
  const iniProperty *property;
  iniFile *ini = iniFileCreate();
  int i;

  if (ini == NULL || !iniSectionInsert(ini, " server ")) {
    fprintf(stderr, "out of memory\n");
    iniFileRelease(ini);
    return 1;
  }
  if (argc > 1) {
    for (i = 1; i < argc; ++i) {
      if (!insertPair(ini, argv[i])) {
        fprintf(stderr, "could not insert %s\n", argv[i]);
      }
    }
  } else {
    for (i = 0; i < (int)(sizeof sample / sizeof sample[0]); ++i) {
      insertPair(ini, sample[i]);
    }
    /* The last byte is left out of the fill and stays zero from static storage, which ends the
       string. */
    memset(longValue, 'x', sizeof longValue - 1);
    iniPropertyInsert(ini, "banner", longValue);
  }

  printf("[%s] %d properties\n", ini->currentSection->name,
         (int)ini->currentSection->propertyCount);
  for (property = ini->currentSection->firstProperty; property != NULL; property = property->next) {
    size_t length = strlen(property->value);
    if (length > 40) {
      printf("%s = %.20s... (%u characters)\n", property->name, property->value, (unsigned)length);
    } else {
      printf("%s = %s\n", property->name, property->value);
    }
  }
  iniFileRelease(ini);
  return 0;
}
