#ifndef INISTORE_TESTS_ORACLES_OWNER_READER_H
#define INISTORE_TESTS_ORACLES_OWNER_READER_H

// Asks the owner of a profile what it reads of a file: runs the profile's
// adapter (owner.py, openssl_oracle, glib_oracle, which CMake names by the
// INISTORE_ORACLE_* definitions) and collects its records.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace owner_cases {

using Query = std::pair<std::string, std::string>;  // section, name

// What one run of an adapter gave.
struct Reading {
  enum Outcome { read, refused, missing } outcome;
  std::map<Query, std::string> values;
  std::vector<std::pair<Query, std::string>> records;  // the same, in the owner's order
  std::string message;  // the owner's message, when it refused the file
};

// The adapter's command line for a profile, empty when the profile's owner
// is not known to this build; `missing` names what is not installed.
inline std::vector<std::string> ownerCommand(const std::string &profile, std::string *missing) {
  const auto installed = [](const char *program) { return access(program, X_OK) == 0; };
  if (profile == "openssl") {
    const char *program = INISTORE_ORACLE_OPENSSL;
    if (program[0] == '\0' || !installed(program)) {
      *missing = "openssl_oracle (libssl-dev was not found when this was built)";
      return {};
    }
    return {program};
  }
  if (profile == "desktop") {
    const char *program = INISTORE_ORACLE_GLIB;
    if (program[0] == '\0' || !installed(program)) {
      *missing = "glib_oracle (libglib2.0-dev was not found when this was built)";
      return {};
    }
    return {program};
  }
  const char *tool = profile == "mysql"     ? "/usr/bin/my_print_defaults"
                     : profile == "php"     ? "/usr/bin/php"
                     : profile == "systemd" ? "/lib/systemd/systemd"
                     : profile == "python"  ? "/usr/bin/python3"
                                            : "/usr/bin/testparm";
  if (access(tool, X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) {
    *missing = std::string(tool) + " or /usr/bin/python3";
    return {};
  }
  return {"/usr/bin/python3", INISTORE_ORACLE_OWNER_PY, profile};
}

// Runs `command FILE SECTION NAME...` and reads its records.
inline Reading ownerRead(const std::vector<std::string> &command, const std::string &path,
                         const std::vector<Query> &queries) {
  std::vector<std::string> arguments = command;
  arguments.push_back(path);
  for (const Query &query : queries) {
    arguments.push_back(query.first);
    arguments.push_back(query.second);
  }
  std::vector<char *> argv;
  for (std::string &argument : arguments) {
    argv.push_back(&argument[0]);
  }
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  Reading reading{Reading::missing, {}, {}, {}};
  if (pipe(out) != 0 || pipe(err) != 0) {
    return reading;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  std::string bytes;
  char block[4096];
  for (ssize_t got; (got = read(out[0], block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  for (ssize_t got; (got = read(err[0], block, sizeof block)) > 0;) {
    reading.message.append(block, static_cast<std::size_t>(got));
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 127;
  if (code != 0) {
    reading.outcome = code == 2 ? Reading::refused : Reading::missing;
    return reading;
  }
  reading.outcome = Reading::read;
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (std::size_t end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) {
    fields.push_back(bytes.substr(at, end - at));
  }
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    reading.values[{fields[i], fields[i + 1]}] = fields[i + 2];
    reading.records.push_back({{fields[i], fields[i + 1]}, fields[i + 2]});
  }
  return reading;
}

// A file name under which the owner takes the text (GLib and the others read
// any name; this one is what `auto` picks the profile by).
inline std::string ownerFileName(const std::string &profile) {
  return profile == "mysql"     ? "my.cnf"
         : profile == "python"  ? "setup.cfg"
         : profile == "php"     ? "php.ini"
         : profile == "samba"   ? "smb.conf"
         : profile == "openssl" ? "openssl.cnf"
         : profile == "systemd" ? "inistore.service"
                                : "inistore.desktop";
}

}  // namespace owner_cases

#endif
