#ifndef INISTORE_BENCH_DIALECT_BENCH_H
#define INISTORE_BENCH_DIALECT_BENCH_H

// The scan and the look-up of `get` under each profile, on one text that every
// profile reads: dialect/scan/<profile> and dialect/get/<profile>.
void registerDialectCases();

#endif
