#ifndef INISTORE_BENCH_SCAN_BENCH_H
#define INISTORE_BENCH_SCAN_BENCH_H

// iniTextScan over the corpus texts, against a plain memchr() pass for line
// feeds over the same text: scan/textscan/<text> and scan/memchr/<text>.
void registerScanCases();

#endif
