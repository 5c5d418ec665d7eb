// Uses of inistore.hpp that must not compile, one for each CASE; CASE 0 is
// the same code used rightly and must compile, so that a failure of another
// case is its own. Built by compile_fail.cmake.
#include <string>

#include "inistore.hpp"

int main() {
  inistore::Read read = inistore::File::parse("[s]\nn = 1\n");
  inistore::File &file = read.file;
  inistore::Document document;
  int result = 0;
  (void)file;
#if CASE == 0
  result += file.get("s", "n") ? 1 : 0;
  result += *file.get<int>("s", "n");
  result += file.set("s", "n", "0") ? 1 : 0;
  result += file.save("/dev/null") ? 1 : 0;
  for (const inistore::Section section : file) {
    result += static_cast<int>(section.size());
  }
  result += static_cast<int>(document.text().size());
  result += inistore::File::parse("[s]\nn = 1\n").file.get<int>("s", "n", 0);  // a value
#elif CASE == 1   // a view of a temporary File
  std::optional<std::string_view> n = inistore::File::read("app.ini").file.get("s", "n");
  result += n ? 1 : 0;
#elif CASE == 3   // a property of a temporary File
  result += inistore::File::parse("[s]\nn = 1\n").file.lookup("s", "n") != nullptr;
#elif CASE == 4   // the text of a temporary Document
  result += static_cast<int>(inistore::Document::parse("").document.text().size());
#elif CASE == 5   // the listing of a temporary File
  result += static_cast<int>(inistore::File::parse("[s]\n").file.sections().size());
#elif CASE == 6   // 0 would be a null pointer, an empty value
  result += file.set("s", "n", 0) ? 1 : 0;
#elif CASE == 7   // nor is nullptr a text
  result += file.get("s", nullptr) ? 1 : 0;
#elif CASE == 8   // get<T> converts to numbers and truth values only
  result += static_cast<int>(file.get<std::string>("s", "n").value.size());
#elif CASE == 9   // a char is no number
  result += file.get<char>("s", "n").value;
#elif CASE == 10  // a result that says whether the file was saved, ignored
  file.save("/dev/null");
#elif CASE == 11  // a fallback view of a temporary File
  result += static_cast<int>(inistore::File::parse("").file.get("s", "n", "x").size());
#endif
  return result;
}
