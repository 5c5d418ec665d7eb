#ifndef INISTORE_BENCH_EDIT_BENCH_H
#define INISTORE_BENCH_EDIT_BENCH_H

// iniTextSet and iniTextRemove over the corpus texts: edit/<edit>/<text>, to
// be read beside scan/textscan/<text>, the scan that each edit makes.
void registerEditCases();

#endif
