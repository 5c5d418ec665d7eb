// inistore.hpp: a C++17 interface over the C routines of inistore.h,
// header-only.
//
//   inistore::Read read = inistore::File::read("server.ini");
//   if (!read) { std::fprintf(stderr, "%zu: %s\n", read.line, read.reason()); }
//   inistore::Typed<int> port = read.file.get<int>("server", "port");
//
// Reading reports its outcome in a result (inistore::Read), not an exception:
// a file that is missing or has a fault is an ordinary outcome for a program
// that reads its configuration, the C report already holds the fault, its
// line and errno, and a result serves programs built without exceptions too.
// No routine here throws: none allocates beyond what the C routines do.
//
// Look-ups answer as iniFileLookup() does: the last property of that name in
// any section of that name. A File that holds many properties when it is read
// or parsed keeps an index (iniIndexCreate()) and looks up through it; any
// change made through the File drops the index, and reindex() makes it again.
// A look-up allocates nothing and changes nothing, so threads may look up at
// once in a File that no thread changes. Changing the records through
// handle() while an index is kept is not allowed: call reindex() or
// dropIndex() after such a change.
#ifndef INISTORE_HPP
#define INISTORE_HPP

#include <cerrno>
#include <climits>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "inistore.h"

namespace inistore {

// A terminated text argument: a C string or a std::string, never copied.
class Text {
 public:
  Text(const char *text) noexcept : text_(text) {}
  Text(const std::string &text) noexcept : text_(text.c_str()) {}
  const char *c_str() const noexcept { return text_; }

 private:
  const char *text_;
};

// A property of a section, as the range-for over a Section gives it.
class Property {
 public:
  explicit Property(const iniProperty *record) noexcept : record_(record) {}
  std::string_view name() const noexcept { return record_->name; }
  std::string_view value() const noexcept { return record_->value; }
  const iniProperty *record() const noexcept { return record_; }

 private:
  const iniProperty *record_;
};

// A forward iterator along the next links of records, from a first one.
template <typename Record, typename View>
class Iterator {
 public:
  using value_type = View;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::forward_iterator_tag;
  using pointer = void;
  using reference = View;

  explicit Iterator(const Record *record) noexcept : record_(record) {}
  View operator*() const noexcept { return View(record_); }
  Iterator &operator++() noexcept {
    record_ = record_->next;
    return *this;
  }
  Iterator operator++(int) noexcept {
    Iterator before = *this;
    record_ = record_->next;
    return before;
  }
  bool operator==(const Iterator &other) const noexcept { return record_ == other.record_; }
  bool operator!=(const Iterator &other) const noexcept { return record_ != other.record_; }

 private:
  const Record *record_;
};

// A section of a file; a range of its properties in order.
class Section {
 public:
  explicit Section(const iniSection *record) noexcept : record_(record) {}
  std::string_view name() const noexcept { return record_->name; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(record_->propertyCount); }
  Iterator<iniProperty, Property> begin() const noexcept {
    return Iterator<iniProperty, Property>(record_->firstProperty);
  }
  Iterator<iniProperty, Property> end() const noexcept {
    return Iterator<iniProperty, Property>(nullptr);
  }
  const iniSection *record() const noexcept { return record_; }

 private:
  const iniSection *record_;
};

// A typed value: error 0 when it was converted, ENOENT when there is no such
// property, EINVAL when its value is not of the type, ERANGE when it is beyond
// the type's range. value is T{} unless error is 0.
template <typename T>
struct Typed {
  T value{};
  int error = ENOENT;

  explicit operator bool() const noexcept { return error == 0; }
  bool absent() const noexcept { return error == ENOENT; }
  const T &operator*() const noexcept { return value; }
};

class File;

// The outcome of File::read() and File::parse(): the file when it was read
// whole; otherwise an empty file and the fault (an INI_FAULT_ value), its line
// (0 when the fault lies in no line) and the errno of the read.
struct Read;

class File {
 public:
  // The properties from which a File read or parsed keeps an index. Below
  // it a walk costs about as much as a look-up through an index (some 2 ns a
  // property against some 40 ns), and making the index some 20 ns a property.
  static constexpr std::size_t kIndexFrom = 64;

  File() noexcept = default;
  // Takes over a handle, such as iniFileCreate() gives; NULL gives an empty
  // File.
  explicit File(iniFile *ini) noexcept : ini_(ini) {}
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  File(File &&other) noexcept
      : ini_(std::exchange(other.ini_, nullptr)), index_(std::exchange(other.index_, nullptr)) {}
  File &operator=(File &&other) noexcept {
    if (this != &other) {
      reset();
      ini_ = std::exchange(other.ini_, nullptr);
      index_ = std::exchange(other.index_, nullptr);
    }
    return *this;
  }
  ~File() { reset(); }

  // A new, empty file; an empty File when the heap gives nothing.
  static File create() noexcept { return File(iniFileCreate()); }
  static Read parse(std::string_view text, int flags = 0) noexcept;
  static Read read(Text path, int flags = 0) noexcept;

  // Whether the File holds a handle.
  explicit operator bool() const noexcept { return ini_ != nullptr; }
  const iniFile *handle() const noexcept { return ini_; }
  iniFile *handle() noexcept { return ini_; }
  bool indexed() const noexcept { return index_ != nullptr; }

  // The value of the last property of that name in any section of that name;
  // nullopt when there is none or the File is empty. The view lies in the
  // property's record and lasts until the property is changed or removed.
  std::optional<std::string_view> get(Text section, Text name) const noexcept {
    const iniProperty *property = lookup(section, name);
    if (property == nullptr) {
      return std::nullopt;
    }
    return std::string_view(property->value);
  }

  // The same value converted with iniValueLong() (any integral type but
  // bool, checked against its range), iniValueDouble() (double, float) or
  // iniValueBool() (bool). errno is left as it was.
  template <typename T>
  Typed<T> get(Text section, Text name) const noexcept {
    Typed<T> typed;
    const iniProperty *property = lookup(section, name);
    if (property != nullptr) {
      const int saved = errno;
      typed.error = convert(property->value, typed.value);
      errno = saved;
    }
    return typed;
  }

  // The property itself, as iniFileLookup() gives it, through the index when
  // one is kept.
  const iniProperty *lookup(Text section, Text name) const noexcept {
    if (index_ != nullptr) {
      return iniIndexFind(index_, section.c_str(), name.c_str());
    }
    return iniFileLookup(ini_, section.c_str(), name.c_str());
  }

  // The sections in order.
  Iterator<iniSection, Section> begin() const noexcept {
    return Iterator<iniSection, Section>(ini_ != nullptr ? ini_->firstSection : nullptr);
  }
  Iterator<iniSection, Section> end() const noexcept {
    return Iterator<iniSection, Section>(nullptr);
  }

  // iniPropertyUpdate(): the property get() gives gets the value, or one is
  // added to the last section of that name, or a section of that name is
  // added first; get() then gives the value. False with errno set when the
  // C routine refuses.
  bool set(Text section, Text name, Text value) noexcept {
    dropIndex();
    return iniPropertyUpdate(ini_, section.c_str(), name.c_str(), value.c_str()) == 1;
  }

  // iniPropertyErase(): removes every property of that name in every
  // section of that name; false (errno ENOENT) when there is none.
  bool remove(Text section, Text name) noexcept {
    dropIndex();
    return iniPropertyErase(ini_, section.c_str(), name.c_str()) == 1;
  }

  // iniSectionErase(): removes every section of that name with its
  // properties; false (errno ENOENT) when there is none.
  bool remove(Text section) noexcept {
    dropIndex();
    return iniSectionErase(ini_, section.c_str()) == 1;
  }

  // iniFileWrite(): false with errno set when the file was not saved.
  bool save(Text path) const noexcept {
    if (ini_ == nullptr) {
      errno = EINVAL;
      return false;
    }
    return iniFileWrite(ini_, path.c_str()) == 1;
  }

  // Makes the index anew; false with errno set (and no index) when
  // iniIndexCreate() refuses.
  bool reindex() noexcept {
    dropIndex();
    index_ = ini_ != nullptr ? iniIndexCreate(ini_) : nullptr;
    return index_ != nullptr;
  }

  void dropIndex() noexcept {
    if (index_ != nullptr) {
      iniIndexRelease(index_);
      index_ = nullptr;
    }
  }

 private:
  void reset() noexcept {
    dropIndex();
    if (ini_ != nullptr) {
      iniFileRelease(ini_);
      ini_ = nullptr;
    }
  }

  // Keeps an index when the file is large; a file without one still answers
  // every look-up, by walking.
  void indexWhenLarge() noexcept {
    std::size_t properties = 0;
    for (const iniSection *s = ini_->firstSection; s != nullptr; s = s->next) {
      properties += static_cast<std::size_t>(s->propertyCount);
    }
    if (properties >= kIndexFrom) {
      const int saved = errno;
      index_ = iniIndexCreate(ini_);
      errno = saved;
    }
  }

  static int convert(const char *text, bool &value) noexcept {
    int truth = 0;
    if (iniValueBool(text, &truth) != 1) {
      return errno;
    }
    value = truth != 0;
    return 0;
  }

  template <typename T>
  static std::enable_if_t<std::is_floating_point_v<T>, int> convert(const char *text,
                                                                    T &value) noexcept {
    double number = 0;
    if (iniValueDouble(text, &number) != 1) {
      return errno;
    }
    if constexpr (!std::is_same_v<T, double>) {
      if (number > static_cast<double>(std::numeric_limits<T>::max()) ||
          number < -static_cast<double>(std::numeric_limits<T>::max())) {
        return ERANGE;
      }
    }
    value = static_cast<T>(number);
    return 0;
  }

  template <typename T>
  static std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> convert(
      const char *text, T &value) noexcept {
    long long number = 0;
    if (iniValueLong(text, &number) != 1) {
      if (errno == ERANGE && std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long) &&
          text[0] != '-') {
        return convertUnsigned(text, value);
      }
      return errno;
    }
    if constexpr (std::is_unsigned_v<T>) {
      if (number < 0 || static_cast<unsigned long long>(number) >
                            static_cast<unsigned long long>(std::numeric_limits<T>::max())) {
        return ERANGE;
      }
    } else {
      if (number < static_cast<long long>(std::numeric_limits<T>::min()) ||
          number > static_cast<long long>(std::numeric_limits<T>::max())) {
        return ERANGE;
      }
    }
    value = static_cast<T>(number);
    return 0;
  }

  // An unsigned long long above LLONG_MAX, whose digits iniValueLong() has
  // checked already: only their magnitude was too large.
  template <typename T>
  static int convertUnsigned(const char *text, T &value) noexcept {
    unsigned long long number = 0;
    for (const char *c = text + (text[0] == '+' ? 1 : 0); *c != '\0'; ++c) {
      const auto digit = static_cast<unsigned>(*c - '0');
      if (number > (std::numeric_limits<unsigned long long>::max() - digit) / 10U) {
        return ERANGE;
      }
      number = number * 10U + digit;
    }
    value = static_cast<T>(number);
    return 0;
  }

  iniFile *ini_ = nullptr;
  iniIndex *index_ = nullptr;
};

struct Read {
  File file;
  int fault = INI_FAULT_NONE;
  std::size_t line = 0;
  int error = 0;  // errno of the read when it failed, else 0

  explicit operator bool() const noexcept { return static_cast<bool>(file); }
  const char *reason() const noexcept { return iniFaultText(fault); }
};

inline Read File::parse(std::string_view text, int flags) noexcept {
  iniReadReport report{};
  Read outcome;
  outcome.file = File(iniFileParse(text.data(), text.size(), flags, &report));
  outcome.fault = report.fault;
  outcome.line = report.line;
  outcome.error = outcome.file ? 0 : errno;
  if (outcome.file) {
    outcome.file.indexWhenLarge();
  }
  return outcome;
}

inline Read File::read(Text path, int flags) noexcept {
  iniReadReport report{};
  Read outcome;
  outcome.file = File(iniFileRead(path.c_str(), flags, &report));
  outcome.fault = report.fault;
  outcome.line = report.line;
  outcome.error = outcome.file ? 0 : errno;
  if (outcome.file) {
    outcome.file.indexWhenLarge();
  }
  return outcome;
}

}  // namespace inistore

#endif
