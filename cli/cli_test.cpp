// Runs the inistore command (INISTORE_COMMAND, the built binary) on small files
// in a scratch directory and checks its status, its standard output and error,
// and every file of the directory afterwards.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

const char kCommand[] = INISTORE_COMMAND;

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A file of the scratch directory: its text, or for a symbolic link the path
// it names.
struct Entry {
  std::string name;
  std::string text;
  bool link = false;
};
using Listing = std::map<std::string, std::string>;

Listing listingOf(const std::vector<Entry> &entries) {
  Listing listing;
  for (const Entry &entry : entries) {
    listing[entry.name] = entry.link ? "-> " + entry.text : entry.text;
  }
  return listing;
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch directory "work" where the command runs, and beside it "io" for
// its standard output and error; removed with all it holds.
class Scratch {
 public:
  Scratch() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/inistore-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    root_ = pattern;
    work_ = root_ + "/work";
    io_ = root_ + "/io";
    EXPECT_EQ(mkdir(work_.c_str(), 0700), 0);
    EXPECT_EQ(mkdir(io_.c_str(), 0700), 0);
  }
  ~Scratch() {
    if (!root_.empty()) {
      nftw(
          root_.c_str(),
          [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
    }
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  std::string path(const std::string &name) const { return work_ + "/" + name; }

  void put(const std::vector<Entry> &entries) const {
    for (const Entry &entry : entries) {
      if (entry.link) {
        ASSERT_EQ(symlink(entry.text.c_str(), path(entry.name).c_str()), 0);
      } else {
        writeFile(path(entry.name), entry.text);
      }
    }
  }

  // Every name in the directory with its text, or "-> target" for a link.
  Listing listing() const {
    Listing listing;
    DIR *dir = opendir(work_.c_str());
    if (dir == nullptr) {
      ADD_FAILURE() << "opendir " << work_;
      return listing;
    }
    while (const dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      struct stat st {};
      lstat(path(name).c_str(), &st);
      if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(4096);
        const ssize_t length = readlink(path(name).c_str(), target.data(), target.size());
        listing[name] = "-> " + std::string(target.data(), length > 0 ? length : 0);
      } else {
        listing[name] = S_ISDIR(st.st_mode) ? "<directory>" : readFile(path(name));
      }
    }
    closedir(dir);
    return listing;
  }

  // Starts the command in the work directory with stdin from /dev/null;
  // slot names its output files. With limitFileSize it runs under a file
  // size limit of 512 bytes, with SIGXFSZ ignored, so that a save fails.
  pid_t start(const std::vector<std::string> &args, int slot, bool limitFileSize = false,
              const std::string &stdoutPath = "") const {
    std::vector<std::string> words{kCommand};
    if (limitFileSize) {
      words = {"/bin/sh", "-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"", kCommand};
    }
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const std::string out = stdoutPath.empty() ? outPath(slot) : stdoutPath;
    const std::string err = errPath(slot);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "posix_spawn: " << std::strerror(error);
    return error == 0 ? pid : -1;
  }

  // The result of a started command, once it has ended (status is -1 when
  // it was killed by a signal).
  Result finish(pid_t pid, int slot) const {
    Result result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      ADD_FAILURE() << "waitpid";
      return result;
    }
    return collect(status, slot);
  }

  Result collect(int status, int slot) const {
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath(slot));
    result.err = readFile(errPath(slot));
    return result;
  }

  Result run(const std::vector<std::string> &args, bool limitFileSize = false) const {
    return finish(start(args, 0, limitFileSize), 0);
  }

 private:
  std::string outPath(int slot) const { return io_ + "/out-" + std::to_string(slot); }
  std::string errPath(int slot) const { return io_ + "/err-" + std::to_string(slot); }

  std::string root_;
  std::string work_;
  std::string io_;
};

// The usage the command prints for --help.
const std::string &helpText() {
  static const std::string text = [] {
    Scratch scratch;
    return scratch.run({"--help"}).out;
  }();
  return text;
}

std::string withUsage(std::string text) {
  const std::string mark = "{usage}";
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) {
    text.replace(at, mark.size(), helpText());
  }
  return text;
}

TEST(InistoreHelp, NamesEveryCommandTheRewriteAndTheStatuses) {
  std::string help = helpText();
  ASSERT_EQ(help.rfind("usage: inistore get FILE SECTION [NAME]\n", 0), 0u) << help;
  for (std::size_t at; (at = help.find("\n ")) != std::string::npos;) {
    help.replace(at, 2, " ");
  }
  std::replace(help.begin(), help.end(), '\n', ' ');
  for (const char *phrase :
       {"inistore set FILE SECTION NAME VALUE", "inistore del FILE SECTION [NAME]",
        "inistore check FILE", "inistore format FILE", "blank lines and spacing",
        "keep the comments", "Exit status: 0"}) {
    EXPECT_NE(help.find(phrase), std::string::npos) << phrase;
  }
}

const std::string kServer =
    "# servers\n"
    "[server]\n"
    "; the main one\n"
    "host = example.org\n"
    "port=8080\n"
    "\n"
    "[client]\n"
    "retries=3\n";

const std::string kLong(1001, 'x');
const std::string kLongest(1000, 'y');
const std::string kCut = "[a]\nlong=" + kLong + "\nx=1\n";
const std::string kFault = "[a]\nx=1\nbroken\n";
const std::string kBig = "[s]\nk=" + std::string(600, 'b') + "\n";

struct Case {
  const char *label;
  std::vector<Entry> before;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  std::optional<std::vector<Entry>> after;  // nullopt: the directory as before
  bool limitFileSize = false;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.label; }

class InistoreCommand : public ::testing::TestWithParam<Case> {};

TEST_P(InistoreCommand, GivesStatusOutputAndFiles) {
  const Case &c = GetParam();
  Scratch scratch;
  scratch.put(c.before);
  const Result result = scratch.run(c.args, c.limitFileSize);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, withUsage(c.out));
  EXPECT_EQ(result.err, withUsage(c.err));
  EXPECT_EQ(scratch.listing(), listingOf(c.after ? *c.after : c.before));
}

const std::nullopt_t kUnchanged = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Usage, InistoreCommand,
    ::testing::Values(
        Case{"Help", {}, {"--help"}, 0, "{usage}", "", kUnchanged},
        Case{"HelpShort", {}, {"-h"}, 0, "{usage}", "", kUnchanged},
        Case{"NoCommand", {}, {}, 2, "", "inistore: no command given\n{usage}", kUnchanged},
        Case{"UnknownCommand",
             {{"f.ini", kServer}},
             {"frob", "f.ini"},
             2,
             "",
             "inistore: unknown command 'frob'\n{usage}",
             kUnchanged},
        Case{"GetWithoutSection",
             {{"f.ini", kServer}},
             {"get", "f.ini"},
             2,
             "",
             "inistore: get takes FILE SECTION [NAME]\n{usage}",
             kUnchanged},
        Case{"SetWithoutValue",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port"},
             2,
             "",
             "inistore: set takes FILE SECTION NAME VALUE\n{usage}",
             kUnchanged},
        Case{"DelWithTooMany",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", "port", "8080"},
             2,
             "",
             "inistore: del takes FILE SECTION [NAME]\n{usage}",
             kUnchanged},
        Case{"CheckWithTwoFiles",
             {{"f.ini", kServer}},
             {"check", "f.ini", "f.ini"},
             2,
             "",
             "inistore: check takes FILE\n{usage}",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Get, InistoreCommand,
    ::testing::Values(
        Case{"Value",
             {{"f.ini", kServer}},
             {"get", "f.ini", "server", "port"},
             0,
             "8080\n",
             "",
             kUnchanged},
        Case{"TrimmedAndCaseInsensitive",
             {{"f.ini", kServer}},
             {"get", "f.ini", " SERVER ", "\tHost "},
             0,
             "example.org\n",
             "",
             kUnchanged},
        Case{"SectionWithoutItsComments",
             {{"f.ini", kServer}},
             {"get", "f.ini", "server"},
             0,
             "host=example.org\nport=8080\n",
             "",
             kUnchanged},
        Case{"FirstOfRepeatedNames",
             {{"f.ini", "[a]\nx=1\nx=2\n[A]\ny=3\n"}},
             {"get", "f.ini", "a", "x"},
             0,
             "1\n",
             "",
             kUnchanged},
        Case{"OnlyInTheFirstSectionOfTheName",
             {{"f.ini", "[a]\nx=1\nx=2\n[A]\ny=3\n"}},
             {"get", "f.ini", "a", "y"},
             1,
             "",
             "",
             kUnchanged},
        Case{"AbsentSection",
             {{"f.ini", kServer}},
             {"get", "f.ini", "proxy", "port"},
             1,
             "",
             "",
             kUnchanged},
        Case{"AbsentSectionListed",
             {{"f.ini", kServer}},
             {"get", "f.ini", "proxy"},
             1,
             "",
             "",
             kUnchanged},
        Case{"CommentIsNoProperty",
             {{"f.ini", kServer}},
             {"get", "f.ini", "server", "; the main one"},
             1,
             "",
             "",
             kUnchanged},
        Case{"MissingFile",
             {},
             {"get", "missing.ini", "server", "port"},
             2,
             "",
             "inistore: missing.ini: No such file or directory\n",
             kUnchanged},
        Case{"Fault",
             {{"f.ini", kFault}},
             {"get", "f.ini", "a", "x"},
             2,
             "",
             "inistore: f.ini:3: property line without '='\n",
             kUnchanged},
        Case{"CutTextWarned",
             {{"f.ini", kCut}},
             {"get", "f.ini", "a", "x"},
             0,
             "1\n",
             "inistore: f.ini:2: warning: text longer than 1000 characters, read cut\n",
             kUnchanged},
        Case{"NameTooLong",
             {{"f.ini", kServer}},
             {"get", "f.ini", "server", kLong},
             2,
             "",
             "inistore: f.ini: NAME longer than 1000 characters\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Set, InistoreCommand,
    ::testing::Values(
        Case{"ReplacesKeepingComments",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", "9090"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini",
                                 "# servers\n\n[server]\n; the main one\nhost=example.org\n"
                                 "port=9090\n\n[client]\nretries=3\n"}}},
        Case{"AppendsProperty",
             {{"f.ini", "[server]\nhost=a\n\n[client]\nretries=3\n"}},
             {"set", "f.ini", "server", "port", "80"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[server]\nhost=a\nport=80\n\n[client]\nretries=3\n"}}},
        Case{"AppendsSection",
             {{"f.ini", "[server]\nhost=a\n"}},
             {"set", "f.ini", "Logging", "level", "debug"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[server]\nhost=a\n\n[Logging]\nlevel=debug\n"}}},
        Case{"TrimsAndMatchesAsStored",
             {{"f.ini", "[client]\nretries=3\n"}},
             {"set", "f.ini", " CLIENT ", " Retries\t", "  7 "},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[client]\nretries=7\n"}}},
        Case{"ValueKeepsEqualsAndSemicolon",
             {{"f.ini", "[a]\n"}},
             {"set", "f.ini", "a", "cmd", "x=y ; z"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[a]\ncmd=x=y ; z\n"}}},
        Case{"LongestValueWithSpaceAround",
             {{"f.ini", "[a]\n"}},
             {"set", "f.ini", "a", "k", "  " + kLongest + "\t"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[a]\nk=" + kLongest + "\n"}}},
        Case{"CreatesMissingFile",
             {},
             {"set", "new.ini", "s", "k", "v"},
             0,
             "",
             "",
             std::vector<Entry>{{"new.ini", "[s]\nk=v\n"}}},
        Case{"MissingDirectory",
             {},
             {"set", "no/f.ini", "s", "k", "v"},
             2,
             "",
             "inistore: no/f.ini: No such file or directory\n",
             kUnchanged},
        Case{"ThroughSymbolicLink",
             {{"real.ini", "[s]\nk=1\n"}, {"link.ini", "real.ini", true}},
             {"set", "link.ini", "s", "k", "2"},
             0,
             "",
             "",
             std::vector<Entry>{{"real.ini", "[s]\nk=2\n"}, {"link.ini", "real.ini", true}}},
        Case{"ThroughDanglingSymbolicLink",
             {{"link.ini", "real.ini", true}},
             {"set", "link.ini", "s", "k", "v"},
             0,
             "",
             "",
             std::vector<Entry>{{"real.ini", "[s]\nk=v\n"}, {"link.ini", "real.ini", true}}},
        Case{"RefusesCutText",
             {{"f.ini", kCut}},
             {"set", "f.ini", "a", "x", "2"},
             2,
             "",
             "inistore: f.ini:2: text longer than 1000 characters, which a rewrite would cut; "
             "file left alone\n",
             kUnchanged},
        Case{"RefusesFault",
             {{"f.ini", kFault}},
             {"set", "f.ini", "a", "x", "2"},
             2,
             "",
             "inistore: f.ini:3: property line without '='\n",
             kUnchanged},
        Case{"RefusesLongValue",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", " " + kLong},
             2,
             "",
             "inistore: f.ini: VALUE longer than 1000 characters\n",
             kUnchanged},
        Case{"RefusesLongSectionBeforeMakingTheFile",
             {},
             {"set", "new.ini", kLong, "k", "v"},
             2,
             "",
             "inistore: new.ini: SECTION longer than 1000 characters\n",
             kUnchanged},
        Case{"RefusesNameWithEquals",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "a=b", "v"},
             2,
             "",
             "inistore: f.ini: NAME cannot hold '='\n",
             kUnchanged},
        Case{"RefusesNameOfAComment",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", " #port", "v"},
             2,
             "",
             "inistore: f.ini: NAME cannot begin with ';' or '#', which begin a comment\n",
             kUnchanged},
        Case{"RefusesNameOfAHeader",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "[port", "v"},
             2,
             "",
             "inistore: f.ini: NAME cannot begin with '['\n",
             kUnchanged},
        Case{"RefusesSectionWithBracket",
             {{"f.ini", kServer}},
             {"set", "f.ini", "a]b", "k", "v"},
             2,
             "",
             "inistore: f.ini: SECTION cannot hold ']'\n",
             kUnchanged},
        Case{"RefusesLineFeed",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "k", "one\ntwo"},
             2,
             "",
             "inistore: f.ini: SECTION, NAME and VALUE cannot hold a line feed\n",
             kUnchanged},
        Case{"WriteFailureLeavesFile",
             {{"f.ini", kBig}},
             {"set", "f.ini", "s", "k2", "v"},
             2,
             "",
             "inistore: f.ini: File too large\n",
             kUnchanged,
             true},
        Case{"WriteFailureLeavesNoNewFile",
             {},
             {"set", "new.ini", "s", "k", std::string(600, 'v')},
             2,
             "",
             "inistore: new.ini: File too large\n",
             kUnchanged,
             true}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Del, InistoreCommand,
    ::testing::Values(
        Case{"Property",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", "HOST"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini",
                                 "# servers\n\n[server]\n; the main one\nport=8080\n\n"
                                 "[client]\nretries=3\n"}}},
        Case{"FirstOfRepeatedNames",
             {{"f.ini", "[a]\nx=1\nx=2\n"}},
             {"del", "f.ini", "a", "x"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[a]\nx=2\n"}}},
        Case{"Section",
             {{"f.ini", kServer}},
             {"del", "f.ini", " Server"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "# servers\n\n[client]\nretries=3\n"}}},
        Case{"AbsentProperty",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", "user"},
             1,
             "",
             "",
             kUnchanged},
        Case{"AbsentSection",
             {{"f.ini", kServer}},
             {"del", "f.ini", "proxy"},
             1,
             "",
             "",
             kUnchanged},
        Case{"CommentIsNoProperty",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", ";the main one"},
             1,
             "",
             "",
             kUnchanged},
        Case{"MissingFile",
             {},
             {"del", "missing.ini", "server"},
             2,
             "",
             "inistore: missing.ini: No such file or directory\n",
             kUnchanged},
        Case{"RefusesCutText",
             {{"f.ini", kCut}},
             {"del", "f.ini", "a", "x"},
             2,
             "",
             "inistore: f.ini:2: text longer than 1000 characters, which a rewrite would cut; "
             "file left alone\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    CheckAndFormat, InistoreCommand,
    ::testing::Values(
        Case{"CheckWhole", {{"f.ini", kServer}}, {"check", "f.ini"}, 0, "", "", kUnchanged},
        Case{"CheckWarnsOfCutTexts",
             {{"f.ini", "[a]\nlong=" + kLong + "\nx=1\n[" + kLong + "]\n"}},
             {"check", "f.ini"},
             0,
             "",
             "inistore: f.ini:2: warning: text longer than 1000 characters, read cut "
             "(the first of 2)\n",
             kUnchanged},
        Case{"CheckUnclosedSection",
             {{"f.ini", "x=1\n[a\n"}},
             {"check", "f.ini"},
             2,
             "",
             "inistore: f.ini:2: section header without ']'\n",
             kUnchanged},
        Case{"CheckTextAfterSection",
             {{"f.ini", "[a]\nx=1\n\n[b] c\n"}},
             {"check", "f.ini"},
             2,
             "",
             "inistore: f.ini:4: text after the ']' of a section header\n",
             kUnchanged},
        Case{"CheckNul",
             {{"f.ini", std::string("[a]\nx=1\0\n", 9)}},
             {"check", "f.ini"},
             2,
             "",
             "inistore: f.ini:2: NUL byte\n",
             kUnchanged},
        Case{"CheckMissingFile",
             {},
             {"check", "missing.ini"},
             2,
             "",
             "inistore: missing.ini: No such file or directory\n",
             kUnchanged},
        Case{"CheckDirectory",
             {},
             {"check", "."},
             2,
             "",
             "inistore: .: Is a directory\n",
             kUnchanged},
        Case{"Format",
             {{"f.ini", "  [ a ]  \r\nx = 1 \r\n\n\n; note\n[b]\n"}},
             {"format", "f.ini"},
             0,
             "[a]\nx=1\n; note\n\n[b]\n",
             "",
             kUnchanged},
        Case{"FormatEmpty", {{"f.ini", ""}}, {"format", "f.ini"}, 0, "", "", kUnchanged},
        Case{"FormatFault",
             {{"f.ini", kFault}},
             {"format", "f.ini"},
             2,
             "",
             "inistore: f.ini:3: property line without '='\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(InistoreOutput, FailedWriteOfTheValueIsAnError) {
  Scratch scratch;
  scratch.put({{"f.ini", kServer}});
  const Result result =
      scratch.finish(scratch.start({"get", "f.ini", "server", "port"}, 0, false, "/dev/full"), 0);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: standard output: No space left on device\n");
}

// The lines of a file, sorted.
std::vector<std::string> sortedLines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class InistoreConcurrentSets : public ::testing::TestWithParam<bool> {};

// Each set holds the lock from its read to its write, so that none of them
// writes over another's property; with no file, they also race to make it.
TEST_P(InistoreConcurrentSets, SixteenAtOnceLoseNothing) {
  constexpr int kProcesses = 16;
  Scratch scratch;
  if (GetParam()) {
    scratch.put({{"f.ini", "[s]\n"}});
  }
  std::vector<pid_t> pids;
  std::vector<std::string> expected{"[s]"};
  for (int i = 0; i < kProcesses; ++i) {
    const std::string name = "k" + std::to_string(i);
    pids.push_back(scratch.start({"set", "f.ini", "s", name, "v" + std::to_string(i)}, i));
    expected.push_back(name + "=v" + std::to_string(i));
  }
  for (int i = 0; i < kProcesses; ++i) {
    const Result result = scratch.finish(pids[i], i);
    EXPECT_EQ(result.status, 0) << i;
    EXPECT_EQ(result.err, "") << i;
  }
  std::sort(expected.begin(), expected.end());
  const Listing listing = scratch.listing();
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(sortedLines(listing.at("f.ini")), expected);
}

INSTANTIATE_TEST_SUITE_P(OnOneFile, InistoreConcurrentSets, ::testing::Values(true, false),
                         [](const auto &info) {
                           return std::string(info.param ? "Existing" : "Missing");
                         });

// Waits until /proc/locks shows pid waiting for a lock on the file inode, or
// until pid ends; gives whether it waits, and the wait status in *ended.
bool waitsForLock(pid_t pid, ino_t inode, int *ended) {
  for (int polls = 0; polls < 60000; ++polls) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string id, arrow, kind, mode, access, holder, device;
      fields >> id >> arrow >> kind >> mode >> access >> holder >> device;
      if (arrow == "->" && holder == std::to_string(pid) &&
          device.substr(device.rfind(':') + 1) == std::to_string(inode)) {
        return true;
      }
    }
    if (waitpid(pid, ended, WNOHANG) == pid) {
      return false;
    }
    usleep(1000);
  }
  ADD_FAILURE() << "process " << pid << " neither waited for the lock nor ended";
  return false;
}

ino_t inodeOf(int fd) {
  struct stat st {};
  EXPECT_EQ(fstat(fd, &st), 0);
  return st.st_ino;
}

// Saves text as a save does: a new file renamed over the path.
void replace(const Scratch &scratch, const std::string &text) {
  writeFile(scratch.path("f.ini.new"), text);
  ASSERT_EQ(rename(scratch.path("f.ini.new").c_str(), scratch.path("f.ini").c_str()), 0);
}

int lockedOpen(const Scratch &scratch) {
  const int fd = open(scratch.path("f.ini").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX), 0);
  return fd;
}

// A set that waited for the lock while another process saved the file holds,
// once granted, a lock on a file that the path no longer names. It must lock
// the file now at the path, and wait for that lock when another process
// holds it, before it reads.
TEST(InistoreLock, SetWaitingWhileTheFileIsReplacedLocksTheNewFile) {
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  const int first = lockedOpen(scratch);
  const pid_t set = scratch.start({"set", "f.ini", "s", "b", "2"}, 0);
  int ended = 0;
  ASSERT_TRUE(waitsForLock(set, inodeOf(first), &ended)) << "set did not wait for the lock";

  // Another editor saves and, before the first lock goes, locks the new file.
  replace(scratch, "[s]\na=1\nc=3\n");
  const int second = lockedOpen(scratch);
  close(first);
  const bool waited = waitsForLock(set, inodeOf(second), &ended);
  if (!waited) {
    close(second);
    FAIL() << "set went on with a lock on the replaced file: " << scratch.collect(ended, 0).err
           << scratch.listing().at("f.ini");
  }
  replace(scratch, "[s]\na=1\nc=3\nd=4\n");
  close(second);

  const Result result = scratch.finish(set, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[s]\na=1\nc=3\nd=4\nb=2\n"}}));
}

// The lock goes with the process that held it, however it ended, and no
// lock file is left to stop the next set.
TEST(InistoreLock, LockOfAKilledProcessDoesNotBlock) {
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open(scratch.path("f.ini").c_str(), O_RDONLY);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0) {
      raise(SIGKILL);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  const Result result = scratch.run({"set", "f.ini", "s", "b", "2"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[s]\na=1\nb=2\n"}}));
}

}  // namespace
