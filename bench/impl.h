// One implementation under measurement: how to make an empty section, fill it
// with the prepared texts (the only timed step), count what it holds and
// release it. Each fill loop calls its library directly.
#ifndef INISTORE_BENCH_IMPL_H
#define INISTORE_BENCH_IMPL_H

#include <cstddef>

#include "texts.h"

struct Impl {
  const char *name;
  // An empty store holding one section, ready for texts; NULL on failure.
  void *(*open)(const Texts &texts);
  // Inserts every name/value pair of texts into the section, in order.
  void (*fill)(void *store, const Texts &texts);
  // The number of properties the section holds.
  std::size_t (*count)(void *store);
  void (*close)(void *store);
  // Whether this kind of text and size of section is measured: false when the
  // library refuses the texts, or when a fill would take seconds.
  bool (*accepts)(TextKind kind, std::size_t size);
};

bool acceptsAll(TextKind kind, std::size_t size);

const Impl &inistoreImpl();
const Impl &floorImpl();
#ifdef INISTORE_BENCH_GKEYFILE
const Impl &gkeyfileImpl();
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
const Impl &simpleiniImpl();
#endif
#ifdef INISTORE_BENCH_INIPARSER
const Impl &iniparserImpl();
#endif
#ifdef INISTORE_BENCH_PTREE
const Impl &ptreeImpl();
#endif

#endif
