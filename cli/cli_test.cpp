// Runs the inistore command (INISTORE_COMMAND, the built binary) on small files
// in a scratch directory and checks its status, its standard output and error,
// and every file of the directory afterwards.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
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
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protected_symlinks.h"
#include "small_file_system.h"

// Handed to posix_spawn() in Scratch::start(), so that the command sees the same environment as
// the test.
extern char **environ;

namespace {

const char kCommand[] = INISTORE_COMMAND;

// The words that run a program of the build on this machine before the
// command's path: none, or in a cross build the emulator.
#ifndef INISTORE_COMMAND_EMULATOR
#define INISTORE_COMMAND_EMULATOR
#endif
// With the macro defined as nothing the braces are empty and so is the vector; start() then
// inserts no words before the command.
const std::vector<std::string> kEmulator = {INISTORE_COMMAND_EMULATOR};

// A file that cannot be opened gives an empty text and no failure, so a test that expects "" does
// not tell an empty file from an absent one; listing() does, since it goes by the names in the
// directory. Binary mode keeps CR LF and NUL bytes as they are.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. ASSERT_TRUE returns from this function alone, so after a failure
// the calling test goes on, with the failure recorded.
void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A file of the scratch directory: its text, or for a symbolic link the path
// it names.
struct Entry {
  // Tests fill this by position, so the order of the fields matters: {"link.ini", "real.ini",
  // true} is a link, {"fifo", "", false, true} a FIFO.
  std::string name;
  std::string text;
  bool link = false;
  bool fifo = false;
};
using Listing = std::map<std::string, std::string>;

// Renders what a test expects in the same notation as Scratch::listing(), so that the two maps can
// be compared with ==. A FIFO's text is ignored, and a link {"link.ini", "real.ini", true} becomes
// "-> real.ini". The map sorts by name, so the order of the entries does not matter.
Listing listingOf(const std::vector<Entry> &entries) {
  Listing listing;
  for (const Entry &entry : entries) {
    listing[entry.name] = entry.fifo ? "<fifo>" : entry.link ? "-> " + entry.text : entry.text;
  }
  return listing;
}

// status stays -1 unless the command ended by itself with an exit status, so a crash or a failed
// start cannot pass for one of the statuses 0, 1 and 2.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch directory "work" where the command runs, and beside it "io" for
// its standard output and error; removed with all it holds.
class Scratch {
 public:
  // If mkdtemp() fails, root_ stays empty, which tells the destructor that there is nothing to
  // remove. The test goes on with the failure recorded, as a constructor cannot use ASSERT.
  Scratch() {
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would name a directory right under
    // "/". mkdtemp() writes the chosen name over the six X in place, which is why pattern is not
    // const.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/inistore-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    root_ = pattern;
    work_ = root_ + "/work";
    io_ = root_ + "/io";
    // The output files live outside work_, so that listing() shows just what the command and the
    // test put there.
    EXPECT_EQ(mkdir(work_.c_str(), 0700), 0);
    EXPECT_EQ(mkdir(io_.c_str(), 0700), 0);
  }
  ~Scratch() {
    if (!root_.empty()) {
      // FTW_DEPTH visits what a directory holds before the directory, since remove() fails on one
      // that is not empty. FTW_PHYS visits links themselves, so a link to a file elsewhere is
      // unlinked and its target is left alone.
      nftw(
          root_.c_str(),
          [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
    }
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  // Joins the texts without checking them: name may hold a slash, as in "ro/f.ini", or leave the
  // directory, as saysItWaits() does with "../io/err-0".
  std::string path(const std::string &name) const { return work_ + "/" + name; }
  const std::string &work() const { return work_; }

  // Lets other users pass through to the work directory.
  void openToOthers() const {
    // Both directories were made with mode 0700. Others may now pass through and list them but
    // still not create files there. The io directory stays closed, which does no harm to
    // runAsNobody(): the output files are opened before setpriv changes the user.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(work_.c_str(), 0755), 0);
  }
  // Commands from now on run as uid 65534 (through setpriv), from a copy of
  // the command in the scratch directory (made reachable by openToOthers()):
  // the build tree may lie where that user cannot go, as in a checkout in
  // root's home or in a directory of mode 0700. An empty result when they can
  // run it; else why not.
  std::string runAsNobody() {
    const std::string bin = root_ + "/bin";
    const std::string copy = bin + "/inistore";
    // The chmod() is needed because the umask may take bits from the mode given to mkdir(), and
    // uid 65534 must be able to pass through bin.
    if (mkdir(bin.c_str(), 0755) != 0 || chmod(bin.c_str(), 0755) != 0) {
      return "mkdir " + bin + ": " + std::strerror(errno);
    }
    {
      // The inner block closes the copy before it is run: Linux refuses to execute a file that is
      // still open for writing (ETXTBSY). A source that could not be opened shows as !in, a failed
      // write as a failed flush().
      std::ifstream in(kCommand, std::ios::binary);
      std::ofstream out(copy, std::ios::binary | std::ios::trunc);
      out << in.rdbuf();
      if (!in || !out.flush()) {
        return std::string("cannot copy ") + kCommand + " to " + copy;
      }
    }
    if (chmod(copy.c_str(), 0755) != 0) {
      return "chmod " + copy + ": " + std::strerror(errno);
    }
    // From here on start() uses the copy and puts setpriv in front of it. The supplementary groups
    // are cleared as well, since those of root could otherwise still grant access that the test
    // means to be denied.
    command_ = copy;
    runner_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    // A trial run through the same path as later ones shows whether setpriv exists and uid 65534
    // can reach and execute the copy. The caller skips its test on a text, so that an unsuitable
    // machine does not count as a failure.
    const Result probe = run({"--version"});
    if (probe.status != 0) {
      return "uid 65534 cannot run " + copy + " (status " + std::to_string(probe.status) +
             "): " + probe.err;
    }
    return "";
  }
  // Commands from now on get fd as their descriptor 3.
  void inherit(int fd) { inherited_ = fd; }

  // Makes the entries in the order given. A link's text is used as its target unchanged, so it is
  // read relative to the link's own directory and need not exist, which is how tests make dangling
  // links. A directory named in an entry must be there already.
  void put(const std::vector<Entry> &entries) const {
    for (const Entry &entry : entries) {
      if (entry.link) {
        ASSERT_EQ(symlink(entry.text.c_str(), path(entry.name).c_str()), 0);
      } else if (entry.fifo) {
        ASSERT_EQ(mkfifo(path(entry.name).c_str(), 0644), 0);
      } else {
        writeFile(path(entry.name), entry.text);
      }
    }
  }

  // Every name in the directory with its text, or "-> target" for a link.
  Listing listing() const {
    Listing listing;
    // Reads the names from the directory itself and not from a list of expected ones, so that a
    // leftover lock file or temporary file shows up as an extra entry and fails the comparison.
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
      // lstat() describes a link and not what it names, so that links are listed as links and a
      // dangling one is no error.
      struct stat st {};
      lstat(path(name).c_str(), &st);
      if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(4096);
        const ssize_t length = readlink(path(name).c_str(), target.data(), target.size());
        // readlink() writes no terminator, so the text is cut to the length it gives; a failure
        // (-1) gives an empty target.
        listing[name] = "-> " + std::string(target.data(), length > 0 ? length : 0);
      } else {
        // A FIFO is recognised by its type and not read, as opening one for reading waits for a
        // writer. A directory is listed by name alone: what it holds is not compared, and tests
        // that use subdirectories read the files there themselves.
        listing[name] = S_ISDIR(st.st_mode)    ? "<directory>"
                        : S_ISFIFO(st.st_mode) ? "<fifo>"
                                               : readFile(path(name));
      }
    }
    closedir(dir);
    return listing;
  }

  // Starts the command in the work directory with stdin from /dev/null;
  // slot names its output files. With limitFileSize it runs under a file
  // size limit of 512 bytes, so that a save fails (the command ignores
  // SIGXFSZ itself).
  pid_t start(const std::vector<std::string> &args, int slot, bool limitFileSize = false,
              const std::string &stdoutPath = "") const {
    // The words run from the outermost program to the innermost: setpriv if set, the shell that
    // sets the limit, the emulator if there is one, the command, its arguments. Each of them
    // executes the rest, so the limit and the user hold for the command.
    std::vector<std::string> words = runner_;
    if (limitFileSize) {
      // The word after the script becomes $0 and the others "$@", so the command's arguments pass
      // through without being split or expanded again. exec keeps the process id, so that finish()
      // waits for the command and not for a shell, and && stops it from running without the limit.
      words.insert(words.end(), {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""});
    }
    words.insert(words.end(), kEmulator.begin(), kEmulator.end());
    words.push_back(command_);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
      // These pointers lead into the strings of words, which must not change or go away before
      // posix_spawn() has been called.
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const std::string out = stdoutPath.empty() ? outPath(slot) : stdoutPath;
    const std::string err = errPath(slot);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions take effect in the order added, in the new process alone: the test's own working
    // directory stays as it is, and tests that start several commands need no coordination.
    // Arguments such as "f.ini" are then found in the work directory.
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inherited_ >= 0) {
      // Descriptor 3 stays open across the exec although the test opened fd with O_CLOEXEC.
      posix_spawn_file_actions_adddup2(&actions, inherited_, 3);
    }
    pid_t pid = -1;
    // posix_spawn() gives the error number as its result and does not set errno, hence
    // strerror(error). It does not search PATH, so argv[0] must be a path. A failure gives -1,
    // which finish() takes as a command that was not started.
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
    // A command that hangs (in open() of a FIFO, on a lock) is ended after a
    // minute, as a failure.
    pid_t ended = 0;
    // Polls about once a millisecond with WNOHANG, since a plain waitpid() could hang the whole
    // test run. At poll 60000 the process is killed once and the loop goes on until waitpid() has
    // collected it, so no zombie is left. A negative pid skips the loop.
    for (int polls = 0; pid >= 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++polls) {
      if (polls == 60000) {
        ADD_FAILURE() << "the command did not end within a minute";
        kill(pid, SIGKILL);
      }
      usleep(1000);
    }
    // Reached when start() gave -1 or the process was already collected elsewhere; the Result then
    // keeps its status of -1.
    if (pid < 0 || ended != pid) {
      ADD_FAILURE() << "waitpid";
      return result;
    }
    return collect(status, slot);
  }

  // To be called after the process has ended, as its output files are complete only then. A death
  // by signal has no exit status and gives -1, with whatever was written before it still read.
  Result collect(int status, int slot) const {
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath(slot));
    result.err = readFile(errPath(slot));
    return result;
  }

  // Uses slot 0, whose output files start() truncates, so runs one after another do not mix; the
  // texts of an earlier Result were already copied out.
  Result run(const std::vector<std::string> &args, bool limitFileSize = false) const {
    return finish(start(args, 0, limitFileSize), 0);
  }

 private:
  std::string outPath(int slot) const { return io_ + "/out-" + std::to_string(slot); }
  std::string errPath(int slot) const { return io_ + "/err-" + std::to_string(slot); }

  std::string root_;
  std::string work_;
  std::string io_;
  std::string command_ = kCommand;
  // Empty by default, so that the command runs as the user of the test; runAsNobody() fills it.
  std::vector<std::string> runner_;
  // -1 stands for none; 0 and above is duplicated to descriptor 3 by start().
  int inherited_ = -1;
};

// The usage the command prints for --help.
const std::string &helpText() {
  // The command runs once, at the first call, and later calls give the same text. As "{usage}"
  // expands to this, the cases Help and HelpShort show that both options print the same; what the
  // text says is checked by the InistoreHelp test.
  static const std::string text = [] {
    Scratch scratch;
    return scratch.run({"--help"}).out;
  }();
  return text;
}

// {usage} stands for the whole help, {hint} for the line that ends a usage
// error.
std::string withUsage(std::string text) {
  // Replaces the first occurrence of each mark and leaves a text without marks as it is, so it can
  // be applied to the expected output of every case. Tests that do not go through it write the
  // hint out in full.
  for (const auto &[mark, meant] :
       {std::pair<std::string, std::string>{"{usage}", helpText()},
        std::pair<std::string, std::string>{"{hint}", "Try 'inistore --help' for more.\n"}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) {
      text.replace(at, mark.size(), meant);
    }
  }
  return text;
}

TEST(InistoreHelp, NamesEveryCommandWhatIsKeptAndTheStatuses) {
  std::string help = helpText();
  // rfind() with position 0 can match at the start alone, so this asks whether the help begins
  // with the line.
  ASSERT_EQ(help.rfind("usage: inistore [--wait SECONDS] get FILE [SECTION [NAME]]\n", 0), 0u)
      << help;
  // Turns line ends into spaces, so that a phrase can be found although the help wraps inside it.
  // A line feed followed by a space goes first, so that the pair becomes one space and not two.
  // Each pass removes a line feed, which ends the loop.
  for (std::size_t at; (at = help.find("\n ")) != std::string::npos;) {
    help.replace(at, 2, " ");
  }
  std::replace(help.begin(), help.end(), '\n', ' ');
  for (const char *phrase :
       {"inistore [--wait SECONDS] get --all FILE SECTION NAME",
        "inistore [--wait SECONDS] set FILE SECTION NAME VALUE [NAME VALUE]...",
        "inistore [--wait SECONDS] set FILE SECTION [NAME]",
        "inistore [--wait SECONDS] del FILE SECTION [NAME]...",
        "inistore [--wait SECONDS] rename FILE SECTION [NAME] NEW",
        "inistore [--wait SECONDS] merge FILE [SNIPPET|-]",
        "--format=lines|sh|json",
        "--diff",
        "--dry-run",
        "--existing[=file|section|name]",
        "--list[=SEP]",
        "inistore check FILE",
        "inistore format FILE",
        "merge3 [--in-place | --diff | --dry-run]",
        "OURS BASE|- THEIRS",
        "--version",
        "every byte they were not asked to change",
        "continuation lines",
        "--wait SECONDS",
        "not a regular file",
        "Exit status: 0"}) {
    // EXPECT and not ASSERT, so that one run reports each phrase the help lacks.
    EXPECT_NE(help.find(phrase), std::string::npos) << phrase;
  }
}

// The usual input: a comment before the first header and one inside a section, "=" with and
// without spaces around it, and a blank line between the sections. An edit that reformatted a line
// it was not asked to touch would show as a difference.
const std::string kServer =
    "# servers\n"
    "[server]\n"
    "; the main one\n"
    "host = example.org\n"
    "port=8080\n"
    "\n"
    "[client]\n"
    "retries=3\n";

// One character more than the 1,000 that format keeps of a text, so format cuts it while get, set
// and check take it whole.
const std::string kLong(1001, 'x');
const std::string kLongest(1000, 'y');
// The long value comes before x, so that an edit of x has to pass it and write it back whole.
const std::string kCut = "[a]\nlong=" + kLong + "\nx=1\n";
const std::string kFault = "[a]\nx=1\n[broken\n";
// 607 bytes, more than the 512 that limitFileSize allows, so that saving it again with one more
// property must fail.
const std::string kBig = "[s]\nk=" + std::string(600, 'b') + "\n";

// One run of the command and all that is expected of it. out and err may hold the marks of
// withUsage(). label becomes part of the test's name, for which GoogleTest takes letters, digits
// and underscores. A case that leaves out limitFileSize runs without the limit.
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

// GoogleTest finds this by its name and prints the label for a parameter; otherwise it would dump
// the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.label; }

class InistoreCommand : public ::testing::TestWithParam<Case> {};

// Every case gets a directory of its own, so cases cannot affect one another and may run in any
// order. The four results are checked independently, so that a wrong status still shows the
// message that came with it.
TEST_P(InistoreCommand, GivesStatusOutputAndFiles) {
  const Case &c = GetParam();
  Scratch scratch;
  scratch.put(c.before);
  const Result result = scratch.run(c.args, c.limitFileSize);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, withUsage(c.out));
  EXPECT_EQ(result.err, withUsage(c.err));
  // Compares the whole directory and not just the edited file: a lock file or temporary file left
  // behind fails the case, and so does a file made by a command that was refused.
  EXPECT_EQ(scratch.listing(), listingOf(c.after ? *c.after : c.before));
}

// Spells out in a case that the directory must be as before, rather than leaving the field empty.
const std::nullopt_t kUnchanged = std::nullopt;

// Wrong calls give status 2, a message on standard error that ends in the hint, and nothing on
// standard output, while asking for help or the version is a success. Several cases have a valid
// f.ini at hand, so that they would show an edit made before the arguments were found wrong. In
// SetWithAValueWithoutItsName the words after the section are port, 80, host: an odd count above
// one leaves host without a value, and port must not be set either.
INSTANTIATE_TEST_SUITE_P(
    Usage, InistoreCommand,
    ::testing::Values(
        Case{"Help", {}, {"--help"}, 0, "{usage}", "", kUnchanged},
        Case{"HelpShort", {}, {"-h"}, 0, "{usage}", "", kUnchanged},
        Case{"NoCommand", {}, {}, 2, "", "inistore: no command given\n{hint}", kUnchanged},
        Case{"UnknownCommand",
             {{"f.ini", kServer}},
             {"frob", "f.ini"},
             2,
             "",
             "inistore: unknown command 'frob'\n{hint}",
             kUnchanged},
        Case{"GetWithoutFile",
             {{"f.ini", kServer}},
             {"get"},
             2,
             "",
             "inistore: get takes FILE [SECTION [NAME]], or --all FILE SECTION NAME\n{hint}",
             kUnchanged},
        Case{"GetAllWithoutName",
             {{"f.ini", kServer}},
             {"get", "--all", "f.ini", "server"},
             2,
             "",
             "inistore: get takes FILE [SECTION [NAME]], or --all FILE SECTION NAME\n{hint}",
             kUnchanged},
        Case{"Version", {}, {"--version"}, 0, "inistore " INISTORE_VERSION "\n", "", kUnchanged},
        Case{"SetWithoutSection",
             {{"f.ini", kServer}},
             {"set", "f.ini"},
             2,
             "",
             "inistore: set takes FILE SECTION [NAME [VALUE [NAME VALUE]...]]\n{hint}",
             kUnchanged},
        Case{"SetWithAValueWithoutItsName",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", "80", "host"},
             2,
             "",
             "inistore: set takes FILE SECTION [NAME [VALUE [NAME VALUE]...]]\n{hint}",
             kUnchanged},
        Case{"DelWithoutSection",
             {{"f.ini", kServer}},
             {"del", "f.ini"},
             2,
             "",
             "inistore: del takes FILE SECTION [NAME]...\n{hint}",
             kUnchanged},
        Case{"WaitWithoutSeconds",
             {{"f.ini", kServer}},
             {"--wait", "soon", "set", "f.ini", "s", "k", "v"},
             2,
             "",
             "inistore: --wait takes a whole number of seconds\n{hint}",
             kUnchanged},
        Case{"WaitWithoutCommand",
             {},
             {"--wait", "5"},
             2,
             "",
             "inistore: no command given\n{hint}",
             kUnchanged},
        Case{"CheckWithTwoFiles",
             {{"f.ini", kServer}},
             {"check", "f.ini", "f.ini"},
             2,
             "",
             "inistore: check takes FILE\n{hint}",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

// Status 1 with no output at all means absent; status 2 comes with a message. Sections of one name
// count as one whatever their case: in InEverySectionOfTheName [a] has y=0 and the later [A] has
// y=3, so 3 is given, while [b] does not count. LongNameMatchedWhole has two names with the same
// first 1,001 characters, of which just the second is asked for. The last case reads /dev/stdin,
// which start() opens on /dev/null: an empty text in which the section is absent.
INSTANTIATE_TEST_SUITE_P(
    Get, InistoreCommand,
    ::testing::Values(Case{"Value",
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
                      Case{"LastOfRepeatedNames",
                           {{"f.ini", "[a]\nx=1\nx=2\n[b]\nx=3\n"}},
                           {"get", "f.ini", "a", "x"},
                           0,
                           "2\n",
                           "",
                           kUnchanged},
                      Case{"InEverySectionOfTheName",
                           {{"f.ini", "[a]\nx=1\ny=0\n[b]\ny=2\n[A]\ny=3\n"}},
                           {"get", "f.ini", "a", "y"},
                           0,
                           "3\n",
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
                           "inistore: f.ini:3: section header without ']'\n",
                           kUnchanged},
                      Case{"LongValueWhole",
                           {{"f.ini", kCut}},
                           {"get", "f.ini", "a", "long"},
                           0,
                           kLong + "\n",
                           "",
                           kUnchanged},
                      Case{"LongNameMatchedWhole",
                           {{"f.ini", "[a]\n" + kLong + "y=1\n" + kLong + "=2\n"}},
                           {"get", "f.ini", "a", kLong},
                           0,
                           "2\n",
                           "",
                           kUnchanged},
                      Case{"EmptyFileHasNoSection",
                           {{"f.ini", ""}},
                           {"get", "f.ini", "", "k"},
                           1,
                           "",
                           "",
                           kUnchanged},
                      Case{"FromAFileThatIsNotRegular",
                           {},
                           {"get", "/dev/stdin", "s", "k"},
                           1,
                           "",
                           "",
                           kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

// A set changes the one line it is asked for or refuses with status 2 and leaves the directory as
// it was. Names that could not be read back, such as "a=b", "[port" or " #port", are refused
// before anything is written. NameOf250Bytes leaves no room for the 14 bytes of ".inistore-lock"
// in the 255 that a file name can have on common Linux file systems, and must still succeed. The
// last two cases run under the file size limit: the old file stays whole, and a new one is not
// left behind.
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
                                 "# servers\n[server]\n; the main one\nhost = example.org\n"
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
             {"set", "f.ini", " CLIENT ", " Retries\t", "7"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[client]\nretries=7\n"}}},
        Case{"RefusesValueWithSpaceAround",
             {{"f.ini", "[client]\nretries=3\n"}},
             {"set", "f.ini", "client", "retries", "  7 "},
             2,
             "",
             "inistore: f.ini: VALUE cannot begin or end with white space: the plain dialect has "
             "no way to write it, its readers trim it away\n",
             kUnchanged},
        Case{"RefusesValueEndingInLineFeed",
             {{"f.ini", "[client]\nretries=3\n"}},
             {"set", "f.ini", "client", "retries", "2\n"},
             2,
             "",
             "inistore: f.ini: SECTION, NAME and VALUE cannot hold a line feed\n",
             kUnchanged},
        Case{"RefusesEmptyName",
             {{"f.ini", "[client]\nretries=3\n"}},
             {"set", "f.ini", "client", " ", "1"},
             2,
             "",
             "inistore: f.ini: NAME cannot be empty\n",
             kUnchanged},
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
             2,
             "",
             "inistore: f.ini: VALUE cannot begin or end with white space: the plain dialect has "
             "no way to write it, its readers trim it away\n",
             kUnchanged},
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
        Case{"EditsAFileWithALongText",
             {{"f.ini", kCut}},
             {"set", "f.ini", "a", "x", "2"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[a]\nlong=" + kLong + "\nx=2\n"}}},
        Case{"RefusesFault",
             {{"f.ini", kFault}},
             {"set", "f.ini", "a", "x", "2"},
             2,
             "",
             "inistore: f.ini:3: section header without ']'\n",
             kUnchanged},
        Case{"LongValue",
             {{"f.ini", "[server]\nport = 1\n"}},
             {"set", "f.ini", "server", "port", kLong},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[server]\nport = " + kLong + "\n"}}},
        Case{"LongSectionInANewFile",
             {},
             {"set", "new.ini", kLong, "k", "v"},
             0,
             "",
             "",
             std::vector<Entry>{{"new.ini", "[" + kLong + "]\nk=v\n"}}},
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
        Case{"WaitZeroOnAFileNoOneEdits",
             {{"f.ini", "[s]\n"}},
             {"--wait", "0", "set", "f.ini", "s", "k", "v"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[s]\nk=v\n"}}},
        Case{"SameValueLeavesTheFile",
             {{"f.ini", "[s]\nk=v\n"}},
             {"set", "f.ini", "s", "k", "v"},
             0,
             "",
             "",
             kUnchanged},
        Case{"NameOf250Bytes",
             {{std::string(246, 'n') + ".ini", "[s]\nk=1\n"}},
             {"set", std::string(246, 'n') + ".ini", "s", "k", "2"},
             0,
             "",
             "",
             std::vector<Entry>{{std::string(246, 'n') + ".ini", "[s]\nk=2\n"}}},
        Case{"RefusesFifoWithoutWaitingForAWriter",
             {{"fifo", "", false, true}},
             {"set", "fifo", "s", "k", "v"},
             2,
             "",
             "inistore: fifo: not a regular file\n",
             kUnchanged},
        Case{"RefusesDevice",
             {},
             {"set", "/dev/null", "s", "k", "v"},
             2,
             "",
             "inistore: /dev/null: not a regular file\n",
             kUnchanged},
        Case{"RefusesDirectory",
             {},
             {"set", ".", "s", "k", "v"},
             2,
             "",
             "inistore: .: Is a directory\n",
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

// EveryRepeatedName removes x=1, "X = 2" and the "  x = 4" in the second [a], keeps the x of [b],
// and leaves both headers of a. Section takes the comment above the header with it. Unlike set,
// del does not refuse a name that a file cannot hold: it is merely absent, status 1. That answer
// needs the file read first, so an absent or faulty file gives status 2 even for "#k".
INSTANTIATE_TEST_SUITE_P(
    Del, InistoreCommand,
    ::testing::Values(Case{"Property",
                           {{"f.ini", kServer}},
                           {"del", "f.ini", "server", "HOST"},
                           0,
                           "",
                           "",
                           std::vector<Entry>{{"f.ini",
                                               "# servers\n[server]\n; the main one\nport=8080\n\n"
                                               "[client]\nretries=3\n"}}},
                      Case{"EveryRepeatedName",
                           {{"f.ini", "[a]\nx=1\ny=0\nX = 2\n[b]\nx=3\n[a]\n  x = 4\n"}},
                           {"del", "f.ini", "a", "x"},
                           0,
                           "",
                           "",
                           std::vector<Entry>{{"f.ini", "[a]\ny=0\n[b]\nx=3\n[a]\n"}}},
                      Case{"Section",
                           {{"f.ini", kServer}},
                           {"del", "f.ini", " Server"},
                           0,
                           "",
                           "",
                           std::vector<Entry>{{"f.ini", "[client]\nretries=3\n"}}},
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
                      // A name no line can hold is absent from a file read
                      // whole, and the file is found and read first.
                      Case{"NameOfACommentInAMissingFile",
                           {},
                           {"del", "missing.ini", "server", "#k"},
                           2,
                           "",
                           "inistore: missing.ini: No such file or directory\n",
                           kUnchanged},
                      Case{"NameOfACommentInAFileAtFault",
                           {{"f.ini", kFault}},
                           {"del", "f.ini", "a", "#k"},
                           2,
                           "",
                           "inistore: f.ini:3: section header without ']'\n",
                           kUnchanged},
                      Case{"NameWithEqualsIsAbsent",
                           {{"f.ini", kServer}},
                           {"del", "f.ini", "server", "port=8080"},
                           1,
                           "",
                           "",
                           kUnchanged},
                      Case{"SectionWithBracketIsAbsent",
                           {{"f.ini", kServer}},
                           {"del", "f.ini", "server]"},
                           1,
                           "",
                           "",
                           kUnchanged},
                      Case{"RefusesFifo",
                           {{"fifo", "", false, true}},
                           {"del", "fifo", "s"},
                           2,
                           "",
                           "inistore: fifo: not a regular file\n",
                           kUnchanged},
                      Case{"EditsAFileWithALongText",
                           {{"f.ini", kCut}},
                           {"del", "f.ini", "a", "x"},
                           0,
                           "",
                           "",
                           std::vector<Entry>{{"f.ini", "[a]\nlong=" + kLong + "\n"}}},
                      Case{"RefusesFault",
                           {{"f.ini", kFault}},
                           {"del", "f.ini", "a", "x"},
                           2,
                           "",
                           "inistore: f.ini:3: section header without ']'\n",
                           kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    CheckAndFormat, InistoreCommand,
    ::testing::Values(
        Case{"CheckWhole", {{"f.ini", kServer}}, {"check", "f.ini"}, 0, "", "", kUnchanged},
        Case{"CheckTakesLongTextsBareNamesAndContinuations",
             {{"f.ini", "[a]\nlong=" + kLong + "\nquick\nx =\n  y = 1\n[" + kLong + "]\n"}},
             {"check", "f.ini"},
             0,
             "",
             "",
             kUnchanged},
        Case{"FormatWarnsOfCutTexts",
             {{"f.ini", "[a]\nlong=" + kLong + "\nquick\n[" + kLong + "]\n"}},
             {"format", "f.ini"},
             0,
             "[a]\nlong=" + kLong.substr(1) + "\nquick=\n\n[" + kLong.substr(1) + "]\n",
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
             "inistore: f.ini:3: section header without ']'\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

// Files as administrators keep them: after each edit the file's bytes are
// compared whole, so that a change to any line but the one asked for fails.
const std::string kCrlf =
    "\xEF\xBB\xBF; app\r\n[db]\r\n  host = a  \r\n\tport\t=  1\r\n\r\n[web]\r\nroot=/srv\r\n";
// Two ExecStart lines, the first of them empty, as systemd units use to clear a list before
// filling it. An edit must change the last one and leave the empty one in place.
const std::string kUnit =
    "[Unit]\nDescription=Foo\n\n[Service]\nExecStart=\nExecStart=/usr/bin/foo --old\n"
    "Restart=always\n";
// The section core appears twice with another one between, to show in which part an existing name
// is changed and a new one added.
const std::string kGit =
    "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = x\n[core]\n\tfilemode = true\n";
// Names without "=" and a line starting with "!", which must survive an edit of port and must not
// be listed as a property.
const std::string kMysql =
    "[mysqld]\nquick\nskip-name-resolve\nport = 3306\n\n!includedir /etc/mysql/conf.d/\n";
// The value of install_requires starts on the line below its name. The line "click>=7" holds a "="
// but is indented, so it belongs to that value and is no property of its own.
const std::string kSetupCfg =
    "[metadata]\nname = app\n\n[options]\ninstall_requires =\n    requests\n    click>=7\n"
    "packages = find:\n";

// merge3: the administrator's file (o.ini), the vendor's old (b.ini) and new
// (t.ini) versions.
const std::string kOurs = "[s]\nport   =   80\nhost = mine\nold = 1\n";
// Against kOurs this differs in host and in the spacing of port. Spacing is no change of value, so
// port counts as untouched by the administrator.
const std::string kOld = "[s]\nport = 80\nhost = a\nold = 1\n";
// Changes port, drops old and adds new, and leaves host as it was: one example of each kind of
// step.
const std::string kNew = "[s]\nport = 8080\nhost = a\nnew = 2\n";
// port takes 8080 since only the vendor changed it, with our spacing kept; host stays mine since
// only we changed it; old goes, since our value was still the vendor's old one; new is added.
const std::string kMerged = "[s]\nport   =   8080\nhost = mine\nnew = 2\n";
const std::vector<Entry> kThree = {{"o.ini", kOurs}, {"b.ini", kOld}, {"t.ini", kNew}};
// host was a and became mine here and b there, which has no answer that suits both. The other
// properties agree, so the conflict is the single thing to report.
const std::vector<Entry> kClash = {
    {"o.ini", kOurs}, {"b.ini", kOld}, {"t.ini", "[s]\nport = 80\nhost = b\nold = 1\n"}};

// Status 0 is a merge without conflict, 1 a merge in which ours was kept against a different new
// value, 2 a failure. A conflict does not hold back the rest: InPlaceWithAConflict still writes
// port = 81. KeptIsReported has our old = 5 where the vendor removes old = 1: it is kept with a
// message, yet the status is 0. With "-" as the base nothing shows who changed a value, so port
// stays 80 and old stays, and the new property alone is added.
INSTANTIATE_TEST_SUITE_P(
    Merge3, InistoreCommand,
    ::testing::Values(
        Case{"PrintsTheMerge",
             kThree,
             {"merge3", "o.ini", "b.ini", "t.ini"},
             0,
             kMerged,
             "",
             kUnchanged},
        Case{"ConflictKeepsOursAndSaysSo",
             kClash,
             {"merge3", "o.ini", "b.ini", "t.ini"},
             1,
             kOurs,
             "inistore: o.ini:3: [s] host: kept 'mine', the new version has 'b' (was 'a')\n",
             kUnchanged},
        Case{"InPlace",
             kThree,
             {"merge3", "--in-place", "o.ini", "b.ini", "t.ini"},
             0,
             "",
             "",
             std::vector<Entry>{{"o.ini", kMerged}, {"b.ini", kOld}, {"t.ini", kNew}}},
        Case{"InPlaceWithAConflictIsWrittenAndStatus1",
             {{"o.ini", kOurs}, {"b.ini", kOld}, {"t.ini", "[s]\nport = 81\nhost = b\nold = 1\n"}},
             {"merge3", "o.ini", "b.ini", "t.ini", "--in-place"},
             1,
             "",
             "inistore: o.ini:3: [s] host: kept 'mine', the new version has 'b' (was 'a')\n",
             std::vector<Entry>{{"o.ini", "[s]\nport   =   81\nhost = mine\nold = 1\n"},
                                {"b.ini", kOld},
                                {"t.ini", "[s]\nport = 81\nhost = b\nold = 1\n"}}},
        Case{"DryRunListsEachStep",
             {{"o.ini", kOurs}, {"b.ini", kOld}, {"t.ini", "[s]\nport = 8080\nhost = b\n#x = 1\n"}},
             {"merge3", "--dry-run", "o.ini", "b.ini", "t.ini"},
             1,
             "applied o.ini:2: [s] port: '80' -> '8080'\n"
             "conflict o.ini:3: [s] host: kept 'mine', the new version has 'b' (was 'a')\n"
             "removed o.ini:4: [s] old: '1'\n",
             "",
             kUnchanged},
        Case{"KeptIsReported",
             {{"o.ini", "[s]\nport = 80\nold = 5\n"}, {"b.ini", kOld}, {"t.ini", kNew}},
             {"merge3", "o.ini", "b.ini", "t.ini"},
             0,
             "[s]\nport = 8080\nnew = 2\nold = 5\n",
             "inistore: o.ini:3: [s] old: kept '5', the new version removes it (was '1')\n",
             kUnchanged},
        Case{"Diff",
             kThree,
             {"merge3", "--diff", "o.ini", "b.ini", "t.ini"},
             0,
             "--- o.ini\n+++ o.ini\n@@ -1,4 +1,4 @@\n [s]\n-port   =   80\n+port   =   8080\n"
             " host = mine\n-old = 1\n+new = 2\n",
             "",
             kUnchanged},
        Case{"WithoutBaseOnlyAdditions",
             kThree,
             {"merge3", "o.ini", "-", "t.ini"},
             0,
             "[s]\nport   =   80\nhost = mine\nnew = 2\nold = 1\n",
             "",
             kUnchanged},
        Case{"MissingTheirsIsStatus2",
             {{"o.ini", kOurs}, {"b.ini", kOld}},
             {"merge3", "o.ini", "b.ini", "t.ini"},
             2,
             "",
             "inistore: t.ini: No such file or directory\n",
             kUnchanged},
        Case{"FaultInBaseIsNamed",
             {{"o.ini", kOurs}, {"b.ini", "[s]\nbroken\n[x\n"}, {"t.ini", kNew}},
             {"merge3", "o.ini", "b.ini", "t.ini"},
             2,
             "",
             "inistore: b.ini:3: section header without ']'\n",
             kUnchanged},
        Case{"TwoFilesIsAUsageError",
             kThree,
             {"merge3", "o.ini", "t.ini"},
             2,
             "",
             "inistore: merge3 takes [--in-place | --diff | --dry-run] OURS BASE|- THEIRS\n"
             "Try 'inistore --help' for more.\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

// The file's name picks the dialect unless --dialect is given, so the names of these files are
// part of the cases. A new line copies the one above it: after "\tport\t=  1" the added one is
// "\tuser\t=  me" with CR LF. Reading differs by dialect: of a repeated [PHP] just the last part
// counts, so b=2 is listed without a, while Samba keeps path from the first [d] but forgets x:one.
// An edit whose result the dialect would misread or refuse gives status 2 and leaves the file.
INSTANTIATE_TEST_SUITE_P(
    OnFiles, InistoreCommand,
    ::testing::Values(
        Case{"ValueReplacedKeepingSpacingCrAndIndentation",
             {{"f.ini", kCrlf}},
             {"set", "f.ini", "db", "host", "b"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini",
                                 "\xEF\xBB\xBF; app\r\n[db]\r\n  host = b  \r\n\tport\t=  1\r\n\r\n"
                                 "[web]\r\nroot=/srv\r\n"}}},
        Case{"NewLineStyledAsTheOneAbove",
             {{"f.ini", kCrlf}},
             {"set", "f.ini", "db", "user", "me"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini",
                                 "\xEF\xBB\xBF; app\r\n[db]\r\n  host = a  \r\n\tport\t=  1\r\n"
                                 "\tuser\t=  me\r\n\r\n[web]\r\nroot=/srv\r\n"}}},
        Case{"NewSectionWithTheFilesLineEnd",
             {{"f.ini", kCrlf}},
             {"set", "f.ini", "log", "level", "debug"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", kCrlf + "\r\n[log]\r\nlevel=debug\r\n"}}},
        Case{"SystemdSetsTheLastExecStart",
             {{"foo.service", kUnit}},
             {"set", "foo.service", "Service", "ExecStart", "/usr/bin/foo --new"},
             0,
             "",
             "",
             std::vector<Entry>{{"foo.service",
                                 "[Unit]\nDescription=Foo\n\n[Service]\nExecStart=\n"
                                 "ExecStart=/usr/bin/foo --new\nRestart=always\n"}}},
        Case{"SystemdGetsTheLastExecStart",
             {{"foo.service", kUnit}},
             {"get", "foo.service", "Service", "ExecStart"},
             0,
             "/usr/bin/foo --old\n",
             "",
             kUnchanged},
        Case{"SystemdGetAll",
             {{"foo.service", kUnit}},
             {"--dialect", "plain", "get", "--all", "foo.service", "service", "execstart"},
             0,
             "\n/usr/bin/foo --old\n",
             "",
             kUnchanged},
        // systemd trims a value once its lines are joined: the white space
        // before a `\` that nothing continues is not part of it.
        Case{"SystemdGetTrimsAValueThatABlankLineEnds",
             {{"a.service", "[Unit]\nDescription=a \\\n  b \\\n\nDocumentation=d\n"}},
             {"get", "a.service", "Unit", "Description"},
             0,
             "a    b\n",
             "",
             kUnchanged},
        Case{"SystemdGetTrimsAtTheEndOfTheText",
             {{"a.service", "[Unit]\nDescription=a\t\\"}},
             {"get", "a.service", "Unit", "Description"},
             0,
             "a\n",
             "",
             kUnchanged},
        Case{"SystemdGetAllTrimsEachValue",
             {{"a.service", "[Service]\nEnvironment=A=1 \\\n# c\n\nEnvironment= \\\n  B=2\n"}},
             {"get", "--all", "a.service", "Service", "Environment"},
             0,
             "A=1\nB=2\n",
             "",
             kUnchanged},
        Case{"GitRepeatedSectionGetsTheNewLineInItsLastPart",
             {{"config", kGit}},
             {"set", "config", "core", "editor", "vim"},
             0,
             "",
             "",
             std::vector<Entry>{{"config", kGit + "\teditor = vim\n"}}},
        Case{"GitRepeatedSectionSetInItsFirstPart",
             {{"config", kGit}},
             {"set", "config", "core", "bare", "true"},
             0,
             "",
             "",
             std::vector<Entry>{{"config",
                                 "[core]\n\tbare = true\n[remote \"origin\"]\n\turl = x\n[core]\n"
                                 "\tfilemode = true\n"}}},
        Case{"GitRepeatedSectionListedAsOne",
             {{"config", kGit}},
             {"get", "config", "Core"},
             0,
             "bare=false\nfilemode=true\n",
             "",
             kUnchanged},
        Case{"GitSectionsEachOnce",
             {{"config", kGit}},
             {"get", "config"},
             0,
             "core\nremote \"origin\"\n",
             "",
             kUnchanged},
        Case{"SectionsListedWithoutTheEmptyName",
             {{"f.ini", "a=1\n[s]\n[t]\n[]\nb=2\n[S]\n"}},
             {"get", "f.ini"},
             0,
             "s\nt\n",
             "",
             kUnchanged},
        Case{"NamesOnceInFirstOrderWithTheLastValue",
             {{"f.ini", "[s]\n; note\nb=1\na=2\n[t]\nc=0\n[s]\nB = 3\n"}},
             {"get", "f.ini", "s"},
             0,
             "b=3\na=2\n",
             "",
             kUnchanged},
        Case{"ListingOfAFileAtFaultPrintsNothing",
             {{"f.ini", "[a]\nx=1\n[b]\ny=2\n[c\n"}},
             {"get", "f.ini"},
             2,
             "",
             "inistore: f.ini:5: section header without ']'\n",
             kUnchanged},
        // The bytes of a byte order mark begin a name past the text's start,
        // and are the mark at its start.
        Case{"ValueOfALineBeginningWithTheMarksBytes",
             {{"f.ini", "[s]\n\xEF\xBB\xBF# x = 1\n  more\n"}},
             {"get", "f.ini", "s"},
             0,
             "\xEF\xBB\xBF# x=1\nmore\n",
             "",
             kUnchanged},
        Case{"ValueOfTheFirstLineAfterTheMark",
             {{"f.ini", "\xEF\xBB\xBFk = 1\n  more\n"}},
             {"get", "f.ini", "", "k"},
             0,
             "1\nmore\n",
             "",
             kUnchanged},
        Case{"GetAllInFileOrder",
             {{"f.ini", "[s]\nk=1\n[t]\nk=0\n[S]\nK = 2\n  more\nk=3\n"}},
             {"get", "--all", "f.ini", "s", "k"},
             0,
             "1\n2\nmore\n3\n",
             "",
             kUnchanged},
        Case{"GetAllOfNothing",
             {{"f.ini", "[s]\nk=1\n"}},
             {"get", "--all", "f.ini", "s", "j"},
             1,
             "",
             "",
             kUnchanged},
        Case{"SetBeforeTheFirstHeaderAfterItsProperties",
             {{"f.ini", "# top\na=1\n\n[s]\nb=2\n"}},
             {"set", "f.ini", "", "c", "3"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "# top\na=1\nc=3\n\n[s]\nb=2\n"}}},
        Case{"SetBeforeTheFirstHeaderWritesNoBrackets",
             {{"f.ini", "[s]\nb=2\n"}},
             {"set", "f.ini", "", "c", "3"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "c=3\n[s]\nb=2\n"}}},
        Case{"DelOfTheLastPropertyBeforeTheFirstHeaderLeavesNoBrackets",
             {{"f.ini", "a=1\n[s]\nb=2\n"}},
             {"del", "f.ini", "", "a"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[s]\nb=2\n"}}},
        Case{"MysqlPortSet",
             {{"my.cnf", kMysql}},
             {"set", "my.cnf", "mysqld", "port", "3307"},
             0,
             "",
             "",
             std::vector<Entry>{{"my.cnf",
                                 "[mysqld]\nquick\nskip-name-resolve\nport = 3307\n\n"
                                 "!includedir /etc/mysql/conf.d/\n"}}},
        Case{"MysqlBareNameRemoved",
             {{"my.cnf", kMysql}},
             {"del", "my.cnf", "mysqld", "skip-name-resolve"},
             0,
             "",
             "",
             std::vector<Entry>{{"my.cnf",
                                 "[mysqld]\nquick\nport = 3306\n\n"
                                 "!includedir /etc/mysql/conf.d/\n"}}},
        Case{"MysqlBareNameGetsAValue",
             {{"my.cnf", kMysql}},
             {"set", "my.cnf", "mysqld", "quick", "1"},
             0,
             "",
             "",
             std::vector<Entry>{{"my.cnf",
                                 "[mysqld]\nquick=1\nskip-name-resolve\nport = 3306\n\n"
                                 "!includedir /etc/mysql/conf.d/\n"}}},
        // Under the mysql profile `!includedir` is a directive, never a name;
        // `quick` is a name without a value.
        Case{"MysqlListed",
             {{"my.cnf", kMysql}},
             {"get", "my.cnf", "mysqld"},
             0,
             "quick=\nskip-name-resolve=\nport=3306\n",
             "",
             kUnchanged},
        Case{"ContinuationLinesJoined",
             {{"setup.cfg", kSetupCfg}},
             {"get", "setup.cfg", "options", "install_requires"},
             0,
             "\nrequests\nclick>=7\n",
             "",
             kUnchanged},
        Case{"ContinuationLineWithEqualsIsNoProperty",
             {{"setup.cfg", kSetupCfg}},
             {"get", "setup.cfg", "options"},
             0,
             "install_requires=\nrequests\nclick>=7\npackages=find:\n",
             "",
             kUnchanged},
        Case{"ContinuationLinesKeptBesideAnEdit",
             {{"setup.cfg", kSetupCfg}},
             {"set", "setup.cfg", "options", "packages", "app"},
             0,
             "",
             "",
             std::vector<Entry>{{"setup.cfg",
                                 "[metadata]\nname = app\n\n[options]\ninstall_requires =\n"
                                 "    requests\n    click>=7\npackages = app\n"}}},
        Case{"ContinuationLinesGoWithTheOldValue",
             {{"setup.cfg", kSetupCfg}},
             {"set", "setup.cfg", "options", "install_requires", "requests"},
             0,
             "",
             "",
             std::vector<Entry>{{"setup.cfg",
                                 "[metadata]\nname = app\n\n[options]\ninstall_requires = "
                                 "requests\npackages = find:\n"}}},
        Case{"SectionRemovedWithItsCommentButNotTheNextOnes",
             {{"f.ini", "[a]\nx=1\n\n# about b\n[b]\ny=2\n\n# about c\n[c]\nz=3\n"}},
             {"del", "f.ini", "b"},
             0,
             "",
             "",
             std::vector<Entry>{{"f.ini", "[a]\nx=1\n\n# about c\n[c]\nz=3\n"}}},
        Case{"SetToTheValueThereLeavesTheBytes",
             {{"f.ini", kCrlf}},
             {"set", "f.ini", "DB", "port", "1"},
             0,
             "",
             "",
             kUnchanged},
        Case{"DelOfAbsentLeavesTheBytes",
             {{"f.ini", kCrlf}},
             {"del", "f.ini", "db", "user"},
             1,
             "",
             "",
             kUnchanged},
        // Samba reads a run of white space as one byte: no spelling.
        Case{"SambaRefusesARunOfWhiteSpace",
             {{"smb.conf", "[s]\n   comment = x\n"}},
             {"set", "smb.conf", "s", "comment", "a  b"},
             2,
             "",
             "inistore: smb.conf: VALUE has no spelling in the samba dialect (its readers would "
             "read it otherwise)\n",
             kUnchanged},
        // Samba: the last line's `\` is data, and a line after it would
        // continue it; a new section has no place before any header.
        Case{"SambaRefusesANewSectionAfterALastBackslash",
             {{"smb.conf", "x:a = one\\"}},
             {"set", "smb.conf", "t", "x:b", "2"},
             2,
             "",
             "inistore: smb.conf: line 1 ends in '\\', which a line after it would continue in "
             "the samba dialect\n",
             kUnchanged},
        Case{"SambaMergeRefusesASectionAfterALastBackslash",
             {{"smb.conf", "x:a = one\\"}, {"t.ini", "[t]\nx:b = 2\n"}},
             {"merge3", "smb.conf", "-", "t.ini"},
             2,
             "",
             "inistore: smb.conf: line 1 ends in '\\', which a section added after it would "
             "continue in the samba dialect\n",
             kUnchanged},
        // PHP ends a quoted value at the line's last quote, here the comment's.
        Case{"PhpRefusesAQuotedValueBeforeACommentWithAQuote",
             {{"php.ini", "[PHP]\nk = x ; say \"hi\"\n"}},
             {"set", "php.ini", "PHP", "k", "a;b"},
             2,
             "",
             "inistore: php.ini: VALUE has no spelling on that line in the php dialect (its "
             "readers would read it otherwise)\n",
             kUnchanged},
        // SECTION is read as the profile reads a header's name: PHP keeps the
        // white space inside the brackets, MySQL at the start only, plain
        // trims it; git's legacy [section.sub] is its subsection lowercased.
        Case{"PhpSectionKeepsItsWhiteSpace",
             {{"php.ini", "[ s ]\nk = 1\n[s]\nk = 2\n"}},
             {"get", "php.ini", " s ", "k"},
             0,
             "1\n",
             "",
             kUnchanged},
        Case{"PhpSetMakesASectionWithWhiteSpace",
             {{"php.ini", "[s]\nk = 2\n"}},
             {"set", "php.ini", " s ", "k", "1"},
             0,
             "",
             "",
             std::vector<Entry>{{"php.ini", "[s]\nk = 2\n\n[ s ]\nk = 1\n"}}},
        Case{"MysqlSectionLosesWhiteSpaceAtItsEnd",
             {{"my.cnf", "[ client ]\nport = 1\n[client]\nport = 2\n"}},
             {"set", "my.cnf", " client ", "port", "3"},
             0,
             "",
             "",
             std::vector<Entry>{{"my.cnf", "[ client ]\nport = 3\n[client]\nport = 2\n"}}},
        Case{"PlainSectionIsTrimmed",
             {{"f.ini", "[s]\nk = 1\n"}},
             {"get", "f.ini", " s ", "k"},
             0,
             "1\n",
             "",
             kUnchanged},
        Case{"GitLegacySectionIsTheSubsection",
             {{"x.gitconfig", "[Remote.Origin]\n\turl = a\n[remote \"Origin\"]\n\turl = B\n"}},
             {"set", "x.gitconfig", "remote.origin", "url", "c"},
             0,
             "",
             "",
             std::vector<Entry>{
                 {"x.gitconfig", "[Remote.Origin]\n\turl = c\n[remote \"Origin\"]\n\turl = B\n"}}},
        Case{"GitRefusesASectionItCannotRead",
             {{"x.gitconfig", "[core]\n"}},
             {"set", "x.gitconfig", "a b", "k", "1"},
             2,
             "",
             "inistore: x.gitconfig: SECTION cannot be written as it is in the git dialect: its "
             "readers give a byte of it a meaning of their own, or refuse it\n",
             kUnchanged},
        Case{"MysqlByteOrderMarkIsAFault",
             {{"my.cnf", "\xEF\xBB\xBF[client]\nport = 1\n"}},
             {"get", "my.cnf", "client", "port"},
             2,
             "",
             "inistore: my.cnf:1: byte order mark the dialect refuses\n",
             kUnchanged},
        // PHP refuses its words and some bytes as names: set says why, and a
        // file holding one is a fault of its line.
        Case{"PhpRefusesAReservedWordAsAName",
             {{"php.ini", "[PHP]\nk = 1\n"}},
             {"set", "php.ini", "PHP", "On", "1"},
             2,
             "",
             "inistore: php.ini: NAME is a word of the php dialect: its readers take it for a "
             "value of their own and refuse the file\n",
             kUnchanged},
        Case{"PhpRefusesANameWithABrace",
             {{"php.ini", "[PHP]\nk = 1\n"}},
             {"set", "php.ini", "PHP", "a{b}", "1"},
             2,
             "",
             "inistore: php.ini: NAME cannot be written as it is in the php dialect: its readers "
             "give a byte of it a meaning of their own, or refuse it\n",
             kUnchanged},
        Case{"PhpReservedWordInTheFileIsItsLinesFault",
             {{"php.ini", "[PHP]\nk = 1\nnull = 2\n"}},
             {"get", "php.ini", "PHP", "k"},
             2,
             "",
             "inistore: php.ini:3: name the dialect's readers refuse\n",
             kUnchanged},
        // A section given again starts anew: the listing is of its last part.
        Case{"PhpListingOfARepeatedSection",
             {{"php.ini", "[PHP]\na = 1\nb = 1\n[Session]\n[PHP]\nb = 2\n"}},
             {"--format=sh", "get", "php.ini", "PHP"},
             0,
             "b='2'\n",
             "",
             kUnchanged},
        Case{"SambaListingKeepsParametersForgetsOptions",
             {{"smb.conf", "[d]\npath = /a\nx:one = 1\n[D]\nx:two = 2\n"}},
             {"--format=json", "get", "smb.conf"},
             0,
             "{\"d\":{\"path\":\"/a\",\"x:two\":\"2\"}}\n",
             "",
             kUnchanged},
        Case{"OpensslKeepsTheInlineComment",
             {{"openssl.cnf", "[ CA_default ]\ndefault_days\t= 365\t\t# how long\n"}},
             {"set", "openssl.cnf", "CA_default", "default_days", "730"},
             0,
             "",
             "",
             std::vector<Entry>{
                 {"openssl.cnf", "[ CA_default ]\ndefault_days\t= 730\t\t# how long\n"}}},
        // An edit after which the owner would read the file otherwise, or
        // refuse it, is refused with the fault and its line, in one call of
        // several names as in one of one.
        Case{"OpensslDelOfANameAVariableReadsIsRefused",
             {{"openssl.cnf", "dir = ./demoCA\nx = 1\n[ ca ]\ncerts = $dir/certs\n"}},
             {"del", "openssl.cnf", "default", "x", "dir"},
             2,
             "",
             "inistore: openssl.cnf:2: variable that has no value\n",
             kUnchanged},
        Case{"PythonDelOfASectionBeforeADeeperHeaderIsRefused",
             {{"setup.cfg", "[s]\na = 1\n[t]\n  b = 2\n  [u]\nc = 3\n"}},
             {"del", "setup.cfg", "t"},
             2,
             "",
             "inistore: setup.cfg:5: indented header would read as part of the value above\n",
             kUnchanged}),
    [](const auto &info) { return std::string(info.param.label); });

// A set that changes no byte leaves the file as it was: the same inode, the
// same modification time.
TEST(InistoreFile, UnchangedSetLeavesTheModificationTime) {
  Scratch scratch;
  scratch.put({{"f.ini", kCrlf}});
  const std::string path = scratch.path("f.ini");
  // Sets both times to a fixed moment that a save made now could not produce. Without it a save
  // within the same tick of the file system's clock could leave an equal time and go unseen.
  const struct timespec past[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const Result result = scratch.run({"set", "f.ini", "db", "host", "a"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The inode and the time catch different things: a save that renames a new file over the old one
  // changes the inode, and a write into the old file changes its modification time.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 946684800);
  EXPECT_EQ(after.st_mtim.tv_nsec, 0);
  EXPECT_EQ(scratch.listing(), listingOf({{"f.ini", kCrlf}}));
}

TEST(InistoreOutput, FailedWriteOfTheValueIsAnError) {
  Scratch scratch;
  scratch.put({{"f.ini", kServer}});
  // Every write to /dev/full fails with ENOSPC. The value is short enough to sit in a buffer until
  // the end, so the command must also notice a failure when the buffer is written out. The output
  // goes to the device and not to the slot's file, so result.out is not looked at.
  const Result result =
      scratch.finish(scratch.start({"get", "f.ini", "server", "port"}, 0, false, "/dev/full"), 0);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: standard output: No space left on device\n");
}

// A file cut short by another program while get reads it gives a shorter
// text or a fault, never a crash: the command reads it into memory, where a
// mapping of it would fault on pages past the new end (SIGBUS). The cut comes
// after growing delays, so that one of them falls within the read.
TEST(InistoreFile, FileTruncatedWhileGetReadsItIsNoCrash) {
  Scratch scratch;
  std::string block;
  // Each name carries the length of the block so far, which makes the names within a block
  // distinct: "name0", then the next with the offset of its own line. The block ends just past 1
  // MiB, and 64 copies make a file that takes a while to read.
  while (block.size() < (1U << 20)) {
    block += "name" + std::to_string(block.size()) + " = " + std::string(80, 'v') + "\n";
  }
  std::string text = "[s]\n";
  for (int i = 0; i < 64; ++i) {
    text += block;
  }
  const std::string path = scratch.path("big.ini");
  for (const int delay : {0, 1, 2, 5, 10, 20, 40, 80, 160}) {
    // The previous round left the file empty, so it is written anew for each delay.
    scratch.put({{"big.ini", text}});
    // Asks for a name that is not in the file. The answer is then the same for the whole text, a
    // part of it or nothing, status 1 without output, so the test need not know how far the read
    // had come. A cut in the middle of a line is no fault, as get takes names without a value.
    const pid_t pid = scratch.start({"get", "big.ini", "s", "absent"}, 0);
    usleep(static_cast<useconds_t>(delay) * 1000U);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    const Result result = scratch.finish(pid, 0);
    // A death by SIGBUS would give -1 here. The message names the delay, as the outcome depends on
    // timing.
    EXPECT_EQ(result.status, 1) << "cut after " << delay << " ms: " << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// The lines of a file, sorted.
std::vector<std::string> sortedLines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline() drops the line feed and gives a last line without one in the same way, so the
  // comparison does not see whether the text ends in a line feed.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The parameter tells whether f.ini is there, with an empty section, before the sets start.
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
  // The header is expected once: two sets that both believed they had to add the section would
  // leave a second "[s]" and fail the comparison.
  std::vector<std::string> expected{"[s]"};
  for (int i = 0; i < kProcesses; ++i) {
    const std::string name = "k" + std::to_string(i);
    // Every process gets its own slot, as they run at the same time and would otherwise write over
    // one another's output files. The value matches the name, k3=v3 for instance, so a mixed-up
    // line shows too.
    pids.push_back(scratch.start({"set", "f.ini", "s", name, "v" + std::to_string(i)}, i));
    expected.push_back(name + "=v" + std::to_string(i));
  }
  // All are started before the first is waited for, or they would run one after another. One that
  // ends early stays collectable until its turn.
  for (int i = 0; i < kProcesses; ++i) {
    const Result result = scratch.finish(pids[i], i);
    EXPECT_EQ(result.status, 0) << i;
    // A set that waits for more than a second says so on standard error, so this also requires
    // that none of the sixteen was held up for that long.
    EXPECT_EQ(result.err, "") << i;
  }
  std::sort(expected.begin(), expected.end());
  const Listing listing = scratch.listing();
  // One entry means that the last set to finish also left no lock file or temporary file. ASSERT,
  // since at() below needs f.ini to be there if it is the one entry.
  ASSERT_EQ(listing.size(), 1u);
  // Which set gets the lock next is up to the system, so the order of the lines varies from run to
  // run and both sides are sorted.
  EXPECT_EQ(sortedLines(listing.at("f.ini")), expected);
}

INSTANTIATE_TEST_SUITE_P(OnOneFile, InistoreConcurrentSets, ::testing::Values(true, false),
                         [](const auto &info) {
                           // Gives the two instances readable names in place of 0 and 1.
                           return std::string(info.param ? "Existing" : "Missing");
                         });

// The name the command gives the lock file of f.ini: the file's name and a suffix, in the same
// directory. Tests that hold, leave or fake a lock depend on it being exactly this.
const char kLockName[] = "f.ini.inistore-lock";

// Takes the lock of f.ini as an edit does: its lock file, made with mode
// 0600, held with flock(). Gives the descriptor.
int takeEditLock(const Scratch &scratch) {
  // O_CLOEXEC keeps the descriptor out of the commands started later. A flock() lock belongs to
  // the open file and not to the process, so an inherited copy would keep it held after the test
  // closed its own.
  const int fd = open(scratch.path(kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  // The umask can take bits from the mode given to open(), and the command does not accept a lock
  // file whose mode is not 0600.
  EXPECT_EQ(fchmod(fd, 0600), 0);
  EXPECT_EQ(flock(fd, LOCK_EX), 0);
  // The caller owns the descriptor; closing it lets the lock go but leaves the file.
  return fd;
}

// Saves text as a save does: a new file renamed over the path.
void replace(const Scratch &scratch, const std::string &text) {
  // The new text is complete before rename() puts it in place at once, under a new inode. A
  // command that still held the old file open would go on seeing the old text, which is what the
  // test using this wants to catch.
  writeFile(scratch.path("f.ini.new"), text);
  ASSERT_EQ(rename(scratch.path("f.ini.new").c_str(), scratch.path("f.ini").c_str()), 0);
}

// Waits until the process has said on standard error that it waits, or has
// ended; gives whether it said so.
bool saysItWaits(const Scratch &scratch, pid_t pid) {
  const std::string said = "inistore: f.ini: waiting for another edit to finish\n";
  // At least a millisecond per poll, so about ten seconds before giving up, well past the second
  // after which the command speaks.
  for (int polls = 0; polls < 10000; ++polls) {
    // Reads the standard error of slot 0, so pid must have been started with that slot. The text
    // is compared whole, as nothing else may have been said before.
    if (readFile(scratch.path("../io/err-0")) == said) {
      return true;
    }
    int status = 0;
    // This collects the process, so finish() must not be called for it afterwards; callers stop
    // the test when they get false.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ADD_FAILURE() << "ended with status " << status << ": "
                    << readFile(scratch.path("../io/err-0"));
      return false;
    }
    usleep(1000);
  }
  return false;
}

// Another edit holds the lock, saves f.ini and, as it ends, removes its lock
// file and lets it go. A set that waited meanwhile must not take the lock of
// the removed lock file for the file's: it locks a new one, finds f.ini
// again, and edits the text that the other edit saved. No file is left.
TEST(InistoreLock, SetWaitingWhileTheFileIsReplacedEditsTheNewText) {
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  const int held = takeEditLock(scratch);
  const pid_t set = scratch.start({"set", "f.ini", "s", "b", "2"}, 0);
  // The message proves that the set found the lock held, and so that it is waiting on the lock
  // file about to be removed. Without this check the replacement might happen before the set had
  // even started.
  ASSERT_TRUE(saysItWaits(scratch, set));
  replace(scratch, "[s]\na=1\nc=3\n");
  // The order is what an edit does at its end: save, remove the lock file, let the lock go. Were
  // the lock released before the file was removed, the set could take it while the name still led
  // to the same file, and the case under test would not arise.
  ASSERT_EQ(unlink(scratch.path(kLockName).c_str()), 0);
  close(held);

  const Result result = scratch.finish(set, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "inistore: f.ini: waiting for another edit to finish\n");
  // b=2 follows c=3, a line that came with the other edit's save; a set that had kept the text
  // from before its wait would have lost it. The single entry shows that the new lock file is gone
  // as well.
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[s]\na=1\nc=3\nb=2\n"}}));
}

// --wait 0 gives up at once; a longer wait says once that it waits, after a
// second, then gives up with status 2. The file is left alone.
TEST(InistoreLock, WaitEndsWithStatus2) {
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  const int held = takeEditLock(scratch);
  // Taken after the lock, so it includes the lock file: a command that gives up must leave the
  // lock file of the edit still under way.
  const Listing before = scratch.listing();
  // With no time to wait the notice of waiting does not appear, just the message that it gave up.
  const Result atOnce = scratch.run({"--wait", "0", "set", "f.ini", "s", "b", "2"});
  EXPECT_EQ(atOnce.status, 2);
  EXPECT_EQ(atOnce.err, "inistore: f.ini: gave up waiting for another edit to finish\n");
  // Two seconds are more than the one after which the notice is printed, so both lines must
  // appear, in this order. del takes the same lock as set.
  const Result later = scratch.run({"--wait", "2", "del", "f.ini", "s"});
  EXPECT_EQ(later.status, 2);
  EXPECT_EQ(later.err,
            "inistore: f.ini: waiting for another edit to finish\n"
            "inistore: f.ini: gave up waiting for another edit to finish\n");
  EXPECT_EQ(scratch.listing(), before);
  close(held);
}

// The lock goes with the process that held it, however it ended: the lock
// file it leaves is taken over by the next set, and removed.
TEST(InistoreLock, LockOfAKilledProcessDoesNotBlock) {
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  // A child is needed because the lock must end with a process and not with a close() in this one.
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open(scratch.path(kLockName).c_str(), O_RDWR | O_CREAT, 0600);
    if (fd >= 0 && fchmod(fd, 0600) == 0 && flock(fd, LOCK_EX) == 0) {
      // SIGKILL cannot be caught, so no clean-up runs: the lock file stays, and the kernel drops
      // the lock as it closes the descriptor.
      raise(SIGKILL);
    }
    // Reached when the lock could not be taken. _exit() leaves at once, without running the
    // destructors or exit handlers copied from the parent. The status 1 then fails the
    // WIFSIGNALED() check below.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  // --wait 0 makes a lock that is still held fail at once with status 2, so success shows that the
  // leftover file alone does not count as a lock.
  const Result result = scratch.run({"--wait", "0", "set", "f.ini", "s", "b", "2"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[s]\na=1\nb=2\n"}}));
}

// A lock file that an edit did not make is not used, and not removed; a set
// of a missing file leaves no file then.
TEST(InistoreLock, ForeignLockFileIsRefused) {
  Scratch scratch;
  // Two ways of not being a lock file: the first has a text; the second is empty but was made by
  // writeFile(), whose mode follows the umask, commonly 0644 and not 0600. There is no g.ini, so
  // the second set also shows that a refused edit does not create the file it was to edit.
  const std::vector<Entry> before{
      {"f.ini", "[s]\na=1\n"}, {kLockName, "someone's notes"}, {"g.ini.inistore-lock", ""}};
  scratch.put(before);
  const Result result = scratch.run({"set", "f.ini", "s", "b", "2"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "inistore: f.ini: f.ini.inistore-lock is not a lock file of inistore (an empty file "
            "of mode 0600 with one link, owned by the file's owner); the file is left alone\n");
  const Result missing = scratch.run({"set", "g.ini", "s", "b", "2"});
  EXPECT_EQ(missing.status, 2);
  // Looks for part of the message alone, as the first check has compared the full wording.
  EXPECT_NE(missing.err.find("g.ini.inistore-lock is not a lock file"), std::string::npos);
  EXPECT_EQ(scratch.listing(), listingOf(before));
}

constexpr uid_t kNobody = 65534;

bool dropToNobody() {
  // The user comes last: once the process is no longer root it may not change its groups, and it
  // would keep those of root. The && stops at the first failure, so true means that all three took
  // effect. There is no way back, so this is for a child process.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A process of uid 65534 that runs body(), then repeat() over and over (or
// nothing) until it is killed; started() is false when body() failed.
class Rival {
 public:
  // The functions run in a forked child, on a copy of the test's memory: they can read what they
  // captured by reference, but what they change there stays unseen by the test. Files and the pipe
  // are their ways to act on it.
  explicit Rival(const std::function<bool()> &body, const std::function<void()> &repeat = nullptr) {
    int ready[2];
    if (pipe(ready) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // body() runs after the change of user, so the files it makes belong to uid 65534 and what
      // it opens is opened with that user's rights. It is not called when the change fails.
      const char said = dropToNobody() && body() ? 'y' : 'n';
      if (write(ready[1], &said, 1) != 1) {
        _exit(1);
      }
      // The child does not leave this loop, so it cannot go on into the test's code. It stays even
      // after saying 'n', until the destructor kills it. While it lives, the descriptors and locks
      // that body() took stay held.
      for (;;) {
        if (repeat) {
          repeat();
        } else {
          pause();
        }
      }
    }
    // The parent must close its own write end first: if the child dies without a word, read() then
    // gives 0 and started_ stays false, where it would otherwise wait for ever. The read also
    // holds the test until body() is done, so no sleep is needed.
    close(ready[1]);
    char said = 'n';
    started_ = pid_ > 0 && read(ready[0], &said, 1) == 1 && said == 'y';
    close(ready[0]);
  }
  ~Rival() {
    // SIGKILL works whatever the child is doing, and waitpid() makes sure that it is gone, with
    // its locks, before the code after the object's scope goes on.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and wait for the same process a second time, when its number might already
  // belong to another.
  Rival(const Rival &) = delete;
  Rival &operator=(const Rival &) = delete;
  bool started() const { return started_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// flock() and fcntl() locks do not see one another on a local Linux file system, so a command that
// used either kind on f.ini itself would be held up by one of these.
enum class ReaderLock { FlockShared, FlockExclusive, FcntlRead };

class InistoreReaderLock : public ::testing::TestWithParam<ReaderLock> {};

// A user who may only read f.ini holds a lock of their own on it: set goes
// on at once, without a word of waiting, and saves.
TEST_P(InistoreReaderLock, DoesNotDelaySet) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the reader as uid 65534";
  }
  Scratch scratch;
  scratch.put({{"f.ini", "[s]\na=1\n"}});
  // Sets the mode exactly, whatever the umask: uid 65534 may read the file but not write it.
  ASSERT_EQ(chmod(scratch.path("f.ini").c_str(), 0644), 0);
  scratch.openToOthers();
  const std::string path = scratch.path("f.ini");
  const ReaderLock kind = GetParam();
  const Rival reader([&] {
    // fd is left open on success, as closing it would end the lock; it lasts until reader is
    // destroyed at the end of the test.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      return false;
    }
    if (kind == ReaderLock::FcntlRead) {
      // The zeros of start and length mean the whole file. A read lock is the one kind that
      // fcntl() grants on a descriptor opened for reading alone, while flock() grants even an
      // exclusive lock on it, which is why there are two flock() kinds and one of fcntl().
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      return fcntl(fd, F_SETLK, &range) == 0;
    }
    // The file is new and no one else holds a lock on it, so this does not wait.
    return flock(fd, kind == ReaderLock::FlockShared ? LOCK_SH : LOCK_EX) == 0;
  });
  ASSERT_TRUE(reader.started());
  const Result result = scratch.run({"set", "f.ini", "s", "b", "2"});
  EXPECT_EQ(result.status, 0);
  // Empty, so the set did not wait long enough to say so; it succeeds since its lock is on the
  // separate lock file and not on f.ini.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[s]\na=1\nb=2\n"}}));
}

INSTANTIATE_TEST_SUITE_P(EachKind, InistoreReaderLock,
                         ::testing::Values(ReaderLock::FlockShared, ReaderLock::FlockExclusive,
                                           ReaderLock::FcntlRead),
                         [](const auto &info) {
                           // The names end up in the test's full name, so that a failure says
                           // which kind of lock was held.
                           switch (info.param) {
                             case ReaderLock::FlockShared:
                               return std::string("FlockShared");
                             case ReaderLock::FlockExclusive:
                               return std::string("FlockExclusive");
                             default:
                               return std::string("FcntlReadLock");
                           }
                         });

// A FIFO with a writer: set refuses it without reading what was written.
TEST(InistoreFile, FifoWithAWriterIsRefusedUnread) {
  Scratch scratch;
  scratch.put({{"fifo", "", false, true}});
  // On Linux, opening a FIFO for both reading and writing does not wait for another process.
  // O_NONBLOCK is for the read() at the end: had the command drained the FIFO, that read would
  // fail at once and not hang.
  const int fd = open(scratch.path("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string written = "[s]\nk=1\n";
  // Eight bytes, far less than a pipe holds, so the write succeeds whole with no one reading.
  ASSERT_EQ(write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
  const Result result = scratch.run({"set", "fifo", "s", "k", "2"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: fifo: not a regular file\n");
  // Filled with zeros and larger than what was written, so the bytes read end in a terminator and
  // can be made into a string.
  char left[64] = {};
  // Asks for up to 64 bytes and expects exactly the eight written: the command took none and added
  // none.
  EXPECT_EQ(read(fd, left, sizeof left), static_cast<ssize_t>(written.size()));
  EXPECT_EQ(std::string(left), written);
  close(fd);
}

// /dev/fd/3 open on a deleted file is refused; no "d.ini (deleted)" is made.
TEST(InistoreFile, DeletedFileThroughDevFdIsRefused) {
  Scratch scratch;
  scratch.put({{"d.ini", "[s]\nk=1\n"}});
  const int fd = open(scratch.path("d.ini").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the file's contents alive without a name. The link behind /dev/fd/3
  // then reads as the old path with " (deleted)" added, which a command that followed the link's
  // text would take for a file to create.
  ASSERT_EQ(unlink(scratch.path("d.ini").c_str()), 0);
  scratch.inherit(fd);
  const Result result = scratch.run({"set", "/dev/fd/3", "s", "k", "2"});
  // Closed after the run and not before: start() duplicates it into the command.
  close(fd);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: /dev/fd/3: the file has been deleted\n");
  EXPECT_EQ(scratch.listing(), Listing{});
}

// A writable file in a directory its user may not write: the message names
// the directory, which refused.
TEST(InistoreFile, ReadOnlyDirectoryIsNamed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the command as uid 65534";
  }
  Scratch scratch;
  // Must come before runAsNobody(), whose trial run needs to pass through the root directory as
  // uid 65534.
  scratch.openToOthers();
  ASSERT_EQ(mkdir(scratch.path("ro").c_str(), 0755), 0);
  scratch.put({{"ro/f.ini", "[s]\nk=1\n"}});
  // Everyone may write the file itself, so that the directory, owned by root with mode 0755, is
  // the one thing that can refuse: uid 65534 cannot create a lock file or a new version in it.
  ASSERT_EQ(chmod(scratch.path("ro/f.ini").c_str(), 0666), 0);
  const std::string cannot = scratch.runAsNobody();
  // The reason given by runAsNobody() becomes the message of the skipped test.
  if (!cannot.empty()) {
    GTEST_SKIP() << cannot;
  }
  const Result result = scratch.run({"set", "ro/f.ini", "s", "k", "2"});
  EXPECT_EQ(result.status, 2);
  // The directory is given with its full path although the command was called with "ro/f.ini".
  EXPECT_EQ(result.err, "inistore: " + scratch.work() + "/ro: Permission denied\n");
  // Read directly, as listing() shows a subdirectory as "<directory>" without what it holds.
  EXPECT_EQ(readFile(scratch.path("ro/f.ini")), "[s]\nk=1\n");
}

// A set through a dangling link makes the file it names; when the save then
// fails, that file goes again and the link stays.
TEST(InistoreFile, DanglingLinkOnAFullFileSystemLeavesNoFile) {
  Scratch scratch;
  // Declared after scratch and so destroyed before it: C++ destroys locals in reverse order, so
  // this object is done with the directory by the time Scratch removes it.
  const SmallFileSystem small(scratch.work(), "0700");
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(small.error());
  }
  // The link is made before the space is used up, as it needs some itself. Its target is not made:
  // creating it is the command's part.
  scratch.put({{"link.ini", "real.ini", true}});
  ASSERT_TRUE(small.fill());
  // Taken after fill(), so that whatever was put there to use up the space belongs to the expected
  // state.
  const Listing before = scratch.listing();
  const Result result = scratch.run({"set", "link.ini", "s", "k", std::string(900, 'v')});
  EXPECT_EQ(result.status, 2);
  // The message names the link, which is what the caller gave, and not real.ini behind it.
  EXPECT_EQ(result.err, "inistore: link.ini: No space left on device\n");
  EXPECT_EQ(scratch.listing(), before);
}

// Sets killed at random moments leave at most their lock file and their
// temporary file beside the whole file; the next set takes the lock file
// over and removes both.
TEST(InistoreFile, KilledSetsLeaveOnlyWhatTheNextSetRemoves) {
  Scratch scratch;
  std::string text = "[s]\n";
  // About 14 KB, so that the kills have a chance to fall within the reading and writing. None of
  // the names is plain "k", so the first set that gets through adds its line at the end and later
  // ones replace that line, which leaves the rest as a fixed beginning.
  for (int i = 0; i < 300; ++i) {
    text += "key" + std::to_string(i) + "=" + std::string(40, 'a') + "\n";
  }
  scratch.put({{"f.ini", text}});
  // A new seed for each run lets the kills fall at new moments; the trace prints it with a
  // failure, so that the same delays can be tried again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<useconds_t> delay(0, 4000);
  int leftovers = 0;
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t set = scratch.start({"set", "f.ini", "s", "k", "v" + std::to_string(kill)}, 0);
    usleep(delay(random));
    ::kill(set, SIGKILL);
    // Collects the process and waits for its end, so that the directory no longer changes. The
    // status is not checked: a set may have finished before the kill came.
    scratch.finish(set, 0);
    const Listing listing = scratch.listing();
    ASSERT_EQ(listing.count("f.ini"), 1u);
    // The file must still begin with the 300 lines, whether this set saved or not. An empty, cut
    // or half-written file fails at once, and ASSERT ends the test as later rounds would start
    // from it.
    ASSERT_EQ(listing.at("f.ini").rfind(text, 0), 0u) << "kill " << kill << ": a mixed text";
    int temporary = 0;
    // Sorts what was found into the lock file, which must be empty, temporary files, which are
    // counted, and the file itself; another name fails.
    for (const auto &[name, bytes] : listing) {
      if (name == kLockName) {
        EXPECT_EQ(bytes, "");
      } else if (name.rfind("f.ini.tmp-", 0) == 0) {
        ++temporary;
      } else {
        EXPECT_EQ(name, "f.ini");
      }
    }
    // At most one, although up to 40 sets are killed in a row: each set must clear away what the
    // one before it left, or the number would grow.
    EXPECT_LE(temporary, 1) << "kill " << kill;
    // Counts the entries besides f.ini over all rounds.
    leftovers += static_cast<int>(listing.size()) - 1;
  }
  // With --wait 0 the last set must find the lock free, whatever the killed ones left.
  const Result result = scratch.run({"--wait", "0", "set", "f.ini", "s", "k", "last"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const Listing listing = scratch.listing();
  EXPECT_EQ(listing.size(), 1u);
  // The line of an earlier set, such as k=v7, is replaced and not followed by a second one, so the
  // text is known exactly although it is not known which sets got through.
  EXPECT_EQ(listing.at("f.ini"), text + "k=last\n");
  // Goes into the test's report: 0 would mean that no kill left a file behind, and so that the run
  // tried little. It is no failure, as it depends on the timing.
  RecordProperty("leftovers", leftovers);
}

// The unprivileged user owns race.ini in a sticky directory and swaps it, in
// a loop, with a link of theirs to root's secret.ini. Root's sets of
// race.ini neither follow that link (fs.protected_symlinks) nor write what
// they read of race.ini into secret.ini: it stays byte for byte.
TEST(InistoreFile, SwapRaceNeverReachesAnotherFile) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, and a user 65534 to swap the files";
  }
  // Lives until the end of the test, around all the sets. Where the setting cannot be made the
  // test is skipped, because what it expects relies on the kernel refusing to follow such links.
  const ProtectedSymlinks protection;
  if (!protection.set()) {
    GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  }
  Scratch scratch;
  scratch.openToOthers();
  ASSERT_EQ(mkdir(scratch.path("sticky").c_str(), 0777), 0);
  // mkdir() applies the umask, so the mode is set again in full. With the sticky bit each user can
  // make files here but, root aside, rename or remove just their own, which is what /tmp allows as
  // well.
  ASSERT_EQ(chmod(scratch.path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(mkdir(scratch.path("victim").c_str(), 0755), 0);
  const std::string secret = "[a]\nsecret=1\n";
  scratch.put({{"victim/secret.ini", secret}});
  // Readable by root alone, so its text can get into another file, or another text into it, only
  // through the command.
  ASSERT_EQ(chmod(scratch.path("victim/secret.ini").c_str(), 0600), 0);
  const std::string race = scratch.path("sticky/race.ini");
  const std::string swap = scratch.path("sticky/swap");
  const std::string target = scratch.path("victim/secret.ini");
  {
    const Rival rival(
        [&] {
          // Long enough that a set takes a while between its read and its
          // write.
          std::ofstream out(race);
          // The section is a, the one that root's set writes to and the one in secret.ini, so a
          // set that reached the wrong file would find a place for its x there and save without
          // complaint.
          out << "[a]\nattacker=1\n";
          for (int i = 0; i < 5000; ++i) {
            out << "attacker" << i << "=" << std::string(30, 'a') << "\n";
          }
          // The link gets its own name first; the loop then exchanges it with race.ini. Making a
          // link needs no access to the file it names.
          return symlink(target.c_str(), swap.c_str()) == 0;
        },
        [&] { renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE); });
    // RENAME_EXCHANGE swaps the two names in one step, so race.ini exists at every moment, now as
    // the file and now as the link. Failures are ignored, since the loop simply tries again.
    // ASSERT stops the test here if the child could not set up the files, as the sets would then
    // race with nothing.
    ASSERT_TRUE(rival.started());
    int saved = 0;
    for (int run = 0; run < 200; ++run) {
      // Each run writes a different number, so that a successful set changes the file and really
      // saves; the same value again would leave it untouched.
      const Result result = scratch.run({"set", "sticky/race.ini", "a", "x", std::to_string(run)});
      saved += result.status == 0 ? 1 : 0;
      // Both outcomes are right, depending on which of the two the name led to at that moment.
      // Status 1 or a death by signal (-1) is not.
      ASSERT_TRUE(result.status == 0 || result.status == 2) << result.err;
    }
    // Tells in the report how many of the 200 sets met the file and were saved.
    RecordProperty("saved", saved);
  }
  // Checked after the block, whose end has killed the rival, so nothing changes the files any
  // more.
  EXPECT_EQ(readFile(target), secret);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // The content alone would not show a save that put an equal text under a new mode, so the
  // permission bits are compared too; the mask takes away the bits for the file's type.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

}  // namespace
