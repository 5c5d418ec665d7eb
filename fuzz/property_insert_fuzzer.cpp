// Differential fuzzer: reads its input as operations on one handle, runs them
// and, after each one, compares every section, walked both ways, with a model
// of what it must hold.
//
// Input: one byte giving the number of starting sections (2 to 4), then
// operations, each an opcode byte followed by its operands:
//   0, 1  insert name and value         2  insert a NULL name
//   3     insert a NULL value           4  make section (byte % (count + 1))
//                                          current; the last choice is none
//   5     add a section named by a text 6  insert with the allocation failing
//   7     insert one text as name and value through the same pointer
//   8     add a section with the allocation failing
//   9     find a section by a name      10  find a property of the current
//                                           section by a name
//   11    set a property by a name to a text; operand byte: bit 0 a NULL
//         value, bit 1 the allocation failing
//   12    remove the current property   13  remove the current section
//   14    make property (byte % (count + 1)) of all sections, in order,
//         current; the last choice is none
//   15    set with name and value taken from the handle's own fields: three
//         bytes pick the name's field, the value's field and an offset in it
//   16    point the current section, then the current property, at records
//         of a second handle (byte bit 0: its first or last section) and
//         check that both removals refuse
//   17    look up a section name and a property name with iniFileLookup(),
//         which must give the model's last occurrence and change nothing
//   18    make an index (operand byte: bit 0 its allocation failing) and check
//         that it answers every name of the model, and a chosen one, exactly
//         as iniFileLookup() does
// Opcodes are taken modulo 19.
// A name (opcodes 9 to 11, 17, 18) is a choice byte and a flags byte: the
// choice picks one of the sections (9, the first of 17 and 18) or of the
// current section's properties (10, 11, the second of 17 and 18), the last
// choice a text that follows. The flags change the name picked:
// bit 0 swaps the case of its ASCII letters, bit 1 puts white space before
// it and bit 2 after it, bit 3 swaps bytes 0xC0 to 0xFE by 0x20 (a Latin-1
// case, which must not match) and bit 4 appends an 'x'.
// A text is a kind byte k. If k < 0x80, k literal bytes follow. Otherwise a
// head of (k & 7) literal bytes, a run of (little-endian 16-bit % 4097)
// copies of one fill byte, and a tail of ((k >> 3) & 15) literal bytes.
// A short input ends the operation it is in.
//
// Each text is handed over in a heap block of exactly its own length, with a
// terminator only when it is shorter than INI_TEXT_MAX; every byte past what
// the library may read (its first INI_TEXT_MAX, up to and including the first
// NUL) is poisoned, so AddressSanitizer reports any read beyond.
#include <sanitizer/asan_interface.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "file_image.h"
#include "inistore.h"

namespace {

constexpr int kMaxOperations = 200;

[[noreturn]] void fail(const char *what, int operation) {
  std::fprintf(stderr, "inistore fuzzer: operation %d: %s\n", operation, what);
  std::abort();
}

#define CHECK(condition)                \
  do {                                  \
    if (!(condition)) {                 \
      fail(#condition, operationIndex); \
    }                                   \
  } while (0)

int operationIndex = 0;

class Input {
 public:
  Input(const std::uint8_t *data, std::size_t size) : data(data), size(size) {}

  bool byte(std::uint8_t &out) {
    if (position >= size) {
      return false;
    }
    out = data[position++];
    return true;
  }

  bool bytes(std::size_t count, std::string &out) {
    if (size - position < count) {
      return false;
    }
    out.append(reinterpret_cast<const char *>(data + position), count);
    position += count;
    return true;
  }

  bool text(std::string &out) {
    out.clear();
    std::uint8_t kind = 0;
    if (!byte(kind)) {
      return false;
    }
    if (kind < 0x80) {
      return bytes(kind, out);
    }
    std::uint8_t low = 0, high = 0, fill = 0;
    if (!bytes(kind & 7, out) || !byte(low) || !byte(high) || !byte(fill)) {
      return false;
    }
    out.append((low | high << 8) % 4097, static_cast<char>(fill));
    return bytes((kind >> 3) & 15, out);
  }

 private:
  const std::uint8_t *data;
  std::size_t size;
  std::size_t position = 0;
};

// What the library must store for a text: the bytes before its first NUL,
// cut to INI_TEXT_MAX, then trimmed of ASCII white space.
std::string stored(const std::string &text) {
  std::string kept = text.substr(0, std::min(text.find('\0'), std::size_t{INI_TEXT_MAX}));
  const char *spaces = " \t\n\v\f\r";
  const std::size_t first = kept.find_first_not_of(spaces);
  if (first == std::string::npos) {
    return "";
  }
  return kept.substr(first, kept.find_last_not_of(spaces) - first + 1);
}

// A text in a block of exactly its length (plus a terminator below
// INI_TEXT_MAX), poisoned past the last byte the library may read.
class Buffer {
 public:
  explicit Buffer(const std::string &text) : text(text) {
    size = text.size() < INI_TEXT_MAX ? text.size() + 1 : text.size();
    block = static_cast<char *>(std::malloc(size == 0 ? 1 : size));
    if (block == nullptr) {
      std::abort();
    }
    std::memcpy(block, text.data(), text.size());
    if (size > text.size()) {
      block[text.size()] = '\0';
    }
    const std::size_t nul = text.find('\0');
    readable = nul < INI_TEXT_MAX ? nul + 1 : std::min(size, std::size_t{INI_TEXT_MAX});
    ASAN_POISON_MEMORY_REGION(block + readable, size - readable);
  }
  ~Buffer() {
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    std::free(block);
  }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;

  bool unchanged() const {
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    const bool same = std::memcmp(block, text.data(), text.size()) == 0 &&
                      (size == text.size() || block[text.size()] == '\0');
    ASAN_POISON_MEMORY_REGION(block + readable, size - readable);
    return same;
  }

  char *get() { return block; }

  const std::string &text;
  char *block;
  std::size_t size;
  std::size_t readable;
};

struct ModelProperty {
  const iniProperty *record;
  std::string name;
  std::string value;
};

struct ModelSection {
  const iniSection *record;
  std::string name;
  std::vector<ModelProperty> properties;
};

struct Model {
  std::vector<ModelSection> sections;
  int current = -1;  // index into sections; -1 for none
  const iniProperty *currentProperty = nullptr;
};

bool fieldIs(const char (&field)[INI_TEXT_MAX + 1], const std::string &expected) {
  return std::memchr(field, '\0', sizeof field) != nullptr && expected == field;
}

void checkSection(const iniSection *section, const ModelSection &model) {
  CHECK(fieldIs(section->name, model.name));
  const std::vector<ModelProperty> &expected = model.properties;
  CHECK(section->propertyCount == static_cast<std::int32_t>(expected.size()));
  CHECK((section->firstProperty == nullptr) == expected.empty());
  CHECK((section->lastProperty == nullptr) == expected.empty());

  const iniProperty *property = section->firstProperty;
  const iniProperty *previous = nullptr;
  for (const ModelProperty &m : expected) {
    CHECK(property == m.record);
    CHECK(property->prev == previous);
    CHECK(fieldIs(property->name, m.name));
    CHECK(fieldIs(property->value, m.value));
    previous = property;
    property = property->next;
  }
  CHECK(property == nullptr);
  CHECK(previous == section->lastProperty);

  const iniProperty *following = nullptr;
  property = section->lastProperty;
  for (auto m = expected.rbegin(); m != expected.rend(); ++m) {
    CHECK(property == m->record);
    CHECK(property->next == following);
    CHECK(fieldIs(property->name, m->name));
    CHECK(fieldIs(property->value, m->value));
    following = property;
    property = property->prev;
  }
  CHECK(property == nullptr);
  CHECK(following == section->firstProperty);
}

void checkFile(const iniFile *ini, const Model &model) {
  CHECK(ini->sectionCount == static_cast<std::int32_t>(model.sections.size()));
  const iniSection *section = ini->firstSection;
  const iniSection *previous = nullptr;
  for (const ModelSection &m : model.sections) {
    CHECK(section == m.record);
    CHECK(section->prev == previous);
    checkSection(section, m);
    previous = section;
    section = section->next;
  }
  CHECK(section == nullptr);
  CHECK(previous == ini->lastSection);
  CHECK(ini->currentSection ==
        (model.current < 0 ? nullptr : model.sections[model.current].record));
  CHECK(ini->currentProperty == model.currentProperty);
}

// Inserts and checks the result, the allocation made and, for a refusal,
// that nothing changed; on success records the new property in the model.
void insert(iniFile *ini, Model &model, const char *name, const char *value,
            const std::string *nameText, const std::string *valueText, bool failAllocation,
            bool viaSet = false) {
  const bool refused = name == nullptr || model.current < 0 || failAllocation;
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  if (failAllocation) {
    alloc_hook::failAfter(0);
  }
  const int result =
      viaSet ? iniPropertySet(ini, name, value) : iniPropertyInsert(ini, name, value);
  const std::size_t allocations = alloc_hook::calls() - calls;
  alloc_hook::cancelFailure();
  if (refused) {
    CHECK(result == 0);
    CHECK(allocations == (name != nullptr && model.current >= 0 ? 1u : 0u));
    CHECK(before.unchanged());
    return;
  }
  CHECK(result == 1);
  CHECK(allocations == 1);
  CHECK(ini->currentProperty != nullptr);
  model.sections[model.current].properties.push_back(
      {ini->currentProperty, stored(*nameText), valueText != nullptr ? stored(*valueText) : ""});
  model.currentProperty = ini->currentProperty;
}

unsigned char asciiLower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Whether a stored name equals what the library keeps of a name handed to it,
// A to Z equal to a to z and every other byte only to itself.
bool sameName(const std::string &storedName, const std::string &nameText) {
  const std::string key = stored(nameText);
  if (key.size() != storedName.size()) {
    return false;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (asciiLower(key[i]) != asciiLower(storedName[i])) {
      return false;
    }
  }
  return true;
}

int propertyNamed(const ModelSection &section, const std::string &nameText) {
  for (std::size_t i = 0; i < section.properties.size(); ++i) {
    if (sameName(section.properties[i].name, nameText)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A name for opcodes 9 to 11, as the header comment describes.
bool chooseName(Input &input, const Model &model, bool ofSections, std::string &out) {
  std::uint8_t choice = 0, flags = 0;
  if (!input.byte(choice) || !input.byte(flags)) {
    return false;
  }
  std::vector<const std::string *> names;
  if (ofSections) {
    for (const ModelSection &section : model.sections) {
      names.push_back(&section.name);
    }
  } else if (model.current >= 0) {
    for (const ModelProperty &property : model.sections[model.current].properties) {
      names.push_back(&property.name);
    }
  }
  const std::size_t pick = choice % (names.size() + 1);
  if (pick == names.size()) {
    if (!input.text(out)) {
      return false;
    }
  } else {
    out = *names[pick];
  }
  for (char &c : out) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter = (byte | 0x20U) >= 'a' && (byte | 0x20U) <= 'z';
    const bool latin1Letter = byte >= 0xC0 && byte != 0xDF && byte != 0xFF;
    if (((flags & 1) != 0 && letter) || ((flags & 8) != 0 && latin1Letter)) {
      c = static_cast<char>(byte ^ 0x20U);
    }
  }
  if ((flags & 2) != 0) {
    out.insert(0, " \t");
  }
  if ((flags & 4) != 0) {
    out += "\r\n ";
  }
  if ((flags & 16) != 0) {
    out += 'x';
  }
  return true;
}

// The property that readers take: the last of the name in any section of the
// name.
const iniProperty *lastOccurrence(const Model &model, const std::string &sectionText,
                                  const std::string &nameText) {
  for (auto s = model.sections.rbegin(); s != model.sections.rend(); ++s) {
    if (!sameName(s->name, sectionText)) {
      continue;
    }
    for (auto p = s->properties.rbegin(); p != s->properties.rend(); ++p) {
      if (sameName(p->name, nameText)) {
        return p->record;
      }
    }
  }
  return nullptr;
}

void lookUp(const iniFile *ini, const Model &model, const char *section, const char *name,
            const std::string &sectionText, const std::string &nameText) {
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  CHECK(iniFileLookup(ini, section, name) == lastOccurrence(model, sectionText, nameText));
  CHECK(alloc_hook::calls() == calls);
  CHECK(before.unchanged());
}

// Every name of the model in its own section and in the chosen section, each
// in the form the handle stores, and the chosen pair.
void checkIndex(const iniFile *ini, const Model &model, bool failAllocation, const char *section,
                const char *name) {
  const std::ptrdiff_t live = alloc_hook::live();
  if (failAllocation) {
    alloc_hook::failAfter(0);
    errno = 0;
    CHECK(iniIndexCreate(ini) == nullptr);
    CHECK(errno == ENOMEM);
    CHECK(alloc_hook::live() == live);
    alloc_hook::failAfter(0);
    errno = 0;
    CHECK(iniIndexCreateAs(ini, INI_DIALECT_SAMBA) == nullptr);
    CHECK(errno == ENOMEM);
    CHECK(alloc_hook::live() == live);
    return;
  }
  iniIndex *index = iniIndexCreate(ini);
  CHECK(index != nullptr);
  for (const ModelSection &s : model.sections) {
    for (const ModelProperty &p : s.properties) {
      CHECK(iniIndexFind(index, s.name.c_str(), p.name.c_str()) ==
            lastOccurrence(model, s.name, p.name));
      CHECK(iniIndexFind(index, section, p.name.c_str()) ==
            iniFileLookup(ini, section, p.name.c_str()));
    }
  }
  CHECK(iniIndexFind(index, section, name) == iniFileLookup(ini, section, name));
  CHECK(iniIndexRelease(index) == 1);
  // Under profiles whose names compare otherwise (case kept, white space left
  // out, sections started anew), the index answers as the walk under them.
  for (const int flags :
       {INI_DIALECT_GIT, INI_DIALECT_SYSTEMD, INI_DIALECT_PHP, INI_DIALECT_SAMBA}) {
    iniIndex *byRule = iniIndexCreateAs(ini, flags);
    CHECK(byRule != nullptr);
    for (const ModelSection &s : model.sections) {
      for (const ModelProperty &p : s.properties) {
        CHECK(iniIndexFind(byRule, s.name.c_str(), p.name.c_str()) ==
              iniFileLookupAs(ini, flags, s.name.c_str(), p.name.c_str()));
        CHECK(iniIndexFind(byRule, section, p.name.c_str()) ==
              iniFileLookupAs(ini, flags, section, p.name.c_str()));
      }
    }
    CHECK(iniIndexFind(byRule, section, name) == iniFileLookupAs(ini, flags, section, name));
    CHECK(iniIndexRelease(byRule) == 1);
  }
  CHECK(alloc_hook::live() == live);
}

void findSection(iniFile *ini, Model &model, const char *name, const std::string &nameText) {
  int match = -1;
  for (std::size_t i = 0; i < model.sections.size() && match < 0; ++i) {
    if (sameName(model.sections[i].name, nameText)) {
      match = static_cast<int>(i);
    }
  }
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  const int result = iniSectionFind(ini, name);
  CHECK(alloc_hook::calls() == calls);
  if (match < 0) {
    CHECK(result == 0);
    CHECK(before.unchanged());
    return;
  }
  CHECK(result == 1);
  model.current = match;
  model.currentProperty = nullptr;
}

void findProperty(iniFile *ini, Model &model, const char *name, const std::string &nameText) {
  const int match = model.current < 0 ? -1 : propertyNamed(model.sections[model.current], nameText);
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  const int result = iniPropertyFind(ini, name);
  CHECK(alloc_hook::calls() == calls);
  if (match < 0) {
    CHECK(result == 0);
    CHECK(before.unchanged());
    return;
  }
  CHECK(result == 1);
  model.currentProperty = model.sections[model.current].properties[match].record;
}

// A set that replaces a value allocates nothing, even with the allocation set
// to fail; otherwise it must behave as an insert. The texts are the caller's
// as they were before the call.
void set(iniFile *ini, Model &model, const char *name, const char *value,
         const std::string &nameText, const std::string *valueText, bool failAllocation) {
  const int match = model.current < 0 ? -1 : propertyNamed(model.sections[model.current], nameText);
  if (match < 0) {
    insert(ini, model, name, value, &nameText, valueText, failAllocation, true);
    return;
  }
  const std::size_t calls = alloc_hook::calls();
  if (failAllocation) {
    alloc_hook::failAfter(0);
  }
  const int result = iniPropertySet(ini, name, value);
  CHECK(alloc_hook::calls() == calls);
  alloc_hook::cancelFailure();
  CHECK(result == 1);
  ModelProperty &property = model.sections[model.current].properties[match];
  property.value = valueText != nullptr ? stored(*valueText) : "";
  model.currentProperty = property.record;
}

void removeProperty(iniFile *ini, Model &model) {
  int index = -1;
  if (model.current >= 0 && model.currentProperty != nullptr) {
    const std::vector<ModelProperty> &properties = model.sections[model.current].properties;
    for (std::size_t i = 0; i < properties.size() && index < 0; ++i) {
      if (properties[i].record == model.currentProperty) {
        index = static_cast<int>(i);
      }
    }
  }
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  const std::size_t frees = alloc_hook::frees();
  const int result = iniPropertyRemove(ini);
  CHECK(alloc_hook::calls() == calls);
  if (index < 0) {
    CHECK(result == 0);
    CHECK(alloc_hook::frees() == frees);
    CHECK(before.unchanged());
    return;
  }
  CHECK(result == 1);
  CHECK(alloc_hook::frees() == frees + 1);
  std::vector<ModelProperty> &properties = model.sections[model.current].properties;
  properties.erase(properties.begin() + index);
  model.currentProperty = static_cast<std::size_t>(index) < properties.size()
                              ? properties[static_cast<std::size_t>(index)].record
                              : nullptr;
}

void removeSection(iniFile *ini, Model &model) {
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  const std::size_t frees = alloc_hook::frees();
  const int result = iniSectionRemove(ini);
  CHECK(alloc_hook::calls() == calls);
  if (model.current < 0) {
    CHECK(result == 0);
    CHECK(alloc_hook::frees() == frees);
    CHECK(before.unchanged());
    return;
  }
  CHECK(result == 1);
  CHECK(alloc_hook::frees() == frees + 1 + model.sections[model.current].properties.size());
  model.sections.erase(model.sections.begin() + model.current);
  model.current = -1;
  model.currentProperty = nullptr;
}

// Every name and value field of the handle's records, in list order.
std::vector<const char *> fields(const Model &model) {
  std::vector<const char *> all;
  for (const ModelSection &section : model.sections) {
    all.push_back(section.record->name);
    for (const ModelProperty &property : section.properties) {
      all.push_back(property.record->name);
      all.push_back(property.record->value);
    }
  }
  return all;
}

// Removals with currentSection or currentProperty pointed at a second
// handle's records must refuse and leave both handles alone.
void removeForeign(iniFile *ini, const Model &model, iniFile *foreign, bool last) {
  iniSection *section = last ? foreign->lastSection : foreign->firstSection;
  iniSection *ownSection =
      model.current < 0 ? nullptr : const_cast<iniSection *>(model.sections[model.current].record);
  const FileImage before(ini), foreignBefore(foreign);
  const std::size_t frees = alloc_hook::frees();
  ini->currentSection = section;
  CHECK(iniSectionRemove(ini) == 0);
  CHECK(iniPropertyRemove(ini) == 0);
  ini->currentSection = ownSection;
  ini->currentProperty = section->firstProperty->next;
  CHECK(iniPropertyRemove(ini) == 0);
  ini->currentProperty = const_cast<iniProperty *>(model.currentProperty);
  CHECK(alloc_hook::frees() == frees);
  CHECK(before.unchanged());
  CHECK(foreignBefore.unchanged());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Input input(data, size);
  std::uint8_t first = 0;
  if (!input.byte(first)) {
    return 0;
  }
  alloc_hook::reset();
  operationIndex = 0;
  iniFile *ini = iniFileCreate();
  CHECK(ini != nullptr);
  Model model;
  for (int s = 0; s < 2 + first % 3; ++s) {
    const std::string name = " s" + std::to_string(s) + " ";
    CHECK(iniSectionInsert(ini, name.c_str()) == 1);
    model.sections.push_back({ini->currentSection, stored(name), {}});
  }
  model.current = static_cast<int>(model.sections.size()) - 1;
  checkFile(ini, model);
  iniFile *foreign = iniFileCreate();
  CHECK(foreign != nullptr);
  for (const char *name : {"f1", "f2"}) {
    CHECK(iniSectionInsert(foreign, name) == 1);
    for (const char *property : {"a", "b", "c"}) {
      CHECK(iniPropertyInsert(foreign, property, name) == 1);
    }
  }

  std::string nameText, valueText;
  for (std::uint8_t op = 0; operationIndex < kMaxOperations && input.byte(op); ++operationIndex) {
    switch (op % 19) {
      case 0:
      case 1:
      case 6: {
        if (!input.text(nameText) || !input.text(valueText)) {
          break;
        }
        Buffer name(nameText), value(valueText);
        insert(ini, model, name.get(), value.get(), &nameText, &valueText, op % 19 == 6);
        CHECK(name.unchanged() && value.unchanged());
        break;
      }
      case 2: {
        if (!input.text(valueText)) {
          break;
        }
        Buffer value(valueText);
        insert(ini, model, nullptr, value.get(), nullptr, &valueText, false);
        CHECK(value.unchanged());
        break;
      }
      case 3: {
        if (!input.text(nameText)) {
          break;
        }
        Buffer name(nameText);
        insert(ini, model, name.get(), nullptr, &nameText, nullptr, false);
        CHECK(name.unchanged());
        break;
      }
      case 4: {
        std::uint8_t choice = 0;
        if (!input.byte(choice)) {
          break;
        }
        const int count = static_cast<int>(model.sections.size());
        model.current = choice % (count + 1) == count ? -1 : choice % (count + 1);
        ini->currentSection = model.current < 0
                                  ? nullptr
                                  : const_cast<iniSection *>(model.sections[model.current].record);
        break;
      }
      case 5:
      case 8: {
        if (!input.text(nameText)) {
          break;
        }
        Buffer name(nameText);
        const bool failAllocation = op % 19 == 8;
        const FileImage before(ini);
        const std::size_t calls = alloc_hook::calls();
        if (failAllocation) {
          alloc_hook::failAfter(0);
        }
        const int result = iniSectionInsert(ini, name.get());
        CHECK(alloc_hook::calls() - calls == 1);
        CHECK(name.unchanged());
        if (failAllocation) {
          CHECK(result == 0);
          CHECK(before.unchanged());
          break;
        }
        CHECK(result == 1);
        model.sections.push_back({ini->currentSection, stored(nameText), {}});
        model.current = static_cast<int>(model.sections.size()) - 1;
        model.currentProperty = nullptr;
        break;
      }
      case 7: {
        if (!input.text(nameText)) {
          break;
        }
        Buffer text(nameText);
        insert(ini, model, text.get(), text.get(), &nameText, &nameText, false);
        CHECK(text.unchanged());
        break;
      }
      case 9:
      case 10: {
        if (!chooseName(input, model, op % 19 == 9, nameText)) {
          break;
        }
        Buffer name(nameText);
        if (op % 19 == 9) {
          findSection(ini, model, name.get(), nameText);
        } else {
          findProperty(ini, model, name.get(), nameText);
        }
        CHECK(name.unchanged());
        break;
      }
      case 11: {
        std::uint8_t flags = 0;
        if (!chooseName(input, model, false, nameText) || !input.byte(flags) ||
            !input.text(valueText)) {
          break;
        }
        Buffer name(nameText), value(valueText);
        const bool nullValue = (flags & 1) != 0;
        set(ini, model, name.get(), nullValue ? nullptr : value.get(), nameText,
            nullValue ? nullptr : &valueText, (flags & 2) != 0);
        CHECK(name.unchanged() && value.unchanged());
        break;
      }
      case 12:
        removeProperty(ini, model);
        break;
      case 13:
        removeSection(ini, model);
        break;
      case 14: {
        std::uint8_t choice = 0;
        if (!input.byte(choice)) {
          break;
        }
        std::vector<const iniProperty *> all;
        for (const ModelSection &section : model.sections) {
          for (const ModelProperty &property : section.properties) {
            all.push_back(property.record);
          }
        }
        const std::size_t pick = choice % (all.size() + 1);
        model.currentProperty = pick == all.size() ? nullptr : all[pick];
        ini->currentProperty = const_cast<iniProperty *>(model.currentProperty);
        break;
      }
      case 15: {
        std::uint8_t nameChoice = 0, valueChoice = 0, offset = 0;
        if (!input.byte(nameChoice) || !input.byte(valueChoice) || !input.byte(offset)) {
          break;
        }
        const std::vector<const char *> all = fields(model);
        if (all.empty()) {
          break;
        }
        const char *name = all[nameChoice % all.size()];
        const char *value = all[valueChoice % all.size()];
        value += offset % (std::strlen(value) + 1);
        const std::string nameCopy = name, valueCopy = value;
        set(ini, model, name, value, nameCopy, &valueCopy, false);
        break;
      }
      case 16: {
        std::uint8_t choice = 0;
        if (!input.byte(choice)) {
          break;
        }
        removeForeign(ini, model, foreign, (choice & 1) != 0);
        break;
      }
      case 17:
      case 18: {
        std::string sectionText;
        std::uint8_t flags = 0;
        if (!chooseName(input, model, true, sectionText) ||
            !chooseName(input, model, false, nameText) || (op % 19 == 18 && !input.byte(flags))) {
          break;
        }
        Buffer section(sectionText), name(nameText);
        if (op % 19 == 17) {
          lookUp(ini, model, section.get(), name.get(), sectionText, nameText);
        } else {
          checkIndex(ini, model, (flags & 1) != 0, section.get(), name.get());
        }
        CHECK(section.unchanged() && name.unchanged());
        break;
      }
    }
    checkFile(ini, model);
  }

  CHECK(iniFileRelease(ini) == 1);
  CHECK(iniFileRelease(foreign) == 1);
  CHECK(alloc_hook::live() == 0);
  return 0;
}
