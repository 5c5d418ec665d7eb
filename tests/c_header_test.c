/* Compiled as C99: the public header must be valid C, and every routine
 * callable from C. */
#include <stdio.h>
#include <string.h>

#include "inistore.h"

#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      return 1;                                                       \
    }                                                                 \
  } while (0)

int main(void) {
  char text[] = "  trimmed  ";
  iniFile *ini = iniFileCreate();
  const iniProperty *property;

  CHECK(ini != NULL);
  CHECK(iniAllTrim(text) == 1 && strcmp(text, "trimmed") == 0);
  CHECK(iniSectionInsert(ini, "section") == 1);
  CHECK(iniPropertyInsert(ini, " key ", " value ") == 1);
  CHECK(iniPropertyInsert(ini, NULL, "value") == 0);

  property = ini->currentProperty;
  CHECK(property == ini->currentSection->firstProperty);
  CHECK(strcmp(property->name, "key") == 0 && strcmp(property->value, "value") == 0);
  CHECK(ini->currentSection->propertyCount == 1);
  CHECK(sizeof property->name == INI_TEXT_MAX + 1);

  CHECK(iniFileRelease(ini) == 1);
  CHECK(iniFileRelease(NULL) == 0);
  return 0;
}
