#ifndef INISTORE_BENCH_DOCUMENT_BENCH_H
#define INISTORE_BENCH_DOCUMENT_BENCH_H

// inistore::Document's get and set against the text layer's routines they
// stand on, on the same texts.
void registerDocumentCases();

#endif
