// Moves [server] port on by one (to 8080 when it has none) and saves the
// file under the lock of the inistore command's edits: every other byte,
// comments and spacing included, stays. twins/edit_gkeyfile.c is the same
// with GLib's GKeyFile.
//
//   inistore_edit [FILE]      (FILE defaults to settings.ini)
#include <iostream>
#include <string>

#include "inistore.hpp"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "settings.ini";
  inistore::DocumentRead read = inistore::Document::edit(path);
  if (!read) {
    std::cerr << path << ":" << read.line << ": " << read.reason() << "\n";
    return 1;
  }
  inistore::Document &ini = read.document;
  const int port = ini.get("server", "port", 8079) + 1;
  if (!ini.set("server", "port", std::to_string(port)) || !ini.save()) {
    std::cerr << path << ": not saved\n";
    return 1;
  }
  std::cout << "port: " << port << "\n";
  return 0;
}
