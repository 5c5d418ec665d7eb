// settings.cpp with inih's INIReader, to set the two side by side.
#include <INIReader.h>

#include <iostream>

// Parses the file in the constructor, then prints six settings, each looked up with its own
// default.
int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  const INIReader ini(path);
  // Zero means success; otherwise this is the first bad line's number, or -1 when the file cannot
  // be opened.
  if (ini.ParseError() != 0) {
    std::cerr << path << ":" << ini.ParseError() << ": cannot be read\n";
    return 1;
  }
  // The numeric getters also return the default when the text is not a number.
  std::cout << "name: " << ini.Get("app", "name", "unnamed") << "\n"
            << "workers: " << ini.GetInteger("app", "workers", 4) << "\n"
            << "ratio: " << ini.GetReal("app", "ratio", 0.5) << "\n"
            << "verbose: " << ini.GetBoolean("app", "verbose", false) << "\n"
            << "port: " << ini.GetInteger("server", "port", 80) << "\n"
            << "timeout: " << ini.GetInteger("server", "timeout", 30) << "\n";
  return 0;
}
