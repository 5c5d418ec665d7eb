/* A C user of an installed inistore: calls every routine and checks what it
 * stores. Prints one line and exits with 0 when everything matched. */
#include <stdio.h>
#include <string.h>

#include <inistore.h>

static int failures = 0;

/* A mismatch is reported and counted without stopping, so one run shows them all and main turns
   the count into the exit code. */
static void expect(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* Static storage starts zeroed, so the last byte, which the memset below leaves alone, ends a
     string of INI_TEXT_MAX + 9 characters, 9 over the limit. */
  static char longName[INI_TEXT_MAX + 10];
  /* An array, not a pointer to a literal, because iniAllTrim changes the text in place. */
  char text[] = "\t spaced \n";
  iniFile *ini = iniFileCreate();

  if (ini == NULL) {
    fprintf(stderr, "consumer: iniFileCreate gave NULL\n");
    return 1;
  }
  /* Has to run before the first section insert, while there is no current section. */
  expect(iniPropertyInsert(ini, "early", "no section yet") == 0, "insert without a section");
  expect(iniSectionInsert(ini, " server ") == 1, "section insert");
  expect(iniPropertyInsert(ini, "  host ", " example.org ") == 1, "first property");
  memset(longName, 'n', sizeof longName - 1);
  expect(iniPropertyInsert(ini, longName, NULL) == 1, "long property");
  expect(iniPropertyInsert(ini, NULL, "x") == 0, "NULL name refused");

  expect(strcmp(ini->currentSection->name, "server") == 0, "section name trimmed");
  /* Counts host and the long name; the two refused inserts must add nothing. */
  expect(ini->currentSection->propertyCount == 2, "two properties counted");
  expect(strcmp(ini->currentSection->firstProperty->name, "host") == 0, "name trimmed");
  expect(strcmp(ini->currentSection->firstProperty->value, "example.org") == 0, "value trimmed");
  /* The refused NULL name must leave currentProperty on the long property. */
  expect(strlen(ini->currentProperty->name) == INI_TEXT_MAX, "name cut to INI_TEXT_MAX");
  expect(ini->currentProperty->value[0] == '\0', "NULL value stored empty");
  expect(iniAllTrim(text) == 1 && strcmp(text, "spaced") == 0, "iniAllTrim");

  printf("C consumer: [%s] %d properties, %s = %s\n", ini->currentSection->name,
         (int)ini->currentSection->propertyCount, ini->currentSection->firstProperty->name,
         ini->currentSection->firstProperty->value);
  /* Comes after the printf, which still reads strings through the handle. */
  expect(iniFileRelease(ini) == 1, "release");
  expect(iniFileRelease(NULL) == 0, "NULL release refused");
  return failures == 0 ? 0 : 1;
}
