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
// Opcodes are taken modulo 9.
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
void insert(iniFile *ini, Model &model, char *name, char *value, const std::string *nameText,
            const std::string *valueText, bool failAllocation) {
  const bool refused = name == nullptr || model.current < 0 || failAllocation;
  const FileImage before(ini);
  const std::size_t calls = alloc_hook::calls();
  if (failAllocation) {
    alloc_hook::failAfter(0);
  }
  const int result = iniPropertyInsert(ini, name, value);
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

  std::string nameText, valueText;
  for (std::uint8_t op = 0; operationIndex < kMaxOperations && input.byte(op); ++operationIndex) {
    switch (op % 9) {
      case 0:
      case 1:
      case 6: {
        if (!input.text(nameText) || !input.text(valueText)) {
          break;
        }
        Buffer name(nameText), value(valueText);
        insert(ini, model, name.get(), value.get(), &nameText, &valueText, op % 9 == 6);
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
        const bool failAllocation = op % 9 == 8;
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
    }
    checkFile(ini, model);
  }

  CHECK(iniFileRelease(ini) == 1);
  CHECK(alloc_hook::live() == 0);
  return 0;
}
