// inistore.hpp: a C++17 interface over the C routines of inistore.h,
// header-only.
//
// Two classes hold an INI file:
//
//   inistore::File      the store: the file's sections and properties in
//                       records (iniFile). Looks up in constant time once
//                       indexed, iterates, edits, and saves the file as
//                       iniFileFormat() writes it: spacing, blank lines and
//                       (unless read with INI_READ_COMMENTS) comments are
//                       gone. For a program's own settings, read many times,
//                       and files the program writes itself.
//   inistore::Document  the file's bytes as they are, read and edited by the
//                       text layer (iniTextLookup(), iniTextSet(), ...):
//                       every byte an edit was not asked to change stays,
//                       values are whole (never cut to INI_TEXT_MAX), and a
//                       save replaces the file safely, under the lock of the
//                       command's edits when opened with Document::edit().
//                       For a program that edits its users' files.
//
//   inistore::Read read = inistore::File::read("app.ini");
//   if (!read) { std::fprintf(stderr, "%zu: %s\n", read.line, read.reason()); }
//   const int port = read.file.get("server", "port", 8080);  // the fallback
//   std::optional<std::string_view> host = read.file.get("server", "host");
//
// How long a view lives: a std::string_view, Section or Property taken from
// a File points into its records and lives until that property, that
// section or the File is changed (set, remove, a change through the
// non-const handle()) or destroyed, and no longer; a view of a Document's
// text() lives until its next edit. The compiler refuses the plain dangling
// cases: a view from a temporary File, Read or Document
// (`File::read("app.ini").file.get("s", "n")` does not compile: keep the
// Read in a variable) and a fallback view of a temporary std::string. A Text
// made from a temporary std::string holds the string itself. clang also
// checks, through [[clang::lifetimebound]], what it can follow of a view.
//
//   inistore::Read read = inistore::File::read("app.ini");
//   std::string_view host = read.file.get("server", "host", "localhost");
//   // after read.file.set("server", "host", "example.org"), host may dangle
//
// Results are values, not exceptions: a file that is missing or has a fault
// is an ordinary outcome for a program that reads its configuration, and the
// C report already holds the fault, its line and errno. File's routines never
// throw and allocate nothing beyond what the C routines do, except sections()
// and names(), which fill a std::vector. Those, Document's routines that give
// a std::string or std::vector, and a Text that copies (from a
// std::string_view or a temporary path) may throw std::bad_alloc as
// std::string and std::vector do; no exception passes through the C
// routines.
//
// Look-ups answer as iniFileLookupAs() does under the profile the File was
// read or parsed with (its flags(); iniFileLookup() under plain): the last
// property of that name in any section of that name; set() changes that
// property, and remove() leaves nothing of the name (iniPropertyUpdateAs(),
// iniPropertyEraseAs(), iniSectionEraseAs()); has(section), sections() and
// names() compare names by the same profile (iniPropertyListAs(),
// iniSectionListAs()). A File that holds many
// properties when it is read or parsed keeps an index (iniIndexCreateAs())
// and looks up through it; any
// change made through the File drops the index, the non-const handle() drops
// it too (the caller may change the records through it), and reindex() makes
// it again. A look-up allocates nothing and changes nothing, so threads may
// look up at once in a File that no thread changes.
#ifndef INISTORE_HPP
#define INISTORE_HPP

// MSVC keeps __cplusplus at 199711L unless /Zc:__cplusplus; _MSVC_LANG says.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "inistore.hpp needs C++17 or later (the C header inistore.h needs only C99 or C++)"
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "inistore.h"

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define INISTORE_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef INISTORE_LIFETIMEBOUND
#define INISTORE_LIFETIMEBOUND
#endif

namespace inistore {

// A terminated text argument: a C string, a std::string or a
// std::filesystem::path, not copied, so it must outlive the Text; a
// temporary std::string is moved into the Text and a temporary path or a
// std::string_view (which need not be terminated) copied, so that
// `Text name = std::string("port");` and `set(s, n, std::to_string(80))`
// hold their text as long as the Text. The copies may throw std::bad_alloc.
// The literal 0, which would be a null pointer, does not compile. A text
// holding a NUL byte ends there.
class Text {
 public:
  Text(const char *text) noexcept : text_(text) {}
  Text(const std::string &text INISTORE_LIFETIMEBOUND) noexcept : text_(text.c_str()) {}
  Text(const std::filesystem::path &path INISTORE_LIFETIMEBOUND) noexcept : text_(path.c_str()) {}
  Text(std::string &&text) noexcept : owned_(true), copy_(std::move(text)) {}
  Text(std::filesystem::path &&path) : owned_(true), copy_(path.native()) {}
  Text(std::string_view text) : owned_(true), copy_(text) {}
  Text(std::nullptr_t) = delete;
  Text(int) = delete;

  const char *c_str() const noexcept { return owned_ ? copy_.c_str() : text_; }

 private:
  const char *text_ = nullptr;
  bool owned_ = false;
  std::string copy_;
};

namespace detail {

// The types get<T>() converts: bool, the integral types that are numbers
// (signed char and unsigned char included, as int8_t and uint8_t), float,
// double and long double.
template <typename T>
inline constexpr bool kCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char16_t> ||
#if defined(__cpp_char8_t)
    std::is_same_v<T, char8_t> ||
#endif
    std::is_same_v<T, char32_t>;

template <typename T>
inline constexpr bool kConverts = std::is_same_v<T, bool> || std::is_floating_point_v<T> ||
                                  (std::is_integral_v<T> && !kCharacter<T>);

inline int convert(const char *text, bool &value) noexcept {
  int truth = 0;
  if (iniValueBool(text, &truth) != 1) {
    return errno;
  }
  value = truth != 0;
  return 0;
}

template <typename T>
std::enable_if_t<std::is_floating_point_v<T>, int> convert(const char *text, T &value) noexcept {
  double number = 0;
  if (iniValueDouble(text, &number) != 1) {
    return errno;
  }
  if constexpr (sizeof(T) < sizeof(double)) {
    if (number > static_cast<double>(std::numeric_limits<T>::max()) ||
        number < -static_cast<double>(std::numeric_limits<T>::max())) {
      return ERANGE;
    }
  }
  value = static_cast<T>(number);
  return 0;
}

// An unsigned long long above LLONG_MAX, whose digits iniValueLong() has
// checked already: only their magnitude was too large.
template <typename T>
int convertUnsigned(const char *text, T &value) noexcept {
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

template <typename T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> convert(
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

// The "pointer" of an iterator whose reference is a value.
template <typename View>
struct Arrow {
  View view;
  const View *operator->() const noexcept { return &view; }
};

}  // namespace detail

// What a property record holds: a property, or a comment line kept by
// INI_READ_COMMENTS (a name beginning with one of the profile's comment
// starts and an empty value: iniPropertyCommentAs()).
enum class Kind { property, comment };

// A property of a section, as the iteration over a Section gives it; a view
// of the record, valid as long as the record, which tells its kind by the
// profile of the flags the File was read with (plain's when made from a
// record alone).
class Property {
 public:
  Property() noexcept = default;
  explicit Property(const iniProperty *record, int flags = 0) noexcept
      : record_(record), flags_(flags) {}
  std::string_view name() const noexcept { return record_->name; }
  std::string_view value() const noexcept { return record_->value; }
  Kind kind() const noexcept {
    return iniPropertyCommentAs(record_, flags_) == 1 ? Kind::comment : Kind::property;
  }
  bool comment() const noexcept { return kind() == Kind::comment; }
  const iniProperty *record() const noexcept { return record_; }

 private:
  const iniProperty *record_ = nullptr;
  int flags_ = 0;
};

// A forward iterator along the next links of records, from a first one. Its
// reference is a view made on the spot (Section or Property), so for C++17
// algorithms it is an input iterator, and a std::forward_iterator for C++20's.
template <typename Record, typename View>
class Iterator {
 public:
  using value_type = View;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::input_iterator_tag;
  using iterator_concept = std::forward_iterator_tag;
  using pointer = detail::Arrow<View>;
  using reference = View;

  Iterator() noexcept = default;
  // The flags the records were read with, handed to each view.
  explicit Iterator(const Record *record, int flags = 0) noexcept
      : record_(record), flags_(flags) {}
  View operator*() const noexcept { return View(record_, flags_); }
  pointer operator->() const noexcept { return pointer{View(record_, flags_)}; }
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
  const Record *record_ = nullptr;
  int flags_ = 0;
};

// A section of a file; a range of its properties in order, kept comments
// included (Property::kind() tells them).
class Section {
 public:
  Section() noexcept = default;
  explicit Section(const iniSection *record, int flags = 0) noexcept
      : record_(record), flags_(flags) {}
  std::string_view name() const noexcept { return record_->name; }
  // The records of the section, kept comments included.
  std::size_t size() const noexcept { return static_cast<std::size_t>(record_->propertyCount); }
  Iterator<iniProperty, Property> begin() const noexcept {
    return Iterator<iniProperty, Property>(record_->firstProperty, flags_);
  }
  Iterator<iniProperty, Property> end() const noexcept {
    return Iterator<iniProperty, Property>(nullptr);
  }
  const iniSection *record() const noexcept { return record_; }

 private:
  const iniSection *record_ = nullptr;
  int flags_ = 0;
};

// A typed value: error 0 when it was converted, ENOENT when there is no such
// property, EINVAL when its value is not of the type, ERANGE when it is beyond
// the type's range. value is T{} unless error is 0.
template <typename T>
struct [[nodiscard]] Typed {
  static_assert(detail::kConverts<T>,
                "inistore: get<T> converts to bool, integral numbers and floating types only; "
                "use get() for the text");
  T value{};
  int error = ENOENT;

  explicit operator bool() const noexcept { return error == 0; }
  bool absent() const noexcept { return error == ENOENT; }
  const T &operator*() const noexcept { return value; }
  // The value, or fallback when it is absent or not of the type.
  T value_or(T fallback) const noexcept { return error == 0 ? value : fallback; }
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

  // An empty File, which holds no handle: its look-ups find nothing and its
  // edits and save() refuse with errno EINVAL.
  File() noexcept = default;
  // Takes over a handle, such as iniFileCreate() gives, read with these
  // flags (their profile is the one its names are looked up by); NULL gives
  // an empty File.
  explicit File(iniFile *ini, int flags = 0) noexcept : ini_(ini), flags_(flags) {}
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  File(File &&other) noexcept
      : ini_(std::exchange(other.ini_, nullptr)),
        index_(std::exchange(other.index_, nullptr)),
        flags_(std::exchange(other.flags_, 0)) {}
  File &operator=(File &&other) noexcept {
    if (this != &other) {
      reset();
      ini_ = std::exchange(other.ini_, nullptr);
      index_ = std::exchange(other.index_, nullptr);
      flags_ = std::exchange(other.flags_, 0);
    }
    return *this;
  }
  ~File() { reset(); }

  // A new, empty file; an empty File when the heap gives nothing.
  [[nodiscard]] static File create() noexcept { return File(iniFileCreate()); }
  [[nodiscard]] static Read parse(std::string_view text, int flags = 0) noexcept;
  [[nodiscard]] static Read read(Text path, int flags = 0) noexcept;

  // Whether the File holds a handle.
  explicit operator bool() const noexcept { return ini_ != nullptr; }
  // The handle, only to be read; the index stays.
  const iniFile *handle() const noexcept { return ini_; }
  // The handle, to be changed at will: the index is dropped first, as any
  // change of the records would leave it pointing at freed ones.
  iniFile *handle() noexcept {
    dropIndex();
    return ini_;
  }
  bool indexed() const noexcept { return index_ != nullptr; }
  // The flags the File was read or parsed with; its INI_DIALECT_ bits name
  // the profile by which look-ups and edits compare names.
  int flags() const noexcept { return flags_; }

  // The value of the last property of that name in any section of that name;
  // nullopt when there is none or the File is empty. The view lies in the
  // property's record and lasts until the property is changed or removed.
  [[nodiscard]] std::optional<std::string_view> get(Text section, Text name) const &noexcept
      INISTORE_LIFETIMEBOUND {
    const iniProperty *property = lookup(section, name);
    if (property == nullptr) {
      return std::nullopt;
    }
    return std::string_view(property->value);
  }
  std::optional<std::string_view> get(Text section, Text name) const && = delete;

  // The value, or fallback when there is none; a view of either.
  [[nodiscard]] std::string_view get(
      Text section, Text name,
      std::string_view fallback INISTORE_LIFETIMEBOUND) const &noexcept INISTORE_LIFETIMEBOUND {
    const iniProperty *property = lookup(section, name);
    return property != nullptr ? std::string_view(property->value) : fallback;
  }
  std::string_view get(Text section, Text name, std::string_view fallback) const && = delete;
  // A temporary fallback would be gone before the view is read.
  template <typename String, typename = std::enable_if_t<std::is_same_v<String, std::string>>>
  std::string_view get(Text section, Text name, String &&fallback) const & = delete;

  // The same value converted with iniValueLong() (the integral number types,
  // checked against their range), iniValueDouble() (floating types) or
  // iniValueBool() (bool); other types do not compile. errno is left as it
  // was.
  template <typename T>
  [[nodiscard]] Typed<T> get(Text section, Text name) const noexcept {
    Typed<T> typed;
    const iniProperty *property = lookup(section, name);
    if (property != nullptr) {
      const int saved = errno;
      typed.error = detail::convert(property->value, typed.value);
      errno = saved;
    }
    return typed;
  }

  // The converted value, or fallback when it is absent or not of the type
  // (INIReader's GetInteger(section, name, fallback)).
  template <typename T, typename = std::enable_if_t<detail::kConverts<T>>>
  [[nodiscard]] T get(Text section, Text name, T fallback) const noexcept {
    return get<T>(section, name).value_or(fallback);
  }

  // The property itself, as iniFileLookupAs() gives it under the File's
  // flags, through the index when one is kept.
  [[nodiscard]] const iniProperty *lookup(Text section,
                                          Text name) const &noexcept INISTORE_LIFETIMEBOUND {
    if (index_ != nullptr) {
      return iniIndexFind(index_, section.c_str(), name.c_str());
    }
    if ((flags_ & INI_DIALECT_MASK) == INI_DIALECT_PLAIN) {
      return iniFileLookup(ini_, section.c_str(), name.c_str());
    }
    return iniFileLookupAs(ini_, flags_, section.c_str(), name.c_str());
  }
  const iniProperty *lookup(Text section, Text name) const && = delete;

  // Whether a section of that name is in the file, its name compared as
  // lookup() compares it (iniPropertyListAs()).
  [[nodiscard]] bool has(Text section) const noexcept {
    return ini_ != nullptr && listProperties(section.c_str(), nullptr, nullptr) == 1;
  }
  // Whether get() finds the property.
  [[nodiscard]] bool has(Text section, Text name) const noexcept {
    return lookup(section, name) != nullptr;
  }

  // The section names, each once as first spelt, in the order they first
  // appear (the empty name of the properties before the first header
  // included), compared as lookup() compares them (iniSectionListAs()).
  [[nodiscard]] std::vector<std::string_view> sections() const &INISTORE_LIFETIMEBOUND {
    std::vector<std::string_view> names;
    if (ini_ != nullptr) {
      Listing listing{&names, false};
      listing.listed(iniSectionListAs(ini_, flags_, &File::addName<iniSection>, &listing));
    }
    return names;
  }
  std::vector<std::string_view> sections() const && = delete;

  // The names of the properties of every section of that name that get()
  // reads, each once as first spelt, in the order they first appear, all
  // compared as lookup() compares them (iniPropertyListAs(): where the
  // profile's owner starts a section anew, a name it forgets only from the
  // last section of the name); kept comments are left out.
  [[nodiscard]] std::vector<std::string_view> names(Text section) const &INISTORE_LIFETIMEBOUND {
    std::vector<std::string_view> names;
    if (ini_ != nullptr) {
      Listing listing{&names, false};
      listing.listed(listProperties(section.c_str(), &File::addName<iniProperty>, &listing));
    }
    return names;
  }
  std::vector<std::string_view> names(Text section) const && = delete;

  // The sections in order, a repeated name as often as it stands.
  Iterator<iniSection, Section> begin() const &noexcept {
    return Iterator<iniSection, Section>(first(), flags_);
  }
  Iterator<iniSection, Section> end() const &noexcept {
    return Iterator<iniSection, Section>(nullptr);
  }
  Iterator<iniSection, Section> begin() const && = delete;
  Iterator<iniSection, Section> end() const && = delete;

  // iniPropertyUpdateAs(): the property get() gives gets the value, or one is
  // added to the last section of that name, or a section of that name is
  // added first; get() then gives the value. False with errno set when the
  // C routine refuses (EINVAL for an empty File).
  [[nodiscard]] bool set(Text section, Text name, Text value) noexcept {
    dropIndex();
    return iniPropertyUpdateAs(ini_, flags_, section.c_str(), name.c_str(), value.c_str()) == 1;
  }

  // iniPropertyEraseAs(): removes every property of that name in every
  // section of that name; false (errno ENOENT) when there is none.
  [[nodiscard]] bool remove(Text section, Text name) noexcept {
    dropIndex();
    return iniPropertyEraseAs(ini_, flags_, section.c_str(), name.c_str()) == 1;
  }

  // iniSectionEraseAs(): removes every section of that name with its
  // properties; false (errno ENOENT) when there is none.
  [[nodiscard]] bool remove(Text section) noexcept {
    dropIndex();
    return iniSectionEraseAs(ini_, flags_, section.c_str()) == 1;
  }

  // iniFileWrite(): false with errno set when the file was not saved.
  [[nodiscard]] bool save(Text path) const noexcept {
    if (ini_ == nullptr) {
      errno = EINVAL;
      return false;
    }
    return iniFileWrite(ini_, path.c_str()) == 1;
  }

  // Makes the index anew; false with errno set (and no index) when
  // iniIndexCreateAs() refuses.
  [[nodiscard]] bool reindex() noexcept {
    dropIndex();
    if (ini_ == nullptr) {
      errno = EINVAL;
      return false;
    }
    index_ = iniIndexCreateAs(ini_, flags_);
    return index_ != nullptr;
  }

  void dropIndex() noexcept {
    if (index_ != nullptr) {
      iniIndexRelease(index_);
      index_ = nullptr;
    }
  }

 private:
  friend struct Read;

  const iniSection *first() const noexcept {
    return ini_ != nullptr ? ini_->firstSection : nullptr;
  }

  int listProperties(const char *section, int (*handler)(const iniProperty *, void *),
                     void *context) const noexcept {
    return iniPropertyListAs(ini_, flags_, section, handler, context);
  }

  // The handlers below run inside the C routines, which no exception may
  // cross: a std::bad_alloc stops the routine and is thrown again after it.
  struct Listing {
    std::vector<std::string_view> *names;
    bool failed;
    // After the C routine: a std::bad_alloc of a handler, or the routine's
    // own ENOMEM, is thrown; a section not found lists nothing.
    void listed(int result) const {
      if (failed || (result != 1 && errno == ENOMEM)) {
        throw std::bad_alloc();
      }
    }
  };

  // The handler of a listing: a section's or a property's name.
  template <class Record>
  static int addName(const Record *record, void *context) noexcept {
    auto &listing = *static_cast<Listing *>(context);
    try {
      listing.names->emplace_back(record->name);
    } catch (const std::bad_alloc &) {
      listing.failed = true;
      return 0;
    }
    return 1;
  }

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
      index_ = iniIndexCreateAs(ini_, flags_);
      errno = saved;
    }
  }

  iniFile *ini_ = nullptr;
  iniIndex *index_ = nullptr;
  int flags_ = 0;
};

struct [[nodiscard]] Read {
  File file;
  int fault = INI_FAULT_NONE;
  std::size_t line = 0;
  int error = 0;                 // errno of the read when it failed, else 0
  std::size_t cutTexts = 0;      // names and values stored cut to INI_TEXT_MAX
  std::size_t firstCutLine = 0;  // the line of the first of them; 0 for none

  explicit operator bool() const noexcept { return static_cast<bool>(file); }
  const char *reason() const noexcept { return iniFaultText(fault); }

 private:
  friend class File;
  static Read of(iniFile *ini, int flags, const iniReadReport &report) noexcept {
    Read outcome;
    outcome.error = ini != nullptr ? 0 : errno;
    outcome.file = File(ini, flags);
    outcome.fault = report.fault;
    outcome.line = report.line;
    outcome.cutTexts = report.cutTexts;
    outcome.firstCutLine = report.firstCutLine;
    if (outcome.file) {
      outcome.file.indexWhenLarge();
    }
    return outcome;
  }
};

inline Read File::parse(std::string_view text, int flags) noexcept {
  iniReadReport report{};
  iniFile *ini = iniFileParse(text.data(), text.size(), flags, &report);
  return Read::of(ini, flags, report);
}

inline Read File::read(Text path, int flags) noexcept {
  iniReadReport report{};
  iniFile *ini = iniFileRead(path.c_str(), flags, &report);
  return Read::of(ini, flags, report);
}

struct DocumentRead;

// An INI file's bytes as they are, looked up and edited by the text layer:
// get() answers as iniTextLookup() (the last occurrence, the whole value,
// continuation lines joined by LF), set() and remove() are iniTextSet() and
// iniTextRemove(), rename() changes only the names, and every other byte
// stays. The text is read with the flags given at the start (INI_READ_
// flags, as iniTextScan() takes them, and a profile's INI_DIALECT_ bits:
// get() then gives the value as the profile's owner reads it, set() writes
// it as the owner would, `dialectFlags(path)` picks the profile as the
// command does); it never has a fault, since a text at
// fault is not taken and the edits keep a text readable. Each edit makes the
// document's text anew, in one pass over it: a view from text() lasts until
// the next edit. Move-only; an edit opened by edit() holds the lock of the
// command's edits until the Document is destroyed.
class Document {
 public:
  // The flags the command reads with.
  static constexpr int kCommandFlags =
      INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;
  // The flags the command reads the file at path with by default: its
  // own and the profile that the file's name and folder pick
  // (iniDialectGuess()), plain when none does.
  static int dialectFlags(Text path) noexcept {
    const int bits = iniDialectGuess(path.c_str());
    return kCommandFlags | (bits > 0 ? bits : INI_DIALECT_PLAIN);
  }

  // An empty text, read with no flags.
  Document() noexcept = default;
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;
  Document(Document &&other) noexcept
      : text_(std::exchange(other.text_, nullptr)),
        length_(std::exchange(other.length_, 0)),
        flags_(std::exchange(other.flags_, 0)),
        edit_(std::exchange(other.edit_, nullptr)) {}
  Document &operator=(Document &&other) noexcept {
    if (this != &other) {
      reset();
      text_ = std::exchange(other.text_, nullptr);
      length_ = std::exchange(other.length_, 0);
      flags_ = std::exchange(other.flags_, 0);
      edit_ = std::exchange(other.edit_, nullptr);
    }
    return *this;
  }
  ~Document() { reset(); }

  // A copy of the text; refused (with the fault) when it has one.
  [[nodiscard]] static DocumentRead parse(std::string_view text, int flags = 0) noexcept;
  // The file's bytes, read whole; save(path) replaces the file later.
  [[nodiscard]] static DocumentRead read(Text path, int flags = 0) noexcept;
  // The file's bytes under the lock of the command's edits (iniEditBegin(),
  // waiting up to milliseconds for another edit; editFlags as it takes
  // them, INI_EDIT_CREATE for a missing file read as empty); save() then
  // replaces the very file read (iniEditCommit()).
  [[nodiscard]] static DocumentRead edit(Text path, int flags = 0, long milliseconds = 1000,
                                         int editFlags = 0) noexcept;

  // The text, valid until the next edit.
  [[nodiscard]] std::string_view text() const &noexcept INISTORE_LIFETIMEBOUND {
    return {text_ != nullptr ? text_ : "", length_};
  }
  std::string_view text() const && = delete;
  int flags() const noexcept { return flags_; }
  // Whether the Document holds a locked edit, which save() commits.
  bool editing() const noexcept { return edit_ != nullptr; }

  // The value readers take, whole; nullopt when there is none (an empty
  // value for a name without one).
  [[nodiscard]] std::optional<std::string> get(Text section, Text name) const {
    Value value{std::nullopt, false, flags_};
    if (iniTextLookup(text_, length_, flags_, section.c_str(), name.c_str(), &Document::joinLine,
                      &value, nullptr) != 1) {
      if (value.failed) {
        throw std::bad_alloc();
      }
      return std::nullopt;
    }
    return std::move(value.text);
  }
  [[nodiscard]] std::string get(Text section, Text name, std::string_view fallback) const {
    std::optional<std::string> value = get(section, name);
    return value ? std::move(*value) : std::string(fallback);
  }
  template <typename T>
  [[nodiscard]] Typed<T> get(Text section, Text name) const {
    Typed<T> typed;
    const std::optional<std::string> value = get(section, name);
    if (value) {
      const int saved = errno;
      typed.error = detail::convert(value->c_str(), typed.value);
      errno = saved;
    }
    return typed;
  }
  template <typename T, typename = std::enable_if_t<detail::kConverts<T>>>
  [[nodiscard]] T get(Text section, Text name, T fallback) const {
    return get<T>(section, name).value_or(fallback);
  }

  // Whether a section of that name is in the text (a header of it, or for
  // the empty name a property before the first header).
  [[nodiscard]] bool has(Text section) const noexcept {
    return lookup(section.c_str(), nullptr, nullptr, nullptr);
  }
  // Whether get() finds the property.
  [[nodiscard]] bool has(Text section, Text name) const noexcept {
    return lookup(section.c_str(), name.c_str(), nullptr, nullptr);
  }

  // The section names, each once as first spelt, in the order they first
  // appear; the empty name first when properties stand before the first
  // header.
  [[nodiscard]] std::vector<std::string> sections() const {
    std::vector<std::string> names;
    int stop = INI_LINE_BLANK;
    if (iniTextScan(text_, length_, flags_, &Document::beforeHeader, &stop, nullptr) != 1 &&
        stop != INI_LINE_SECTION) {
      names.emplace_back();
    }
    Listing listing{&names, false};
    const bool headless = !names.empty();
    lookup(nullptr, nullptr, &Document::addName, &listing);
    listing.rethrow();
    if (headless) {  // a header [] names the same section again
      const auto again = std::find(names.begin() + 1, names.end(), std::string());
      if (again != names.end()) {
        names.erase(again);
      }
    }
    return names;
  }

  // The names of the sections of that name, each once as first spelt, in
  // the order they first appear.
  [[nodiscard]] std::vector<std::string> names(Text section) const {
    std::vector<std::string> names;
    Listing listing{&names, false};
    lookup(section.c_str(), nullptr, &Document::addName, &listing);
    listing.rethrow();
    return names;
  }

  // iniTextSet(): the property get() gives gets the value in its line, or a
  // line is added to the last section of that name, or the section at the
  // end. False with errno as iniTextSet() sets it, and the text as it was.
  [[nodiscard]] bool set(Text section, Text name, Text value) noexcept {
    std::size_t length = 0;
    char *edited = iniTextSet(text_, length_, flags_, section.c_str(), name.c_str(), value.c_str(),
                              &length, nullptr);
    return take(edited, length);
  }

  // iniTextRemove(): every line of the name in every section of that name;
  // false with errno ENOENT when there is none.
  [[nodiscard]] bool remove(Text section, Text name) noexcept {
    std::size_t length = 0;
    char *edited =
        iniTextRemove(text_, length_, flags_, section.c_str(), name.c_str(), &length, nullptr);
    return take(edited, length);
  }

  // iniTextRemove(): every section of that name, with the comment lines
  // directly above its headers; false with errno ENOENT when there is none.
  [[nodiscard]] bool remove(Text section) noexcept {
    std::size_t length = 0;
    char *edited =
        iniTextRemove(text_, length_, flags_, section.c_str(), nullptr, &length, nullptr);
    return take(edited, length);
  }

  // iniTextRename(): renames every section of that name, the names compared
  // as get() compares them: only the names in their headers change. False
  // with errno, the text as it was: ENOENT when there is no such header,
  // EEXIST when a section is named newName already (unless it is the same
  // name, spelt otherwise), EINVAL when newName cannot stand as a section
  // name (iniTextCheck()), is empty, or section is empty.
  [[nodiscard]] bool rename(Text section, Text newName) noexcept {
    std::size_t length = 0;
    char *edited = iniTextRename(text_, length_, flags_, section.c_str(), nullptr, newName.c_str(),
                                 &length, nullptr);
    return take(edited, length);
  }

  // iniTextRename(): renames the property of that name in every section of
  // that name, the names compared as get() compares them: only the names in
  // its lines change. False with errno, the text as it was: ENOENT when
  // there is no such property, EEXIST when a property of those sections is
  // named newName already (unless it is the same name, spelt otherwise),
  // EINVAL when newName cannot stand as a name.
  [[nodiscard]] bool rename(Text section, Text name, Text newName) noexcept {
    std::size_t length = 0;
    char *edited = iniTextRename(text_, length_, flags_, section.c_str(), name.c_str(),
                                 newName.c_str(), &length, nullptr);
    return take(edited, length);
  }

  // Replaces the file at path with the text, as iniFileWrite() replaces it
  // (iniBytesSave()): atomically, its mode and owner kept.
  [[nodiscard]] bool save(Text path) const noexcept {
    return iniBytesSave(text_, length_, path.c_str()) == 1;
  }

  // Commits the text to the file of edit() (iniEditCommit()): the very file
  // read, under the lock; a text unchanged leaves the file untouched. False
  // with errno EINVAL when the Document holds no edit, or as iniEditCommit()
  // sets it; the edit may then be committed again.
  [[nodiscard]] bool save() noexcept {
    if (edit_ == nullptr) {
      errno = EINVAL;
      return false;
    }
    return iniEditCommit(edit_, text_, length_, nullptr) == 1;
  }

 private:
  friend struct DocumentRead;

  void reset() noexcept {
    std::free(text_);
    text_ = nullptr;
    length_ = 0;
    iniEditRelease(edit_);
    edit_ = nullptr;
  }

  // Takes an edit's result in place of the text.
  bool take(char *text, std::size_t length) noexcept {
    if (text == nullptr) {
      return false;
    }
    std::free(text_);
    text_ = text;
    length_ = length;
    return true;
  }

  bool lookup(const char *section, const char *name, int (*handler)(const iniLine *, void *),
              void *context) const noexcept {
    return iniTextLookup(text_, length_, flags_, section, name, handler, context, nullptr) == 1;
  }

  // The handlers below run inside the C routines, which no exception may
  // cross: a std::bad_alloc stops the routine and is thrown again after it.
  struct Value {
    std::optional<std::string> text;
    bool failed;
    int flags;
  };

  // Each line's part of the value as the profile's owner reads it
  // (iniLineDecode()): under plain its bytes, after a LF for a continuation.
  static int joinLine(const iniLine *line, void *context) noexcept {
    auto &value = *static_cast<Value *>(context);
    try {
      std::string &text = value.text ? *value.text : value.text.emplace();
      const std::size_t at = text.size();
      const std::size_t length = iniLineDecode(line, value.flags, nullptr, 0);
      text.resize(at + length);
      iniLineDecode(line, value.flags, &text[at], length);
    } catch (const std::bad_alloc &) {
      value.failed = true;
      return 0;
    }
    return 1;
  }

  struct Listing {
    std::vector<std::string> *names;
    bool failed;
    void rethrow() const {
      if (failed) {
        throw std::bad_alloc();
      }
    }
  };

  static int addName(const iniLine *line, void *context) noexcept {
    auto &listing = *static_cast<Listing *>(context);
    if (line->kind != INI_LINE_CONTINUATION) {
      try {
        listing.names->emplace_back(line->name, line->nameLength);
      } catch (const std::bad_alloc &) {
        listing.failed = true;
        return 0;
      }
    }
    return 1;
  }

  // Stops at the first header or the first property before it, and keeps
  // the kind of the line it stopped at.
  static int beforeHeader(const iniLine *line, void *context) noexcept {
    if (line->kind == INI_LINE_SECTION || line->kind == INI_LINE_PROPERTY ||
        line->kind == INI_LINE_BARE_NAME) {
      *static_cast<int *>(context) = line->kind;
      return 0;
    }
    return 1;
  }

  char *text_ = nullptr;  // malloc(), terminated; nullptr for the empty text
  std::size_t length_ = 0;
  int flags_ = 0;
  iniEdit *edit_ = nullptr;
};

// The outcome of Document::parse(), read() and edit(): the document when its
// text was read whole and has no fault; otherwise an empty document and the
// fault (an INI_FAULT_ value), its line and the errno, as for Read. part is
// the INI_EDIT_AT_ value of a refused edit().
struct [[nodiscard]] DocumentRead {
  Document document;
  int fault = INI_FAULT_NONE;
  std::size_t line = 0;
  int error = 0;
  std::size_t cutTexts = 0;  // what the store would cut; the document cuts nothing
  std::size_t firstCutLine = 0;
  int part = -1;  // INI_EDIT_AT_ value of a refused edit(); -1 otherwise
  bool read = false;

  explicit operator bool() const noexcept { return read; }
  const char *reason() const noexcept { return iniFaultText(fault); }

 private:
  friend class Document;

  // Takes a malloc() block holding the text (terminated), checks it.
  static DocumentRead of(char *text, std::size_t length, int flags, iniEdit *edit) noexcept {
    DocumentRead outcome;
    iniReadReport report{};
    if (iniTextScan(text, length, flags, nullptr, nullptr, &report) != 1) {
      outcome.error = errno;
      outcome.fault = report.fault;
      outcome.line = report.line;
      std::free(text);
      iniEditRelease(edit);
      return outcome;
    }
    outcome.cutTexts = report.cutTexts;
    outcome.firstCutLine = report.firstCutLine;
    outcome.document.text_ = text;
    outcome.document.length_ = length;
    outcome.document.flags_ = flags;
    outcome.document.edit_ = edit;
    outcome.read = true;
    return outcome;
  }

  static DocumentRead refused(int fault, int error) noexcept {
    DocumentRead outcome;
    outcome.fault = fault;
    outcome.error = error;
    return outcome;
  }

  static char *copyOf(const char *bytes, std::size_t length) noexcept {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy != nullptr) {
      if (length > 0) {
        std::memcpy(copy, bytes, length);
      }
      copy[length] = '\0';
    }
    return copy;
  }
};

inline DocumentRead Document::parse(std::string_view text, int flags) noexcept {
  char *copy = DocumentRead::copyOf(text.data(), text.size());
  if (copy == nullptr) {
    return DocumentRead::refused(INI_FAULT_NO_MEMORY, ENOMEM);
  }
  return DocumentRead::of(copy, text.size(), flags, nullptr);
}

inline DocumentRead Document::read(Text path, int flags) noexcept {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return DocumentRead::refused(INI_FAULT_IO, errno);
  }
  std::size_t size = 0;
  std::size_t room = 4096;
  char *text = static_cast<char *>(std::malloc(room + 1));
  int error = text == nullptr ? ENOMEM : 0;
  while (error == 0) {
    size += std::fread(text + size, 1, room - size, file);
    if (size < room) {
      if (std::ferror(file)) {
        error = errno != 0 ? errno : EIO;
      }
      break;
    }
    char *grown = static_cast<char *>(std::realloc(text, room * 2 + 1));
    if (grown == nullptr) {
      error = ENOMEM;
      break;
    }
    text = grown;
    room *= 2;
  }
  std::fclose(file);
  if (error != 0) {
    std::free(text);
    return DocumentRead::refused(error == ENOMEM ? INI_FAULT_NO_MEMORY : INI_FAULT_IO, error);
  }
  text[size] = '\0';
  return DocumentRead::of(text, size, flags, nullptr);
}

inline DocumentRead Document::edit(Text path, int flags, long milliseconds,
                                   int editFlags) noexcept {
  iniEditReport report{};
  iniEdit *edit = iniEditBegin(path.c_str(), editFlags, milliseconds, &report);
  if (edit == nullptr) {
    DocumentRead outcome = DocumentRead::refused(INI_FAULT_IO, errno);
    outcome.part = report.part;
    return outcome;
  }
  std::size_t length = 0;
  const char *bytes = iniEditRead(edit, &length);
  char *copy = bytes != nullptr ? DocumentRead::copyOf(bytes, length) : nullptr;
  if (copy == nullptr) {
    const int error = bytes != nullptr ? ENOMEM : errno;
    iniEditRelease(edit);
    return DocumentRead::refused(error == ENOMEM ? INI_FAULT_NO_MEMORY : INI_FAULT_IO, error);
  }
  return DocumentRead::of(copy, length, flags, edit);
}

}  // namespace inistore

#endif
