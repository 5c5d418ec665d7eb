// A C++ user of an installed inistore: the C interface behind a unique_ptr,
// filled from a table and read back.
#include <inistore.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Release {
  void operator()(iniFile *ini) const { iniFileRelease(ini); }
};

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
  return joined == "user=admin;port=5432;port=5433;" ? 0 : 1;
}
