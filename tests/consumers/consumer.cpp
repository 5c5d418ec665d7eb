// A C++ user of an installed inistore: the C interface behind a unique_ptr,
// filled from a table and read back, then the same through inistore.hpp.
#include <inistore.h>

#include <cstdio>
#include <inistore.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Release {
  void operator()(iniFile *ini) const { iniFileRelease(ini); }
};

// inistore.hpp: a parsed text, a typed value, the last of a repeated name and
// the sections by range-for.
bool throughHeader() {
  inistore::Read read = inistore::File::parse("[database]\nport = 5432\nport = 5433\n[x]\n");
  if (!read) {
    std::fprintf(stderr, "C++ consumer: %s\n", read.reason());
    return false;
  }
  const inistore::Typed<int> port = read.file.get<int>(" DATABASE ", "port");
  std::size_t sections = 0;
  for (const inistore::Section section : read.file) {
    sections += section.name().empty() ? 0 : 1;
  }
  std::printf("C++ consumer: inistore.hpp gives port %d in %zu sections\n", *port, sections);
  return port && *port == 5433 && sections == 2 && read.file.get<int>("database", "user").absent();
}

}  // namespace

int main() {
  const std::unique_ptr<iniFile, Release> ini(iniFileCreate());
  if (!ini || iniSectionInsert(ini.get(), "[ database ]") != 1) {
    std::fputs("C++ consumer: no handle or section\n", stderr);
    return 1;
  }
  const std::vector<std::pair<std::string, std::string>> input = {
      {" user", "admin "}, {"port", "5432"}, {"port", " 5433"}};
  for (const auto &[name, value] : input) {
    if (iniPropertyInsert(ini.get(), name.c_str(), value.c_str()) != 1) {
      std::fputs("C++ consumer: insert refused\n", stderr);
      return 1;
    }
  }
  std::string joined;
  for (const iniProperty *p = ini->currentSection->firstProperty; p != nullptr; p = p->next) {
    joined += std::string(p->name) + "=" + p->value + ";";
  }
  std::printf("C++ consumer: %d properties: %s\n",
              static_cast<int>(ini->currentSection->propertyCount), joined.c_str());
  return joined == "user=admin;port=5432;port=5433;" && throughHeader() ? 0 : 1;
}
