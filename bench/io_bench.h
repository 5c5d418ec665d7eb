#ifndef INISTORE_BENCH_IO_BENCH_H
#define INISTORE_BENCH_IO_BENCH_H

// Registers the reading (parse/), formatting (format/), file writing (write/)
// and look-up (find/) cases with Google Benchmark.
void registerIoCases();

#endif
