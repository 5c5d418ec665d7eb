// inistore::Document: the file's bytes kept as they are through the text
// layer. Edits that change only what they were asked to, whole values,
// listings as the scan reads them, renames (a table of texts, with their
// refusals), reading and saving files, and the locked edit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inistore.hpp"

namespace {

// Runs inistore::Document against small INI texts and compares the resulting text with a literal,
// so that a stray change to spacing, comments or line order fails a test. In-memory cases start
// from parsed(), which turns a string and a set of flags into a Document; the flags carry the
// dialect bits that decide how names, quotes and continued lines are read. The rename cases come
// from a table, and the file cases share a fixture with a temporary directory. Refusals are
// checked by their errno, so errno is set to zero before the calls whose code matters.
constexpr int kFlags = inistore::Document::kCommandFlags;

// Takes the Document out of the read result. A failed parse is reported with its reason and line
// but does not stop the caller, because the fatal ASSERT macros cannot be used in a function that
// returns a value. The explicit move is needed since a member of a local is not moved by itself on
// return.
inistore::Document parsed(const std::string &text, int flags = kFlags) {
  inistore::DocumentRead read = inistore::Document::parse(text, flags);
  EXPECT_TRUE(read) << read.reason() << " on line " << read.line;
  return std::move(read.document);
}

// Holds the awkward shapes at once: [server] given twice in different case, port in both, a bare
// name, a value with a semicolon in it and a value continued on an indented line. Several tests
// compare against its exact bytes, so a change here also changes what they expect.
const char kText[] =
    "; the server\n"
    "[server]\n"
    "  host   =  example.org   ; not a comment\n"
    "port=80\n"
    "\n"
    "# paths\n"
    "[paths]\n"
    "root = /srv\n"
    "[Server]\n"
    "port = 81\n"
    "skip-dns\n"
    "motd = first\n"
    "  second\n";

TEST(Document, GetsAsReadersTake) {
  const inistore::Document doc = parsed(kText);
  // port is 80 under [server] and 81 under the later [Server]; the two headers are one section and
  // the last value wins.
  EXPECT_EQ(doc.get("server", "port"), "81");
  EXPECT_EQ(doc.get("SERVER", " host "), "example.org   ; not a comment");
  // A bare name is present with an empty value, which differs from the nullopt of a name that is
  // not there.
  EXPECT_EQ(doc.get("server", "skip-dns"), "");
  EXPECT_EQ(doc.get("server", "motd"), "first\nsecond");
  EXPECT_EQ(doc.get("server", "none"), std::nullopt);
  EXPECT_EQ(doc.get("none", "port"), std::nullopt);
  EXPECT_EQ(*doc.get<int>("server", "port"), 81);
  // The typed get keeps two failures apart: a value that is no number gives EINVAL, a missing name
  // gives absent(). The forms with a fallback below return it in both cases.
  EXPECT_EQ(doc.get<int>("server", "host").error, EINVAL);
  EXPECT_TRUE(doc.get<int>("server", "none").absent());
  EXPECT_EQ(doc.get("server", "none", 8080), 8080);
  EXPECT_EQ(doc.get("server", "host", 8080), 8080);
  EXPECT_EQ(doc.get("server", "none", "localhost"), "localhost");
  EXPECT_TRUE(doc.has("paths"));
  EXPECT_TRUE(doc.has("paths", "ROOT"));
  EXPECT_FALSE(doc.has("paths", "port"));
  EXPECT_FALSE(doc.has("nothing"));
  EXPECT_EQ(doc.text(), kText);  // reading changed nothing
}

// Values are whole: nothing is cut at the store's INI_TEXT_MAX.
TEST(Document, LongValuesAreWhole) {
  const std::string value(5000, 'v');
  inistore::DocumentRead read = inistore::Document::parse("[s]\nk = " + value + "\n");
  ASSERT_TRUE(read);
  EXPECT_EQ(read.cutTexts, 1U);  // what the store would have cut
  EXPECT_EQ(read.firstCutLine, 2U);
  EXPECT_EQ(read.document.get("s", "k"), value);
  ASSERT_TRUE(read.document.set("s", "k", value + "w"));
  EXPECT_EQ(read.document.get("s", "k")->size(), 5001U);
}

TEST(Document, ListingsAsTheScanReadsThem) {
  // The names before the first header and those under [] both belong to the section "", hence top
  // and q together. [A] continues [a]: X repeats x and is listed once in its first spelling, and
  // the bare y follows.
  const inistore::Document doc = parsed("top = 1\n[a]\nx = 1\n[B]\n[]\nq = 2\n[A]\nX = 2\ny\n");
  EXPECT_EQ(doc.sections(), (std::vector<std::string>{"", "a", "B"}));
  EXPECT_EQ(doc.names("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(doc.names(""), (std::vector<std::string>{"top", "q"}));
  EXPECT_TRUE(doc.names("none").empty());
  // With no name above the first header, "" takes its place from where [] stands, after a.
  EXPECT_EQ(parsed("[a]\n[]\n").sections(), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(inistore::Document().sections().empty());
}

// Every edit keeps every byte it was not asked to change.
TEST(Document, EditsKeepTheBytes) {
  inistore::Document doc = parsed(kText);
  // Of the two port lines the last is rewritten, the one get() reads; port=80 stays. The host edit
  // replaces the whole value, including the part after the semicolon, which is no comment under
  // these flags.
  ASSERT_TRUE(doc.set("server", "port", "82"));
  ASSERT_TRUE(doc.set("server", "host", "example.net"));
  ASSERT_TRUE(doc.remove("paths", "root"));
  ASSERT_TRUE(doc.set("new", "k", "v"));
  EXPECT_EQ(doc.text(),
            "; the server\n"
            "[server]\n"
            "  host   =  example.net\n"
            "port=80\n"
            "\n"
            "# paths\n"
            "[paths]\n"
            "[Server]\n"
            "port = 82\n"
            "skip-dns\n"
            "motd = first\n"
            "  second\n"
            "\n"
            "[new]\n"
            "k = v\n");
  // Both blocks of the section go, and with them the comment directly above the first header. "#
  // paths" stays because it stands above the next section's header.
  ASSERT_TRUE(doc.remove("server"));
  EXPECT_EQ(doc.text(), "# paths\n[paths]\n[new]\nk = v\n");
}

// Under a profile (its bits in the flags) get() gives what the owner reads
// and the edits write as the owner would: git's quotes and inline comments,
// python's continuation lines and the comment lines inside them.
TEST(Document, ReadsAndEditsUnderAProfile) {
  EXPECT_EQ(inistore::Document::dialectFlags(".git/config"), kFlags | INI_DIALECT_GIT);
  EXPECT_EQ(inistore::Document::dialectFlags("app.ini"), kFlags);
  // The backslash joins the two lines of name: the space before it and the one that starts the
  // next line both remain, giving "A  B" with two spaces.
  const std::string git = "[core]\n\thooksPath = \"/srv/a # b\" # shared\n\tname = A \\\n B\n";
  inistore::Document doc = parsed(git, inistore::Document::dialectFlags("x.gitconfig"));
  EXPECT_EQ(doc.flags() & INI_DIALECT_MASK, INI_DIALECT_GIT);
  EXPECT_EQ(doc.get("core", "hooksPath"), "/srv/a # b");
  EXPECT_EQ(doc.get("CORE", "name"), "A  B");
  // The new value holds a semicolon, so it must stay quoted, and the inline comment after it is
  // kept. The padded value needs quotes for its outer spaces, and replaces both lines of the old
  // one.
  ASSERT_TRUE(doc.set("core", "hooksPath", "/srv/c; d"));
  ASSERT_TRUE(doc.set("core", "name", " padded "));
  EXPECT_EQ(doc.text(), "[core]\n\thooksPath = \"/srv/c; d\" # shared\n\tname = \" padded \"\n");
  EXPECT_EQ(doc.get("core", "name"), " padded ");

  const std::string python = "[flake8]\nexclude =\n  # generated\n  build,\n  dist\nx = 1\n";
  inistore::Document cfg = parsed(python, kFlags | INI_DIALECT_PYTHON);
  // Nothing follows the equals sign on the first line, so the value begins with a line break; the
  // comment line between is left out of it, yet remove() takes that line away too.
  EXPECT_EQ(cfg.get("flake8", "exclude"), "\nbuild,\ndist");
  ASSERT_TRUE(cfg.remove("flake8", "exclude"));
  EXPECT_EQ(cfg.text(), "[flake8]\nx = 1\n");
  errno = 0;
  EXPECT_FALSE(cfg.set("flake8", "x", " spaced "));  // python has no spelling for it
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(cfg.text(), "[flake8]\nx = 1\n");
}

// PHP and Samba start a section anew when it is given again: names() lists
// what the owner keeps of it (Samba keeps its own parameters, forgets the
// parametric options), sections() each section once, where it first stood.
TEST(Document, ListingsOfARepeatedSectionUnderPhpAndSamba) {
  const std::string php = "[s]\na = 1\nb = 1\n[t]\n[s]\nc = 2\nb = 3\n";
  inistore::Document ini = parsed(php, kFlags | INI_DIALECT_PHP);
  // The second [s] replaces the first, so a is gone and the list is c, b in the order of the later
  // block.
  EXPECT_EQ(ini.names("s"), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"s", "t"}));
  EXPECT_EQ(ini.get("s", "a"), std::nullopt);
  EXPECT_EQ(ini.get("s", "b"), "3");
  const std::string samba =
      "[d]\npath = /a\nx:one = 1\n[global]\nx:g = 1\n[D]\nx:two = 2\n"
      "[GLOBAL]\nx:h = 1\n";
  inistore::Document smb = parsed(samba, kFlags | INI_DIALECT_SAMBA);
  // path survives the second [D] while x:one is dropped for x:two. The global section is not
  // started anew: x:g and x:h are both kept.
  EXPECT_EQ(smb.names("d"), (std::vector<std::string>{"path", "x:two"}));
  EXPECT_EQ(smb.names("global"), (std::vector<std::string>{"x:g", "x:h"}));
  EXPECT_EQ(smb.sections(), (std::vector<std::string>{"d", "global"}));
  EXPECT_EQ(smb.get("d", "path"), "/a");
  EXPECT_FALSE(smb.has("d", "x:one"));
}

// A refused edit leaves the text as it was and says why.
TEST(Document, RefusedEditsChangeNothing) {
  inistore::Document doc = parsed(kText);
  // A copy, so the comparison at the end does not depend on the Document's own storage.
  const std::string before(doc.text());
  struct Refusal {
    bool done;
    int error;
  };
  // The argument is evaluated before the body runs, so errno is read after the edit. The braces
  // below evaluate their elements in order, which keeps each errno next to its own call.
  auto attempt = [](bool done) { return Refusal{done, errno}; };
  errno = 0;
  const Refusal refusals[] = {
      attempt(doc.set("server", "bad=name", "v")), attempt(doc.set("server", "k", "two\nlines")),
      attempt(doc.set("a]b", "k", "v")),           attempt(doc.rename("server", "a]b")),
      attempt(doc.rename("server", "port", "[x")), attempt(doc.rename("", "top")),
      attempt(doc.rename("server", "")),
  };
  for (const Refusal &r : refusals) {
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.error, EINVAL);
  }
  errno = 0;
  EXPECT_FALSE(doc.remove("server", "none"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(doc.remove("none"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(doc.text(), before);
}

// One row of the rename table. An empty after marks a refusal, so a row cannot expect an empty
// text as a success; error is compared for refusals and ignored otherwise.
struct RenameCase {
  const char *label;
  std::string text;
  const char *section;
  const char *name;  // nullptr: the section is renamed
  const char *to;
  std::string after;  // empty: refused with error
  int error;
  int flags = kFlags;
};

// GoogleTest prints a failing parameter through this operator; without it the output would be a
// dump of the struct's bytes.
std::ostream &operator<<(std::ostream &out, const RenameCase &c) { return out << c.label; }

// A target that already exists is refused by the same comparison that finds names: [a] to B fails
// with EEXIST beside [b], yet server to Server passes, being the same section. In the git rows the
// word before the quotes ignores case and the quoted part does not, so [Remote "origin"] is
// renamed and [remote "Origin"] is left.
const RenameCase kRenames[] = {
    {"section_every_header", "[a] ; one\nk=1\n[b]\n[A]\nk=2\n", "a", nullptr, "c",
     "[c] ; one\nk=1\n[b]\n[c]\nk=2\n", 0},
    {"section_keeps_spacing", "  [ a ]  \nk=1\n", "a", nullptr, "long name",
     "  [ long name ]  \nk=1\n", 0},
    {"section_case_only", "[server]\n", "server", nullptr, "Server", "[Server]\n", 0},
    {"section_onto_another", "[a]\n[b]\n", "a", nullptr, "B", "", EEXIST},
    {"section_absent", "[a]\n", "b", nullptr, "c", "", ENOENT},
    {"name_in_every_section", "[s]\nk = 1\n[t]\nk = 9\n[S]\n  K=2\n", "s", "k", "key",
     "[s]\nkey = 1\n[t]\nk = 9\n[S]\n  key=2\n", 0},
    {"name_bare_and_continued", "[s]\nk\nk = a\n  b\n", "s", "k", "n", "[s]\nn\nn = a\n  b\n", 0},
    {"name_before_the_first_header", "k=1\n[s]\nk=2\n", "", "k", "n", "n=1\n[s]\nk=2\n", 0},
    {"name_onto_another", "[s]\na=1\nb=2\n", "s", "a", "B", "", EEXIST},
    {"name_other_section_is_free", "[s]\na=1\n[t]\nb=2\n", "s", "a", "b", "[s]\nb=1\n[t]\nb=2\n",
     0},
    {"name_absent", "[s]\na=1\n", "s", "b", "c", "", ENOENT},
    {"name_not_a_comment", "[s]\n;a\n", "s", ";a", "b", "", ENOENT},
    // Under a profile the names compare as its owner compares them, and a
    // name spelt longer or shorter than the one asked is renamed whole.
    {"git_subsection_keeps_case", "[remote \"Origin\"]\n[Remote \"origin\"]\n", "remote \"origin\"",
     nullptr, "remote \"o\"", "[remote \"Origin\"]\n[remote \"o\"]\n", 0, kFlags | INI_DIALECT_GIT},
    {"git_legacy_subsection", "[remote.origin]\n\turl = u\n", "remote \"origin\"", nullptr, "b",
     "[b]\n\turl = u\n", 0, kFlags | INI_DIALECT_GIT},
    {"samba_name_without_space", "[s]\nread only = 1\nx = 2\n", "S", "readonly", "ro",
     "[s]\nro = 1\nx = 2\n", 0, kFlags | INI_DIALECT_SAMBA},
    {"samba_name_with_space", "[s]\nreadonly = 1\nx = 2\n", "s", "Read Only", "ro",
     "[s]\nro = 1\nx = 2\n", 0, kFlags | INI_DIALECT_SAMBA},
    {"mysql_dash_is_low_line", "[mysqld]\nlog_bin = a\n", "MYSQLD", "log-bin", "binlog",
     "[mysqld]\nbinlog = a\n", 0, kFlags | INI_DIALECT_MYSQL},
    {"php_case_kept", "[s]\nA = 1\n", "s", "a", "b", "", ENOENT, kFlags | INI_DIALECT_PHP},
};

class DocumentRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(DocumentRename, ChangesOnlyTheNames) {
  const RenameCase &c = GetParam();
  inistore::Document doc = parsed(c.text, c.flags);
  errno = 0;
  // Two arguments rename a section, three rename a name inside one.
  const bool done =
      c.name != nullptr ? doc.rename(c.section, c.name, c.to) : doc.rename(c.section, c.to);
  if (c.after.empty()) {
    EXPECT_FALSE(done);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(doc.text(), c.text);
    return;
  }
  ASSERT_TRUE(done) << errno;
  EXPECT_EQ(doc.text(), c.after);
  if (c.name != nullptr) {
    // The old name must be gone, unless the row renames it to itself.
    EXPECT_FALSE(doc.has(c.section, c.name) && std::string_view(c.name) != c.to);
    EXPECT_TRUE(doc.has(c.section, c.to));
  } else {
    // The old section is not checked for absence, since after a change of case alone it is still
    // found under its old spelling.
    EXPECT_TRUE(doc.has(c.to));
  }
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DocumentRename, ::testing::ValuesIn(kRenames),
                         [](const auto &info) { return std::string(info.param.label); });

// Gives each test its own directory and a path in it where no file exists until the test writes
// one. TearDown() ignores a missing file, but rmdir() removes the directory only if nothing else
// was left inside.
class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(dir), nullptr);
    path = std::string(dir) + "/app.ini";
  }
  void TearDown() override {
    unlink(path.c_str());
    rmdir(dir);
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next call reads it. An existing file is replaced.
  void write(const std::string &text) const { std::ofstream(path, std::ios::binary) << text; }
  std::string contents() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // mkdtemp() writes the final name over the X characters, so this must be a writable array and
  // keep that ending.
  char dir[32] = "/tmp/inistore-doc-XXXXXX";
  std::string path;
};

TEST_F(DocumentFiles, ReadChangeSave) {
  write(kText);
  inistore::DocumentRead read = inistore::Document::read(path, kFlags);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.document.editing());
  ASSERT_TRUE(read.document.set("paths", "root", "/var"));
  ASSERT_TRUE(read.document.save(path));
  std::string expected = kText;
  expected.replace(expected.find("/srv"), 4, "/var");
  EXPECT_EQ(contents(), expected);
  errno = 0;
  // read() takes no lock and leaves nothing to commit to, so save() needs a path here; without one
  // it fails with EINVAL.
  EXPECT_FALSE(read.document.save());  // no edit to commit
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(DocumentFiles, ReadOutcomes) {
  inistore::DocumentRead missing = inistore::Document::read(path);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.fault, INI_FAULT_IO);
  EXPECT_EQ(missing.error, ENOENT);

  write("[s]\na = 1\nbroken\n");
  // Without the flag for bare names, a line with no equals sign stops the parse, and the line
  // number counts from 1. The same file is accepted once the flag is given.
  inistore::DocumentRead bad = inistore::Document::read(path);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(bad.line, 3U);
  EXPECT_EQ(bad.error, EBADMSG);
  EXPECT_TRUE(inistore::Document::read(path, INI_READ_BARE_NAMES));  // a name there

  write(std::string(100000, '\n') + "[s]\nk = v\n");  // beyond the first block
  inistore::DocumentRead large = inistore::Document::read(path);
  ASSERT_TRUE(large);
  EXPECT_EQ(large.document.get("s", "k"), "v");
  // 100000 line breaks, 4 bytes of header and 6 of the entry make 100010.
  EXPECT_EQ(large.document.text().size(), 100010U);
}

// The locked edit: a second edit of the file waits for the first, save()
// commits to the very file read, and the lock goes with the Document.
TEST_F(DocumentFiles, LockedEdit) {
  write("[s]\nk = 1\n");
  {
    inistore::DocumentRead first = inistore::Document::edit(path, kFlags);
    ASSERT_TRUE(first) << first.error;
    EXPECT_TRUE(first.document.editing());
    // The 0 makes the call give up at once rather than wait; this thread holds the first lock
    // itself and could not release it while waiting. part tells at which step the edit failed.
    inistore::DocumentRead second = inistore::Document::edit(path, kFlags, 0);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.error, EWOULDBLOCK);
    EXPECT_EQ(second.part, INI_EDIT_AT_BUSY);
    ASSERT_TRUE(first.document.set("s", "k", "2"));
    ASSERT_TRUE(first.document.save());
    EXPECT_EQ(contents(), "[s]\nk = 2\n");
  }
  {
    // Succeeds without waiting because the block above has ended and destroyed first, releasing
    // its lock. This block ends for the same reason before the file is edited again below.
    inistore::DocumentRead again = inistore::Document::edit(path, kFlags, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.document.get("s", "k"), "2");
  }

  unlink(path.c_str());
  EXPECT_EQ(inistore::Document::edit(path).error, ENOENT);
  // Editing a missing file fails with ENOENT unless INI_EDIT_CREATE is given, which starts from an
  // empty text.
  inistore::DocumentRead made = inistore::Document::edit(path, 0, 0, INI_EDIT_CREATE);
  ASSERT_TRUE(made) << made.error << " " << made.part;
  EXPECT_EQ(made.document.text(), "");
  ASSERT_TRUE(made.document.set("s", "k", "v"));
  ASSERT_TRUE(made.document.save());
  EXPECT_EQ(contents(), "[s]\nk=v\n");
}

TEST(Document, MovedFromIsEmpty) {
  inistore::Document doc = parsed("[s]\nk = v\n");
  inistore::Document other = std::move(doc);
  EXPECT_EQ(doc.text(), "");  // NOLINT(bugprone-use-after-move): the moved-from state
  EXPECT_EQ(other.get("s", "k"), "v");
  // The emptied Document can still be edited: set() adds both the header and the name, with no
  // blank line before the first section.
  ASSERT_TRUE(doc.set("t", "n", "1"));
  EXPECT_EQ(doc.text(), "[t]\nn=1\n");
}

}  // namespace
