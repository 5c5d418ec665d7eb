/*
 * Guards decodeLine() for C callers and picks its row by flags.
 */
#include "iniLineDecode.h"

#include "iniDialect.h"
#include "inistore.h"

extern "C" size_t iniLineDecode(const iniLine *line, int flags, char *buffer, size_t size) {
  using namespace inistore::detail;
  // A null buffer with size 0 just measures the length.
  if (line == nullptr || (buffer == nullptr && size > 0)) {
    return 0;
  }
  return decodeLine(dialectOf(flags), *line, buffer, size);
}
