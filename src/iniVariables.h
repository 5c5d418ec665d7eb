#ifndef INISTORE_SRC_INIVARIABLES_H
#define INISTORE_SRC_INIVARIABLES_H

// The variables of a row that has them (openssl): `$name`, `${name}`,
// `$(name)`, and each with `section::` before the name, outside quotes and
// not escaped, read as the value that name was given on a line above, in
// the line's own section (`default` before the first header), else, for the
// section `ENV`, in the process's environment, else in the section
// `default`. A name is letters, digits and `_`. OpenSSL refuses the whole
// file for a variable with no value, a brace not closed and a value longer
// than 65535 bytes once expanded; so does the scan, with that line's fault.
//
// The scan keeps the values: nothing while no line holds a variable, and
// when one does, the values of the lines above it, read again from the
// text's start (or, for a stream, whose lines above are gone, every value
// from the first line on). Each line that holds a variable gets its part
// expanded in iniLine.expanded, which iniLineDecode() gives; the scan keeps
// those parts too, so that a later scan of some of the lines (the hand-over
// of iniTextLookup()) gives them the same expansion.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniLexer.h"
#include "iniLineDecode.h"
#include "iniSip.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// OpenSSL's longest value once its variables are expanded.
constexpr std::size_t kExpandedMax = 65535;

constexpr bool isVariableByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class Variables {
 public:
  // `text`: the whole text, in memory while the scan lasts, which the scan
  // reads again from there when the first variable comes; nullptr for a
  // stream, whose values are then kept from the first line on.
  explicit Variables(const char *text) : text_(text), recording_(text == nullptr) {}

  // The text's first line, after its byte order mark.
  void from(const char *text) {
    text_ = text;
    recording_ = text == nullptr;
  }

  // A scan of lines of a text that `recorded` has scanned whole: each line
  // that holds a variable takes the part recorded for it.
  void replay(const Variables *recorded) { replay_ = recorded; }

  void release() {
    std::free(bytes_);
    std::free(defs_);
    std::free(slots_);
    std::free(parts_);
    std::free(section_);
    bytes_ = nullptr;
    defs_ = nullptr;
    slots_ = nullptr;
    parts_ = nullptr;
    section_ = nullptr;
  }

  const char *text() const { return text_; }
  bool recording() const { return recording_; }
  bool replaying() const { return replay_ != nullptr; }
  void startRecording() { recording_ = true; }

  // Notes a line the scan lexed, and expands its part when it holds a
  // variable. Result: INI_FAULT_NONE, or the line's fault.
  template <const Dialect &dialect>
  int note(const Lexer &lexer, iniLine *line) {
    if (replay_ != nullptr) {
      if (lexer.variable) {
        replay_->take(line);
      }
      return INI_FAULT_NONE;
    }
    if (!recording_) {
      return INI_FAULT_NONE;
    }
    if (line->kind != INI_LINE_CONTINUATION) {
      if (!close()) {
        return INI_FAULT_NO_MEMORY;
      }
      pendingName_ = false;
    }
    switch (line->kind) {
      case INI_LINE_SECTION:
        return setSection(line->name, line->nameLength) ? INI_FAULT_NONE : INI_FAULT_NO_MEMORY;
      case INI_LINE_PROPERTY:
        if (!begin(line)) {
          return INI_FAULT_NO_MEMORY;
        }
        return part<dialect>(lexer, line);
      case INI_LINE_CONTINUATION:
        return open_ ? part<dialect>(lexer, line) : INI_FAULT_NONE;
      default:
        return INI_FAULT_NONE;
    }
  }

 private:
  struct Def {
    std::size_t key;  // the section's bytes, then the name's
    std::size_t sectionLength;
    std::size_t nameLength;
    std::size_t value;
    std::size_t valueLength;
    std::uint64_t hash;
  };

  struct Part {
    const char *start;  // the line's
    std::size_t value;
    std::size_t length;
  };

  // Reads a variable after its `$`, for decodePart().
  struct Resolver {
    static constexpr bool active = true;
    Variables *variables;
    std::size_t before;  // bytes of the value in the parts above
    bool continued;      // a `\\` continues the part on the next line
    int fault;

    const char *operator()(const char *from, const char *end, std::size_t written,
                           const char **value, std::size_t *valueLength) {
      return variables->resolve(this, from, end, written, value, valueLength);
    }
  };

  const char *resolve(Resolver *resolver, const char *from, const char *end, std::size_t written,
                      const char **value, std::size_t *valueLength) {
    const char *at = from;
    char closing = '\0';
    if (at < end && (*at == '{' || *at == '(')) {
      closing = *at == '{' ? '}' : ')';
      ++at;
    }
    const char *section = section_;
    std::size_t sectionLength = sectionLength_;
    const char *name = at;
    while (at < end && isVariableByte(*at)) {
      ++at;
    }
    const char *nameEnd = at;
    if (end - at >= 2 && at[0] == ':' && at[1] == ':') {
      section = name;
      sectionLength = static_cast<std::size_t>(nameEnd - name);
      at += 2;
      name = at;
      while (at < end && isVariableByte(*at)) {
        ++at;
      }
      nameEnd = at;
    }
    if (closing != '\0') {
      if (at == end || *at != closing) {
        resolver->fault = INI_FAULT_OPEN_VARIABLE;
        return nullptr;
      }
      ++at;
    } else if (at == end && resolver->continued) {
      // OpenSSL reads the variable on into the next line, which this scan
      // has not read: a name that goes on there is refused then.
      if (nameEnd == name) {
        resolver->fault = INI_FAULT_OPEN_VARIABLE;
        return nullptr;
      }
      pendingName_ = true;
    }
    if (nameEnd == name || !find(section, sectionLength, name,
                                 static_cast<std::size_t>(nameEnd - name), value, valueLength)) {
      resolver->fault = INI_FAULT_NO_VARIABLE;
      return nullptr;
    }
    // As OpenSSL counts: what the value has so far, the variable's value and
    // the rest of the part as written.
    if (resolver->before + written + *valueLength + static_cast<std::size_t>(end - at) >
        kExpandedMax) {
      resolver->fault = INI_FAULT_LONG_VARIABLE;
      return nullptr;
    }
    return at;
  }

  // The value of section::name: of that section, else of the environment for
  // ENV, else of `default`.
  bool find(const char *section, std::size_t sectionLength, const char *name,
            std::size_t nameLength, const char **value, std::size_t *valueLength) const {
    const Def *def = lookUp(section, sectionLength, name, nameLength);
    if (def == nullptr && sectionLength == 3 && std::memcmp(section, "ENV", 3) == 0) {
      char key[256];
      if (nameLength < sizeof key) {
        std::memcpy(key, name, nameLength);
        key[nameLength] = '\0';
        const char *environment = std::getenv(key);
        if (environment != nullptr) {
          *value = environment;
          *valueLength = std::strlen(environment);
          return true;
        }
      }
    }
    if (def == nullptr) {
      def = lookUp("default", 7, name, nameLength);
    }
    if (def == nullptr) {
      return false;
    }
    *value = bytes_ + def->value;
    *valueLength = def->valueLength;
    return true;
  }

  std::uint64_t hashOf(const char *section, std::size_t sectionLength, const char *name,
                       std::size_t nameLength) const {
    return sipNameHash(key_, NameCase::sensitive, section, sectionLength) * 0x9E3779B97F4A7C15u ^
           sipNameHash(key_, NameCase::sensitive, name, nameLength);
  }

  const Def *lookUp(const char *section, std::size_t sectionLength, const char *name,
                    std::size_t nameLength) const {
    if (slotCount_ == 0) {
      return nullptr;
    }
    const std::uint64_t hash = hashOf(section, sectionLength, name, nameLength);
    for (std::size_t at = hash & (slotCount_ - 1); slots_[at] != 0;
         at = (at + 1) & (slotCount_ - 1)) {
      const Def &def = defs_[slots_[at] - 1];
      if (def.hash == hash && def.sectionLength == sectionLength && def.nameLength == nameLength &&
          std::memcmp(bytes_ + def.key, section, sectionLength) == 0 &&
          std::memcmp(bytes_ + def.key + sectionLength, name, nameLength) == 0) {
        return &def;
      }
    }
    return nullptr;
  }

  bool setSection(const char *name, std::size_t length) {
    if (length > sectionCapacity_) {
      auto *grown = static_cast<char *>(std::realloc(section_, length));
      if (grown == nullptr) {
        return false;
      }
      section_ = grown;
      sectionCapacity_ = length;
    }
    if (length > 0) {
      std::memcpy(section_, name, length);
    }
    sectionLength_ = length;
    return true;
  }

  // Room for `more` bytes after fill_.
  bool reserve(std::size_t more) {
    if (more <= capacity_ - fill_) {
      return true;
    }
    std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity - fill_ < more) {
      if (capacity > SIZE_MAX / 2) {
        return false;
      }
      capacity *= 2;
    }
    auto *grown = static_cast<char *>(std::realloc(bytes_, capacity));
    if (grown == nullptr) {
      return false;
    }
    bytes_ = grown;
    capacity_ = capacity;
    return true;
  }

  // A property's value begins: its key, then its parts as they come.
  bool begin(const iniLine *line) {
    if (sectionLength_ == 0 && line->sectionLine == 0 && !setSection("default", 7)) {
      return false;
    }
    if (!reserve(sectionLength_ + line->nameLength)) {
      return false;
    }
    openKey_ = fill_;
    if (sectionLength_ > 0) {
      std::memcpy(bytes_ + fill_, section_, sectionLength_);
    }
    std::memcpy(bytes_ + fill_ + sectionLength_, line->name, line->nameLength);
    openSectionLength_ = sectionLength_;
    openNameLength_ = line->nameLength;
    fill_ += sectionLength_ + line->nameLength;
    openValue_ = fill_;
    open_ = true;
    return true;
  }

  template <const Dialect &dialect>
  int part(const Lexer &lexer, iniLine *line) {
    if (pendingName_ && line->valueLength > 0 &&
        (isVariableByte(line->value[0]) || line->value[0] == ':')) {
      return INI_FAULT_OPEN_VARIABLE;
    }
    pendingName_ = false;
    Resolver resolver{this, fill_ - openValue_, lexer.open && !lexer.openComment, INI_FAULT_NONE};
    const std::size_t length = decodePart(dialect, *line, nullptr, 0, resolver);
    if (resolver.fault != INI_FAULT_NONE) {
      return resolver.fault;
    }
    if (!reserve(length)) {
      return INI_FAULT_NO_MEMORY;
    }
    decodePart(dialect, *line, bytes_ + fill_, length, resolver);
    if (lexer.variable) {
      if (partCount_ == partCapacity_) {
        const std::size_t capacity = partCapacity_ == 0 ? 16 : partCapacity_ * 2;
        auto *grown = static_cast<Part *>(std::realloc(parts_, capacity * sizeof(Part)));
        if (grown == nullptr) {
          return INI_FAULT_NO_MEMORY;
        }
        parts_ = grown;
        partCapacity_ = capacity;
      }
      parts_[partCount_++] = {line->start, fill_, length};
      line->expanded = bytes_ + fill_;
      line->expandedLength = length;
    }
    fill_ += length;
    return INI_FAULT_NONE;
  }

  // The value just read is now the name's: later lines see it. False when
  // the heap gave nothing.
  bool close() {
    if (!open_) {
      return true;
    }
    open_ = false;
    if (count_ == defCapacity_ && !grow()) {
      return false;
    }
    const char *section = bytes_ + openKey_;
    const char *name = section + openSectionLength_;
    const std::uint64_t hash = hashOf(section, openSectionLength_, name, openNameLength_);
    std::size_t at = hash & (slotCount_ - 1);
    for (; slots_[at] != 0; at = (at + 1) & (slotCount_ - 1)) {
      Def &def = defs_[slots_[at] - 1];
      if (def.hash == hash && def.sectionLength == openSectionLength_ &&
          def.nameLength == openNameLength_ &&
          std::memcmp(bytes_ + def.key, section, openSectionLength_ + openNameLength_) == 0) {
        def.value = openValue_;
        def.valueLength = fill_ - openValue_;
        return true;
      }
    }
    slots_[at] = count_ + 1;
    defs_[count_++] = {openKey_,   openSectionLength_, openNameLength_,
                       openValue_, fill_ - openValue_, hash};
    return true;
  }

  bool grow() {
    if (slotCount_ == 0) {
      key_ = sipKeyFor(this);
    }
    const std::size_t slotCount = slotCount_ == 0 ? 64 : slotCount_ * 2;
    if (slotCount > SIZE_MAX / 2 / sizeof(Def)) {
      return false;
    }
    auto *slots = static_cast<std::size_t *>(std::calloc(slotCount, sizeof(std::size_t)));
    auto *defs = static_cast<Def *>(std::realloc(defs_, slotCount / 2 * sizeof(Def)));
    if (slots == nullptr || defs == nullptr) {
      std::free(slots);
      if (defs != nullptr) {
        defs_ = defs;
      }
      return false;
    }
    defs_ = defs;
    for (std::size_t i = 0; i < count_; ++i) {
      std::size_t at = defs_[i].hash & (slotCount - 1);
      while (slots[at] != 0) {
        at = (at + 1) & (slotCount - 1);
      }
      slots[at] = i + 1;
    }
    std::free(slots_);
    slots_ = slots;
    slotCount_ = slotCount;
    defCapacity_ = slotCount / 2;
    return true;
  }

  // The part recorded for the line that begins at line->start.
  void take(iniLine *line) const {
    std::size_t low = 0;
    std::size_t high = partCount_;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (parts_[middle].start < line->start) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low < partCount_ && parts_[low].start == line->start) {
      line->expanded = bytes_ + parts_[low].value;
      line->expandedLength = parts_[low].length;
    }
  }

  const char *text_;
  bool recording_;
  const Variables *replay_ = nullptr;
  char *bytes_ = nullptr;
  std::size_t fill_ = 0;
  std::size_t capacity_ = 0;
  Def *defs_ = nullptr;
  std::size_t count_ = 0;
  std::size_t defCapacity_ = 0;
  std::size_t *slots_ = nullptr;
  std::size_t slotCount_ = 0;
  SipKey key_{0, 0};
  Part *parts_ = nullptr;
  std::size_t partCount_ = 0;
  std::size_t partCapacity_ = 0;
  char *section_ = nullptr;
  std::size_t sectionLength_ = 0;
  std::size_t sectionCapacity_ = 0;
  bool open_ = false;
  std::size_t openKey_ = 0;
  std::size_t openSectionLength_ = 0;
  std::size_t openNameLength_ = 0;
  std::size_t openValue_ = 0;
  bool pendingName_ = false;
};

}  // namespace detail
}  // namespace inistore

#endif
