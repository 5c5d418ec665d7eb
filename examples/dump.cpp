// Prints every section once, with the value readers take of each of its
// names, however often the file repeats them. twins/dump_gkeyfile.c is the
// same with GLib's GKeyFile.
//
//   inistore_dump [FILE]      (FILE defaults to settings.ini)
#include <iostream>

#include "inistore.hpp"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  const inistore::Read read = inistore::File::read(path);
  if (!read) {
    std::cerr << path << ":" << read.line << ": " << read.reason() << "\n";
    return 1;
  }
  for (const std::string_view section : read.file.sections()) {
    std::cout << "[" << section << "]\n";
    for (const std::string_view name : read.file.names(section)) {
      std::cout << name << " = " << *read.file.get(section, name) << "\n";
    }
  }
  return 0;
}
