// examples/edit_server.c in C++: reads an INI file (a missing one starts
// empty), moves [server] port on by one (to 8080 when it has none), prints the
// section and saves the file atomically.
//
//   inistore_edit_example_cxx [FILE]      (FILE defaults to server.ini)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "inistore.hpp"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "server.ini";
  inistore::Read read = inistore::File::read(path, INI_READ_COMMENTS);
  if (!read && read.fault == INI_FAULT_IO && read.error == ENOENT) {
    read.file = inistore::File::create();
  } else if (!read && read.line == 0) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(read.error));
    return 2;
  } else if (!read) {
    std::fprintf(stderr, "%s:%zu: %s\n", path, read.line, read.reason());
    return 2;
  }
  inistore::File &ini = read.file;
  const inistore::Typed<long long> port = ini.get<long long>("server", "port");
  if (!port.absent() && (!port || *port < 0 || *port > 65534)) {
    std::fprintf(stderr, "%s: [server] port '%s' is not a port number\n", path,
                 ini.lookup("server", "port")->value);
    return 2;
  }
  if (!ini.set("server", "port", std::to_string(port ? *port + 1 : 8080))) {
    std::fprintf(stderr, "%s: out of memory\n", path);
    return 2;
  }
  for (const inistore::Property property : inistore::Section(ini.handle()->currentSection)) {
    std::printf("%.*s = %.*s\n", static_cast<int>(property.name().size()), property.name().data(),
                static_cast<int>(property.value().size()), property.value().data());
  }
  if (!ini.save(path)) {  // on failure the old file stays whole
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return 2;
  }
  return 0;
}
