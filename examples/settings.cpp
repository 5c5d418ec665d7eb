// An application's settings, each with its default: a text, numbers and a
// truth value. twins/settings_inireader.cpp is the same with INIReader.
//
//   inistore_settings [FILE]      (FILE defaults to settings.ini)
#include <iostream>

#include "inistore.hpp"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  const inistore::Read read = inistore::File::read(path);
  if (!read) {
    std::cerr << path << ":" << read.line << ": " << read.reason() << "\n";
    return 1;
  }
  const inistore::File &ini = read.file;
  std::cout << "name: " << ini.get("app", "name", "unnamed") << "\n"
            << "workers: " << ini.get("app", "workers", 4) << "\n"
            << "ratio: " << ini.get("app", "ratio", 0.5) << "\n"
            << "verbose: " << ini.get("app", "verbose", false) << "\n"
            << "port: " << ini.get("server", "port", 80) << "\n"
            << "timeout: " << ini.get("server", "timeout", 30) << "\n";
  return 0;
}
