/*
 * Links a malloc()ed record with clipped copies of both texts at the tail of the current section's
 * doubly linked list, which must exist.
 */
#include "floor_insert.h"

#include <cstdlib>
#include <cstring>

static void copyPlain(char *field, const char *text) {
  std::size_t length = std::strlen(text);
  // The field needs INI_TEXT_MAX + 1 bytes, as a clipped text has its terminator at index
  // INI_TEXT_MAX.
  if (length > INI_TEXT_MAX) {
    length = INI_TEXT_MAX;
  }
  std::memcpy(field, text, length);
  field[length] = '\0';
}

extern "C" int benchFloorInsert(iniFile *ini, const char *name, const char *value) {
  iniSection *section = ini->currentSection;
  auto *property = static_cast<iniProperty *>(std::malloc(sizeof(iniProperty)));
  copyPlain(property->name, name);
  copyPlain(property->value, value);
  property->next = nullptr;
  property->prev = section->lastProperty;
  if (section->lastProperty != nullptr) {
    section->lastProperty->next = property;
  } else {
    // In an empty section the record becomes both first and last.
    section->firstProperty = property;
  }
  section->lastProperty = property;
  ini->currentProperty = property;
  ++section->propertyCount;
  return 1;
}

extern "C" int benchNoInsert(iniFile *, const char *, const char *) { return 1; }
