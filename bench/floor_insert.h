// The least an insertion can do with the same record: one malloc(), both
// texts copied plainly (their whole length, clipped to fit the field), and the
// constant-time link at the end of the current section. No test, no bound on
// the read, no trim.
#ifndef INISTORE_BENCH_FLOOR_INSERT_H
#define INISTORE_BENCH_FLOOR_INSERT_H

#include "inistore.h"

extern "C" int benchFloorInsert(iniFile *ini, const char *name, const char *value);

// Inserts nothing and answers 1: the cost of the call alone.
extern "C" int benchNoInsert(iniFile *ini, const char *name, const char *value);

#endif
