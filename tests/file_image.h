// A byte copy of a handle and of every record reachable from it, shared by
// the tests and the fuzzer to show that a refused call changed nothing.
#ifndef INISTORE_TESTS_FILE_IMAGE_H
#define INISTORE_TESTS_FILE_IMAGE_H

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "inistore.h"

// Byte copies of a handle and of every section and property reachable from
// it. A call that left all of them as they were cannot have linked anything
// new into the handle either: every link would be a field of one of them.
class FileImage {
 public:
  explicit FileImage(const iniFile *ini) {
    add(ini);
    for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
      add(s);
      for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
        add(p);
      }
    }
  }

  bool unchanged() const {
    for (const auto &[record, bytes] : records) {
      if (std::memcmp(record, bytes.data(), bytes.size()) != 0) {
        return false;
      }
    }
    return true;
  }

 private:
  template <typename Record>
  void add(const Record *record) {
    records.emplace_back(record,
                         std::string(reinterpret_cast<const char *>(record), sizeof *record));
  }

  std::vector<std::pair<const void *, std::string>> records;
};

#endif
