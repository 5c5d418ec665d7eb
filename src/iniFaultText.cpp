/*
 * Maps a fault code to a short English phrase. The results are string literals: they stay valid
 * for the whole run, and callers must neither free nor change them. NULL is not among the results,
 * even for a code without a case.
 */
#include "inistore.h"

extern "C" const char *iniFaultText(int fault) {
  switch (fault) {
    case INI_FAULT_NONE:
      return "no fault";
    case INI_FAULT_NO_EQUALS:
      return "property line without '='";
    case INI_FAULT_UNCLOSED_SECTION:
      return "section header without ']'";
    case INI_FAULT_TEXT_AFTER_SECTION:
      return "text after the ']' of a section header";
    case INI_FAULT_NUL:
      return "NUL byte";
    case INI_FAULT_NO_MEMORY:
      return "out of memory";
    case INI_FAULT_IO:
      return "cannot be opened or read";
    case INI_FAULT_INVALID:
      return "invalid argument";
    case INI_FAULT_BAD_ESCAPE:
      return "escape the dialect does not know";
    case INI_FAULT_OPEN_QUOTE:
      return "quote not closed";
    case INI_FAULT_BYTE_ORDER_MARK:
      return "byte order mark the dialect refuses";
    case INI_FAULT_BAD_SECTION:
      return "section header the dialect refuses";
    case INI_FAULT_RESERVED_NAME:
      return "name the dialect's readers refuse";
    case INI_FAULT_NO_VARIABLE:
      return "variable that has no value";
    case INI_FAULT_OPEN_VARIABLE:
      return "variable not closed on its line";
    case INI_FAULT_LONG_VARIABLE:
      return "value too long once its variables are expanded";
    case INI_FAULT_HEADER_CONTINUES:
      return "indented header would read as part of the value above";
    // A new fault code ends up here until it has a case above.
    default:
      return "unknown fault";
  }
}
