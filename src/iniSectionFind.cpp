#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" int iniSectionFind(iniFile *, const char *) { return 0; }
