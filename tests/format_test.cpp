#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "alloc_hook.h"
#include "file_image.h"
#include "handle_contents.h"
#include "iniFormatWrite.h"
#include "iniText.h"

using inistore::detail::iniFormatWrite;
using inistore::detail::iniTextCopy;

namespace {

// The bytes iniFormatWrite() sends to a file, or nullopt with *error set to
// its errno when it gives 0.
std::optional<std::string> writtenText(const iniFile *ini, int *error) {
  const int fd = memfd_create("format-write", MFD_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
    return std::nullopt;
  }
  errno = 0;
  const int written = iniFormatWrite(ini, fd);
  *error = errno;
  std::optional<std::string> text;
  if (written == 1) {
    text.emplace();
    char chunk[65536];
    ssize_t got = 0;
    off_t at = 0;
    while ((got = pread(fd, chunk, sizeof chunk, at)) > 0) {
      text->append(chunk, static_cast<std::size_t>(got));
      at += got;
    }
    EXPECT_EQ(got, 0) << std::strerror(errno);
  } else {
    EXPECT_EQ(written, 0);
  }
  close(fd);
  return text;
}

std::string bytesFrom(int first, int last) {
  std::string text;
  for (int b = first; b <= last; ++b) {
    text += static_cast<char>(b);
  }
  return text;
}

const std::string kHighBytes = bytesFrom(0x80, 0xff);
const std::string k1000(INI_TEXT_MAX, 'a');
const std::string kBom = "\xEF\xBB\xBF";

struct FormatCase {
  const char *label;
  HandleContents handle;
  std::string text;
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.label; }

class Format : public ::testing::TestWithParam<FormatCase> {};

// The exact text, its length, one block left allocated, and the handle left
// alone; iniFormatWrite() sends the same bytes and allocates nothing.
TEST_P(Format, GivesTheExactText) {
  const FormatCase &c = GetParam();
  Handle ini = makeHandle(c.handle);
  ASSERT_TRUE(ini);
  const FileImage image(ini.get());

  alloc_hook::reset();
  std::size_t length = 12345;
  char *text = iniFileFormat(ini.get(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(alloc_hook::live(), 1);
  EXPECT_EQ(alloc_hook::failures(), 0u);
  EXPECT_EQ(std::string(text, length), c.text);
  EXPECT_EQ(text[length], '\0');
  std::free(text);
  EXPECT_EQ(alloc_hook::live(), 0);
  EXPECT_TRUE(image.unchanged());

  text = iniFileFormat(ini.get(), nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text, c.text);
  std::free(text);

  alloc_hook::reset();
  int error = 0;
  EXPECT_EQ(writtenText(ini.get(), &error), c.text) << std::strerror(error);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_TRUE(image.unchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Handles, Format,
    ::testing::Values(
        FormatCase{"NoSection", {}, ""},
        FormatCase{"OneSection",
                   {{"server", {{"host", "example.org"}, {"port", "8080"}}}},
                   "[server]\nhost=example.org\nport=8080\n"},
        FormatCase{"EmptySection", {{"empty", {}}}, "[empty]\n"},
        FormatCase{"SectionsApartByOneEmptyLine",
                   {{"a", {{"x", "1"}}}, {"b", {}}, {"c", {{"y", "2"}}}},
                   "[a]\nx=1\n\n[b]\n\n[c]\ny=2\n"},
        FormatCase{"FirstSectionUnnamedGoesWithoutHeader",
                   {{"", {{"top", "1"}}}, {"s", {{"k", "v"}}}},
                   "top=1\n\n[s]\nk=v\n"},
        FormatCase{"FirstSectionUnnamedAndEmpty", {{"", {}}, {"s", {}}}, "[]\n\n[s]\n"},
        FormatCase{"FirstSectionUnnamedBeginningWithBom",
                   {{"", {{kBom + "key", "v"}}}},
                   "[]\n" + kBom + "key=v\n"},
        FormatCase{"BomAfterTheFirstPropertyNeedsNoHeader",
                   {{"", {{"a", "1"}, {kBom + "b", "2"}}}},
                   "a=1\n" + kBom + "b=2\n"},
        FormatCase{"LaterSectionUnnamed",
                   {{"a", {}}, {"", {{"k", "v"}}}, {"", {}}},
                   "[a]\n\n[]\nk=v\n\n[]\n"},
        FormatCase{"KeptComments",
                   {{"", {{"; top", ""}, {"a", "1"}}},
                    {"s", {{"#LogLevel=info", ""}, {"#", ""}, {";", ""}, {"b", "2"}}}},
                   "; top\na=1\n\n[s]\n#LogLevel=info\n#\n;\nb=2\n"},
        FormatCase{
            "EmptyNameAndValue", {{"s", {{"", ""}, {"k", ""}, {"", "v"}}}}, "[s]\n=\nk=\n=v\n"},
        FormatCase{"InnerSpaceAndSigns",
                   {{"a b [c", {{"x y", "p = q ; r # s [t] \"u\""}, {"k;#", "=="}}}},
                   "[a b [c]\nx y=p = q ; r # s [t] \"u\"\nk;#===\n"},
        FormatCase{"TextsOf1000Characters",
                   {{k1000, {{k1000, k1000}}}},
                   "[" + k1000 + "]\n" + k1000 + "=" + k1000 + "\n"},
        FormatCase{"Bytes0x80To0xFF",
                   {{kHighBytes, {{kHighBytes, kHighBytes}}}},
                   "[" + kHighBytes + "]\n" + kHighBytes + "=" + kHighBytes + "\n"},
        FormatCase{"ControlCharactersInside",
                   {{"s", {{"a\x01z", "b\rc\td\x7f"}}}},
                   "[s]\na\x01z=b\rc\td\x7f\n"}),
    [](const auto &info) { return std::string(info.param.label); });

// A handle whose second section holds one property; each case then writes
// one of their fields directly, as a caller may, with a text that cannot read
// back the same. A text of INI_TEXT_MAX + 1 bytes fills the field with no
// terminator.
struct RefusedCase {
  const char *label;
  std::string section = "s";
  std::string name = "k";
  std::string value = "v";
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

void writeField(char (&field)[INI_TEXT_MAX + 1], const std::string &text) {
  ASSERT_LE(text.size(), sizeof field);
  std::memcpy(field, text.data(), text.size());
  if (text.size() < sizeof field) {
    field[text.size()] = '\0';
  }
}

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GivesNullAndEinvalAndLeavesNothingAllocated) {
  const RefusedCase &c = GetParam();
  Handle ini = makeHandle({{"first", {{"a", "1"}}}, {"x", {{"x", "x"}}}});
  ASSERT_TRUE(ini);
  iniSection *section = ini->lastSection;
  ASSERT_NO_FATAL_FAILURE(writeField(section->name, c.section));
  ASSERT_NO_FATAL_FAILURE(writeField(section->firstProperty->name, c.name));
  ASSERT_NO_FATAL_FAILURE(writeField(section->firstProperty->value, c.value));
  const FileImage image(ini.get());

  alloc_hook::reset();
  errno = 0;
  std::size_t length = 12345;
  EXPECT_EQ(iniFileFormat(ini.get(), &length), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(length, 12345u);
  EXPECT_EQ(alloc_hook::live(), 0);
  EXPECT_TRUE(image.unchanged());

  int error = 0;
  EXPECT_EQ(writtenText(ini.get(), &error), std::nullopt);
  EXPECT_EQ(error, EINVAL);
  EXPECT_TRUE(image.unchanged());
}

const std::string kNoTerminator(INI_TEXT_MAX + 1, 't');

INSTANTIATE_TEST_SUITE_P(
    Rules, Refused,
    ::testing::Values(RefusedCase{"SectionNameWithoutTerminator", kNoTerminator},
                      RefusedCase{"NameWithoutTerminator", "s", kNoTerminator},
                      RefusedCase{"ValueWithoutTerminator", "s", "k", kNoTerminator},
                      RefusedCase{"SectionNameWithLf", "a\nb"},
                      RefusedCase{"NameWithLf", "s", "a\nb"},
                      RefusedCase{"ValueWithLf", "s", "k", "a\nb"},
                      RefusedCase{"CommentWithLf", "s", "#a\nb", ""},
                      RefusedCase{"SectionNameBeginsWithSpace", " s"},
                      RefusedCase{"SectionNameEndsWithTab", "s\t"},
                      RefusedCase{"NameBeginsWithVerticalTab", "s", "\vk"},
                      RefusedCase{"NameEndsWithSpace", "s", "k "},
                      RefusedCase{"ValueBeginsWithFormFeed", "s", "k", "\fv"},
                      RefusedCase{"ValueEndsWithCr", "s", "k", "v\r"},
                      RefusedCase{"SectionNameWithBracket", "a]b"},
                      RefusedCase{"NameBeginsWithBracket", "s", "[k"},
                      RefusedCase{"SemicolonNameWithValue", "s", ";k", "v"},
                      RefusedCase{"HashNameWithValue", "s", "#k", "v"},
                      RefusedCase{"NameWithEquals", "s", "a=b"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(FormatRefusal, NullHandle) {
  errno = 0;
  std::size_t length = 7;
  EXPECT_EQ(iniFileFormat(nullptr, &length), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(length, 7u);
  errno = 0;
  EXPECT_EQ(iniFormatWrite(nullptr, STDOUT_FILENO), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(FormatRefusal, EmptyHeap) {
  Handle ini = makeHandle({{"s", {{"k", "v"}}}});
  ASSERT_TRUE(ini);
  alloc_hook::reset();
  alloc_hook::failAfter(0);
  errno = 0;
  EXPECT_EQ(iniFileFormat(ini.get(), nullptr), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(alloc_hook::live(), 0);
}

// 300 properties of 1,000-character values and names of 988 to 1,000
// characters, lines of the greatest lengths: a text of about 600 KB, far
// beyond the formatter's first block and the writer's buffer, so the block
// grows several times, the writer empties its buffer many times, and long
// lines meet the ends of both at many offsets.
class LongText : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string value(INI_TEXT_MAX, 'v');
    HandleContents contents{{"a", {}}, {"b", {}}};
    for (int i = 0; i < 300; ++i) {
      std::string name = std::to_string(i);
      name.insert(0, INI_TEXT_MAX - name.size() - i % 13, 'k');
      contents[i % 2].properties.emplace_back(name, value);
      std::string &text = i % 2 == 0 ? first : second;
      text += name + "=" + value + "\n";
    }
    expected = "[a]\n" + first + "\n[b]\n" + second;
    ini = makeHandle(contents);
    ASSERT_TRUE(ini);
  }

  std::string first;
  std::string second;
  std::string expected;
  Handle ini;
};

TEST_F(LongText, GrowsToTheWholeText) {
  alloc_hook::reset();
  std::size_t length = 0;
  char *text = iniFileFormat(ini.get(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_GT(alloc_hook::calls(), 2u);
  EXPECT_EQ(alloc_hook::live(), 1);
  EXPECT_EQ(length, expected.size());
  EXPECT_TRUE(std::string(text, length) == expected);
  EXPECT_EQ(text[length], '\0');
  std::free(text);

  int error = 0;
  const std::optional<std::string> written = writtenText(ini.get(), &error);
  ASSERT_TRUE(written) << std::strerror(error);
  EXPECT_TRUE(*written == expected);
}

// propertyCount is only a guess of the room ahead: counts far too large, too
// small or negative give the same text.
TEST_F(LongText, WrongCountsGiveTheSameText) {
  iniSection *a = ini->firstSection;
  iniSection *b = ini->lastSection;
  const std::int32_t kept[] = {a->propertyCount, b->propertyCount};
  for (const std::int32_t count : {INT32_MAX, 0, -5, 1}) {
    SCOPED_TRACE(count);
    a->propertyCount = count;
    b->propertyCount = count;
    std::size_t length = 0;
    char *text = iniFileFormat(ini.get(), &length);
    ASSERT_NE(text, nullptr) << std::strerror(errno);
    EXPECT_TRUE(std::string(text, length) == expected);
    std::free(text);
  }
  a->propertyCount = kept[0];
  b->propertyCount = kept[1];
}

// Every allocation of the walk fails in turn: each gives NULL and ENOMEM
// with nothing left allocated, until the walk needs no more.
TEST_F(LongText, EmptyHeapAtEveryGrowth) {
  for (std::size_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    alloc_hook::reset();
    alloc_hook::failAfter(after);
    errno = 0;
    char *text = iniFileFormat(ini.get(), nullptr);
    alloc_hook::cancelFailure();
    if (alloc_hook::failures() == 0) {
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(text == expected);
      std::free(text);
      ASSERT_GT(after, 2u);
      break;
    }
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(alloc_hook::live(), 0);
    ASSERT_LT(after, 64u);
  }
}

// A field found faulty once the block has grown and much of the text has
// been written: the formatter frees what it grew, the writer answers EINVAL
// after it has sent whole buffers.
TEST_F(LongText, RefusalFoundLate) {
  ini->lastSection->lastProperty->value[0] = ' ';
  alloc_hook::reset();
  errno = 0;
  EXPECT_EQ(iniFileFormat(ini.get(), nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_GT(alloc_hook::calls(), 2u);
  EXPECT_EQ(alloc_hook::live(), 0);

  const int fd = memfd_create("format-write", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(iniFormatWrite(ini.get(), fd), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_GT(lseek(fd, 0, SEEK_END), 0);
  close(fd);
}

TEST_F(LongText, WriteToAClosedDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(close(fds[1]), 0);
  errno = 0;
  EXPECT_EQ(iniFormatWrite(ini.get(), fds[1]), 0);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(iniFormatWrite(ini.get(), fds[0]), 0);
  EXPECT_EQ(errno, EBADF);
  close(fds[0]);
}

// With SIGPIPE ignored, a pipe whose reader has gone answers EPIPE; so it
// does when the reader goes after the first 64 KiB.
TEST_F(LongText, WriteToAPipeWithoutReader) {
  struct sigaction ignore {};
  struct sigaction kept {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &kept), 0);
  for (const std::size_t readFirst : {std::size_t{0}, std::size_t{65536}}) {
    SCOPED_TRACE(readFirst);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread reader([&] {
      std::string got(readFirst, '\0');
      std::size_t at = 0;
      while (at < readFirst) {
        const ssize_t n = read(fds[0], &got[at], readFirst - at);
        if (n <= 0) {
          break;
        }
        at += static_cast<std::size_t>(n);
      }
      EXPECT_TRUE(got == expected.substr(0, readFirst));
      close(fds[0]);
    });
    errno = 0;
    EXPECT_EQ(iniFormatWrite(ini.get(), fds[1]), 0);
    EXPECT_EQ(errno, EPIPE);
    reader.join();
    close(fds[1]);
  }
  ASSERT_EQ(sigaction(SIGPIPE, &kept, nullptr), 0);
}

// Lines of the greatest length after a first line of 3 to 2,001 bytes: the
// ends of the formatter's block (16, 32 and 64 KiB) and of the writer's
// buffer (64 KiB) fall at every offset within such a line, where a line that
// did not fit the room left would run past them; with 8 of them, one text
// ends exactly at the end of the first block, with no room left for its
// terminator unless the block grew.
TEST(FormatRoom, LongestLinesAtEveryOffset) {
  const std::string longest(INI_TEXT_MAX, 'x');
  for (const int lines : {8, 34}) {
    HandleContents contents{{"s", {{"a", ""}}}};
    for (int i = 0; i < lines; ++i) {
      contents[0].properties.emplace_back(longest, longest);
    }
    Handle ini = makeHandle(contents);
    ASSERT_TRUE(ini);
    iniProperty *first = ini->firstSection->firstProperty;
    std::string rest;
    for (const iniProperty *p = first->next; p != nullptr; p = p->next) {
      rest += std::string(p->name) + "=" + p->value + "\n";
    }
    for (std::size_t shift = 0; shift < 2 * INI_TEXT_MAX; ++shift) {
      const std::size_t value = std::min<std::size_t>(shift, INI_TEXT_MAX);
      const std::string name(1 + shift - value, 'n');
      iniTextCopy(first->name, name.c_str());
      iniTextCopy(first->value, std::string(value, 'v').c_str());
      const std::string expected = "[s]\n" + name + "=" + std::string(value, 'v') + "\n" + rest;
      std::size_t length = 0;
      char *text = iniFileFormat(ini.get(), &length);
      ASSERT_NE(text, nullptr) << lines << " " << shift;
      const bool same = std::string(text, length) == expected && text[length] == '\0';
      std::free(text);
      ASSERT_TRUE(same) << lines << " " << shift;
      int error = 0;
      const std::optional<std::string> written = writtenText(ini.get(), &error);
      ASSERT_TRUE(written && *written == expected)
          << lines << " " << shift << " " << std::strerror(error);
    }
  }
}

extern "C" void onSignal(int) {}

// The writer is interrupted again and again by a signal whose handler does
// not restart calls, while a slow reader drains the pipe: its writes come
// back short or with EINTR, and the reader still gets the whole text.
TEST_F(LongText, ShortWritesAndInterruptsCarryOn) {
  struct sigaction interrupt {};
  struct sigaction kept {};
  interrupt.sa_handler = onSignal;
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &kept), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
      usleep(50);
    }
  });
  const pthread_t writer = pthread_self();
  std::atomic<bool> done{false};
  std::thread pelter([&] {
    while (!done) {
      pthread_kill(writer, SIGUSR1);
      usleep(100);
    }
  });
  errno = 0;
  const int written = iniFormatWrite(ini.get(), fds[1]);
  const int error = errno;
  done = true;
  pelter.join();
  close(fds[1]);
  reader.join();
  close(fds[0]);
  ASSERT_EQ(sigaction(SIGUSR1, &kept, nullptr), 0);
  EXPECT_EQ(written, 1) << std::strerror(error);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// A property record that ends where a page that cannot be read begins; its
// value field has no terminator, and neither have the padding bytes after
// it: any read past the field runs into the page and faults.
TEST(FormatRefusal, ReadsNoFurtherThanTheField) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GE(page, static_cast<long>(sizeof(iniProperty)));
  auto *pages = static_cast<char *>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  char *end = pages + page;
  auto *property = reinterpret_cast<iniProperty *>(end - sizeof(iniProperty));
  char *value = property->value;
  std::memset(value, 'v', static_cast<std::size_t>(end - value));
  property->next = nullptr;
  property->prev = nullptr;
  std::memcpy(property->name, "k", 2);

  iniSection section{};
  std::memcpy(section.name, "s", 2);
  section.firstProperty = property;
  section.lastProperty = property;
  section.propertyCount = 1;
  iniFile ini{&section, &section, &section, 1, property};

  errno = 0;
  EXPECT_EQ(iniFileFormat(&ini, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);

  property->value[INI_TEXT_MAX] = '\0';
  std::optional<std::string> text = formatted(&ini);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "[s]\nk=" + std::string(INI_TEXT_MAX, 'v') + "\n");
  EXPECT_EQ(munmap(pages, 2 * page), 0);
}

}  // namespace
