#include <SimpleIni.h>

#include <cstdlib>

#include "impl.h"

// SetValue() finds the section, looks the key up in it and replaces its value
// when present (multiple keys are off by default), else inserts a copy of both
// texts.
static void *openSimpleIni(const Texts &) {
  auto *ini = new CSimpleIniA();
  ini->SetValue("section", nullptr, nullptr);
  return ini;
}

static void fillSimpleIni(void *store, const Texts &texts) {
  auto *ini = static_cast<CSimpleIniA *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    if (ini->SetValue("section", texts.names[i], texts.values[i]) < 0) {
      std::abort();
    }
  }
}

static std::size_t countSimpleIni(void *store) {
  return static_cast<std::size_t>(static_cast<CSimpleIniA *>(store)->GetSectionSize("section"));
}

static void closeSimpleIni(void *store) { delete static_cast<CSimpleIniA *>(store); }

const Impl &simpleiniImpl() {
  static const Impl impl{"simpleini",    openSimpleIni,  fillSimpleIni,
                         countSimpleIni, closeSimpleIni, acceptsAll};
  return impl;
}
