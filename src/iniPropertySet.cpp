#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" int iniPropertySet(iniFile *, const char *, const char *) { return 0; }
