#ifndef INISTORE_SRC_INIPROFILE_H
#define INISTORE_SRC_INIPROFILE_H

// The profiles by name and by the files they own: the tables behind
// iniDialectFind(), iniDialectName() and iniDialectGuess(). A profile's row
// of the dialect table is in iniDialect.h (dialectOf(), profileKnown()) and
// its lexer's row in iniLexer.h (withRowOf()); a new profile adds a line to
// each table here too.

#include <cstddef>

#include "inistore.h"

namespace inistore {
namespace detail {

struct ProfileName {
  const char *name;
  int bits;
};

constexpr ProfileName kProfileNames[] = {
    {"plain", INI_DIALECT_PLAIN},     {"git", INI_DIALECT_GIT},
    {"python", INI_DIALECT_PYTHON},   {"systemd", INI_DIALECT_SYSTEMD},
    {"mysql", INI_DIALECT_MYSQL},     {"php", INI_DIALECT_PHP},
    {"samba", INI_DIALECT_SAMBA},     {"openssl", INI_DIALECT_OPENSSL},
    {"desktop", INI_DIALECT_DESKTOP},
};

// How a rule of the guess matches a path: its file name is `pattern`, or ends
// with it (a suffix such as ".service"); and, when `folder` is set, a folder
// of that name stands somewhere above the file (`parent`: right above it).
enum class Match { name, suffix };

struct ProfileFile {
  int bits;
  Match match;
  const char *pattern;
  const char *folder;  // nullptr: any folder
  bool parent;         // the folder must be the file's own folder
};

// The first rule that matches gives the profile; none: plain.
constexpr ProfileFile kProfileFiles[] = {
    {INI_DIALECT_GIT, Match::name, ".gitconfig", nullptr, false},
    {INI_DIALECT_GIT, Match::name, "gitconfig", nullptr, false},
    {INI_DIALECT_GIT, Match::name, ".gitmodules", nullptr, false},
    {INI_DIALECT_GIT, Match::name, "config", ".git", true},
    {INI_DIALECT_GIT, Match::suffix, ".gitconfig", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, "setup.cfg", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, "tox.ini", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, ".flake8", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, ".coveragerc", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, "pytest.ini", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, "mypy.ini", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, "pylintrc", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, ".pylintrc", nullptr, false},
    {INI_DIALECT_PYTHON, Match::name, ".isort.cfg", nullptr, false},
    // A D-Bus service file is a GLib key file, not a unit.
    {INI_DIALECT_DESKTOP, Match::suffix, ".service", "dbus-1", false},
    {INI_DIALECT_DESKTOP, Match::suffix, ".desktop", nullptr, false},
    {INI_DIALECT_DESKTOP, Match::suffix, ".directory", nullptr, false},
    {INI_DIALECT_DESKTOP, Match::name, "index.theme", nullptr, false},
    {INI_DIALECT_MYSQL, Match::name, "my.cnf", nullptr, false},
    {INI_DIALECT_MYSQL, Match::name, ".my.cnf", nullptr, false},
    {INI_DIALECT_MYSQL, Match::suffix, ".cnf", "mysql", false},
    {INI_DIALECT_MYSQL, Match::suffix, ".cnf", "mariadb", false},
    {INI_DIALECT_OPENSSL, Match::name, "openssl.cnf", nullptr, false},
    {INI_DIALECT_OPENSSL, Match::suffix, ".cnf", "ssl", false},
    {INI_DIALECT_PHP, Match::name, "php.ini", nullptr, false},
    {INI_DIALECT_PHP, Match::suffix, ".ini", "php", false},
    {INI_DIALECT_SAMBA, Match::name, "smb.conf", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".service", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".socket", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".timer", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".mount", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".automount", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".swap", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".path", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".target", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".slice", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".scope", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".device", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".network", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".netdev", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".link", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".nspawn", nullptr, false},
    {INI_DIALECT_SYSTEMD, Match::suffix, ".conf", "systemd", false},
};

}  // namespace detail
}  // namespace inistore

#endif
