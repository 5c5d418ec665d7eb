#include "dialect_text.h"

#include "inistore.h"

const DialectProfile kDialectProfiles[8] = {
    {"git", INI_DIALECT_GIT},         {"python", INI_DIALECT_PYTHON},
    {"systemd", INI_DIALECT_SYSTEMD}, {"mysql", INI_DIALECT_MYSQL},
    {"php", INI_DIALECT_PHP},         {"samba", INI_DIALECT_SAMBA},
    {"openssl", INI_DIALECT_OPENSSL}, {"desktop", INI_DIALECT_DESKTOP}};

const int kDialectPlain = INI_DIALECT_PLAIN | INI_READ_CONTINUATIONS | INI_READ_BARE_NAMES;

namespace {

// Whether the profile continues a value on the next line at all: mysql,
// php and desktop do not, and their text has each value on one line.
bool continues(int bits) {
  const int profile = bits & INI_DIALECT_MASK;
  return profile != INI_DIALECT_MYSQL && profile != INI_DIALECT_PHP &&
         profile != INI_DIALECT_DESKTOP;
}

struct Decoded {
  int flags;
  std::size_t bytes;
  char buffer[256];
};

int decodeLine(const iniLine *line, void *context) {
  auto *decoded = static_cast<Decoded *>(context);
  decoded->bytes += iniLineDecode(line, decoded->flags, decoded->buffer, sizeof decoded->buffer);
  return 1;
}

}  // namespace

// Continued lines differ by profile: the same text but for them, so that
// each profile reads the same values.
std::string dialectText(int bits) {
  std::string text;
  text.reserve(4 << 20);
  for (int s = 0; s < 2000; ++s) {
    text += "[Section" + std::to_string(s) + "]\n";
    for (int p = 0; p < 20; ++p) {
      text += "Name" + std::to_string(p) + " = value of property " + std::to_string(p) +
              " in section " + std::to_string(s);
      if (p % 10 == 9) {
        text += !continues(bits)             ? " and more"
                : bits == INI_DIALECT_PYTHON ? "\n    and more"
                                             : " \\\n    and more";
      }
      text += '\n';
    }
    if (s % 4 == 0) {
      text += "# a comment line\n\n";
    }
  }
  return text;
}

std::size_t dialectScan(const std::string &text, int bits) {
  Decoded decoded{bits, 0, {}};
  if (iniTextScan(text.data(), text.size(), bits, decodeLine, &decoded, nullptr) == 0) {
    return 0;
  }
  return decoded.bytes;
}

std::size_t dialectGet(const std::string &text, int bits) {
  Decoded decoded{bits, 0, {}};
  if (iniTextLookup(text.data(), text.size(), bits, "Section1999", "Name19", decodeLine, &decoded,
                    nullptr) == 0) {
    return 0;
  }
  return decoded.bytes;
}
