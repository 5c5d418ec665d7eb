#ifndef INISTORE_BENCH_MERGE_BENCH_H
#define INISTORE_BENCH_MERGE_BENCH_H

// iniTextMerge over three generated texts of 11,000, 110,000 and 1,100,000
// lines: merge/textmerge/<lines>, with the time per line of the three texts.
void registerMergeCases();

#endif
