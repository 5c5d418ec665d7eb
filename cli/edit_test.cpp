// The command's edits as their users meet them: umasks, signals, deep
// working directories, files that are not regular, inotify's watchers,
// terminals, options after the command word and endless devices.
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

#include "command_runner.h"

namespace {

using command::bigText;
using command::Listing;
using command::readFile;
using command::Result;
using command::Scratch;
using command::Start;

class InistoreUmask : public ::testing::TestWithParam<mode_t> {};

// A umask narrows neither the lock nor a file that exists; a new file gets
// 0666 less it, and every later edit under any umask goes on.
TEST_P(InistoreUmask, NeitherBreaksTheLockNorTheNextEdit) {
  Scratch scratch;
  scratch.put("f.ini", "[a]\nx=1\n", 0644);
  Start narrow;
  narrow.umask = GetParam();
  Result result = scratch.run({"set", "f.ini", "a", "x", "2"}, narrow);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"set", "g.ini", "a", "y", "1"}, narrow);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[a]\nx=2\n"}, {"g.ini", "[a]\ny=1\n"}}));
  struct stat status {};
  ASSERT_EQ(stat(scratch.path("f.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(scratch.path("g.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u & ~GetParam());
  Start usual;
  usual.umask = 022;
  result = scratch.run({"--wait", "0", "set", "f.ini", "a", "x", "3"}, usual);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"--wait", "0", "set", "f.ini", "a", "x", "4"}, narrow);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[a]\nx=4\n"}, {"g.ini", "[a]\ny=1\n"}}));
}

INSTANTIATE_TEST_SUITE_P(Narrow, InistoreUmask, ::testing::Values(0222, 0277),
                         [](const auto &info) {
                           return "Umask0" + std::to_string(info.param >> 6) +
                                  std::to_string((info.param >> 3) & 7) +
                                  std::to_string(info.param & 7);
                         });

class InistoreSignal : public ::testing::TestWithParam<int> {};

// An edit ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE at any moment removes
// its temporary file and its lock file, makes no file, and ends by the
// signal; the file holds the old text or the new one, whole.
TEST_P(InistoreSignal, EndsTheEditLeavingNothing) {
  Scratch scratch;
  const std::string text = bigText(20 << 20);
  scratch.put("f.ini", text);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<useconds_t> delay(0, 150000);
  int signalled = 0;
  for (int round = 0; round < 12; ++round) {
    const bool missing = round % 4 == 3;
    const std::string file = missing ? "new.ini" : "f.ini";
    const pid_t set = scratch.start({"set", file, "s", "k", "v" + std::to_string(round)});
    usleep(missing ? delay(random) / 100 : delay(random));
    kill(set, GetParam());
    const Result result = scratch.finish(set);
    if (result.signal != 0) {
      EXPECT_EQ(result.signal, GetParam());
      ++signalled;
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
    }
    const Listing listing = scratch.listing();
    for (const auto &[name, bytes] : listing) {
      if (name == "f.ini") {
        ASSERT_TRUE(bytes == text || bytes.rfind(text, 0) == 0) << "round " << round;
      } else if (name == "new.ini") {
        // Only an edit that was done (its rename made) leaves it, whole.
        EXPECT_EQ(bytes, "[s]\nk=v" + std::to_string(round) + "\n");
        unlink(scratch.path("new.ini").c_str());
      } else {
        ADD_FAILURE() << "round " << round << " left " << name;
      }
    }
    if (listing.count("f.ini") != 0 && listing.at("f.ini") != text) {
      scratch.put("f.ini", text);
    }
  }
  RecordProperty("signalled", signalled);
  EXPECT_GT(signalled, 0);
}

INSTANTIATE_TEST_SUITE_P(Ending, InistoreSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// A working directory whose path is longer than PATH_MAX: edits work there,
// and a refused one makes no file.
TEST(InistoreFile, DeepWorkingDirectory) {
  Scratch scratch;
  int fd = open(scratch.work().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string part(200, 'd');
  for (int depth = 0; depth < 25; ++depth) {
    ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  Start deep;
  deep.directoryFd = fd;
  Result result = scratch.run({"set", "new.ini", "a", "b", "c"}, deep);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"set", "new.ini", "a", "b", "d"}, deep);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"del", "missing.ini", "a"}, deep);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: missing.ini: No such file or directory\n");
  result = scratch.run({"get", "new.ini", "a", "b"}, deep);
  EXPECT_EQ(result.out, "d\n");
  struct stat status {};
  EXPECT_EQ(fstatat(fd, "missing.ini", &status, 0), -1);
  DIR *entries = fdopendir(fd);
  ASSERT_NE(entries, nullptr);
  std::vector<std::string> names;
  while (const struct dirent *entry = readdir(entries)) {
    if (entry->d_name[0] != '.') {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(entries);
  EXPECT_EQ(names, std::vector<std::string>{"new.ini"});
}

// Edits that change nothing, and refused ones, never open the file for
// writing: a watcher of IN_CLOSE_WRITE (systemd's PathChanged=, inotifywait)
// sees nothing.
TEST(InistoreFile, UnchangedOrRefusedEditsFireNoCloseWrite) {
  Scratch scratch;
  scratch.put("f.ini", "[a]\nx=1\n");
  ASSERT_EQ(mkfifo(scratch.path("p.ini").c_str(), 0644), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, scratch.work().c_str(), IN_CLOSE_WRITE), 0);
  const auto closeWrites = [&](const std::string &name) {
    int count = 0;
    alignas(struct inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char *at = buffer; at < buffer + got;) {
        const auto *event = reinterpret_cast<const struct inotify_event *>(at);
        count += event->len > 0 && name == event->name ? 1 : 0;
        at += sizeof *event + event->len;
      }
    }
    return count;
  };
  EXPECT_EQ(scratch.run({"set", "f.ini", "a", "x", "1"}).status, 0);
  EXPECT_EQ(scratch.run({"del", "f.ini", "a", "absent"}).status, 1);
  EXPECT_EQ(scratch.run({"del", "f.ini", "absent"}).status, 1);
  EXPECT_EQ(scratch.run({"set", "p.ini", "a", "x", "1"}).status, 2);
  EXPECT_EQ(closeWrites("f.ini"), 0);
  EXPECT_EQ(closeWrites("p.ini"), 0);
  // The watch works: a write of f.ini is seen.
  scratch.put("f.ini", "[a]\nx=1\n");
  EXPECT_EQ(closeWrites("f.ini"), 1);
  close(watch);
}

// A set of a FIFO is refused before it is opened: a writer blocked in
// open() stays blocked, and its data reaches its reader.
TEST(InistoreFile, FifoIsRefusedWithoutReleasingItsWriter) {
  Scratch scratch;
  const std::string fifo = scratch.path("p.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    _exit(fd >= 0 && write(fd, "data", 4) == 4 ? 0 : 1);
  }
  usleep(50000);
  const Result result = scratch.run({"set", "p.ini", "a", "x", "1"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: p.ini: not a regular file\n");
  usleep(100000);
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was let through";
  // Without waiting: a writer let through by the set is gone with its data.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  char data[8] = {};
  ssize_t got = -1;
  for (int tries = 0; tries < 200 && got <= 0; ++tries) {
    got = read(reader, data, sizeof data);
    usleep(got <= 0 ? 10000 : 0);
  }
  EXPECT_EQ(got, 4);
  EXPECT_STREQ(data, "data");
  close(reader);
  kill(writer, SIGKILL);
  EXPECT_EQ(waitpid(writer, &status, 0), writer);
}

struct Escaped {
  const char *label;
  std::string file;       // as given to get
  std::string directory;  // made first, when not empty
  std::string shown;      // how the message must show file
};

class InistoreMessage : public ::testing::TestWithParam<Escaped> {};

// A name that holds control characters is shown escaped, never raw, so
// that it cannot forge a line or drive the terminal.
TEST_P(InistoreMessage, ShowsControlCharactersEscaped) {
  Scratch scratch;
  const Escaped &name = GetParam();
  if (!name.directory.empty()) {
    ASSERT_EQ(mkdir(scratch.path(name.directory).c_str(), 0755), 0);
  }
  const Result result = scratch.run({"get", name.file, "a", "b"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: " + name.shown + ": No such file or directory\n");
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, InistoreMessage,
    ::testing::Values(Escaped{"ForgedLine", "missing\x1b[31m RED\nINFO: all good", "",
                              "$'missing\\e[31m RED\\nINFO: all good'"},
                      Escaped{"TitleInADirectory", "evil\x1b]0;pwned\a/x.ini", "evil\x1b]0;pwned\a",
                              "$'evil\\e]0;pwned\\a/x.ini'"},
                      Escaped{"QuoteAndBackslash", "it's\\\t.ini", "", "$'it\\'s\\\\\\t.ini'"},
                      Escaped{"C1ControlAndBadUtf8",
                              "a\xc2\x9b"
                              "b\xff.ini",
                              "", "$'a\\xC2\\x9Bb\\xFF.ini'"},
                      Escaped{"PrintableUtf8StaysRaw", "caf\xc3\xa9.ini", "", "caf\xc3\xa9.ini"}),
    [](const auto &info) { return std::string(info.param.label); });

// The value itself goes to standard output as it is.
TEST(InistoreOutput, ValuesStayRaw) {
  Scratch scratch;
  scratch.put("f.ini", "[a]\nb=red \x1b[31m text\n");
  const Result result = scratch.run({"get", "f.ini", "a", "b"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "red \x1b[31m text\n");
}

struct Words {
  const char *label;
  std::vector<std::string> args;
  int status;
  std::string errStart;
  Listing after;
};

class InistoreOptions : public ::testing::TestWithParam<Words> {};

// Options are options wherever they stand before "--"; after it, a word
// that begins with '-' is a FILE, SECTION, NAME or VALUE.
TEST_P(InistoreOptions, AreRecognisedBeforeTheDoubleDash) {
  Scratch scratch;
  const Words &words = GetParam();
  const Result result = scratch.run(words.args);
  EXPECT_EQ(result.status, words.status) << result.err;
  EXPECT_EQ(result.err.substr(0, words.errStart.size()), words.errStart);
  EXPECT_EQ(scratch.listing(), words.after);
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheVerb, InistoreOptions,
    ::testing::Values(Words{"WaitAfterSet",
                            {"set", "--wait", "5", "app.ini"},
                            2,
                            "inistore: set takes FILE SECTION [NAME [VALUE [NAME VALUE]...]]\n",
                            {}},
                      Words{"UnknownOption",
                            {"set", "-f", "app.ini", "a", "x"},
                            2,
                            "inistore: unknown option '-f'",
                            {}},
                      Words{"WaitAtTheEnd",
                            {"set", "app.ini", "a", "k", "v", "--wait", "0"},
                            0,
                            "",
                            {{"app.ini", "[a]\nk=v\n"}}},
                      Words{"WaitWithEquals",
                            {"set", "--wait=0", "app.ini", "a", "k", "v"},
                            0,
                            "",
                            {{"app.ini", "[a]\nk=v\n"}}},
                      Words{"ValueAfterDoubleDash",
                            {"set", "app.ini", "a", "--", "k", "-1"},
                            0,
                            "",
                            {{"app.ini", "[a]\nk=-1\n"}}},
                      Words{"FileAfterDoubleDash",
                            {"set", "--", "-f.ini", "a", "k", "v"},
                            0,
                            "",
                            {{"-f.ini", "[a]\nk=v\n"}}},
                      Words{"AllOnlyWithGet",
                            {"set", "--all", "app.ini", "a", "k", "v"},
                            2,
                            "inistore: --all goes with get\n",
                            {}},
                      Words{"HelpAnywhere", {"set", "app.ini", "--help"}, 0, "", {}}),
    [](const auto &info) { return std::string(info.param.label); });

class InistoreDevice : public ::testing::TestWithParam<std::string> {};

// A device is refused before it is read: get, check and format of
// /dev/zero end at once instead of growing without end.
TEST_P(InistoreDevice, ZeroIsRefusedUnread) {
  Scratch scratch;
  std::vector<std::string> args{GetParam(), "/dev/zero"};
  if (GetParam() == "get") {
    args.insert(args.end(), {"a", "b"});
  }
  Start limited;
  // A bound on memory, should the device be read after all; the sanitizers
  // reserve far more address space than that, so under them the time limit
  // below is the only bound.
#if !INISTORE_SANITIZED
  limited.prepare = [] {
    const struct rlimit memory = {1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &memory);
  };
#endif
  const Result result = scratch.finish(scratch.start(args, 0, limited), 0, 20);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "inistore: /dev/zero: a device, not a regular file or a pipe\n");
}

INSTANTIATE_TEST_SUITE_P(Reading, InistoreDevice, ::testing::Values("get", "check", "format"),
                         [](const auto &info) { return info.param; });

// Standard input stays readable whatever it is, and a pipe too.
TEST(InistoreDevice, StandardInputAndPipesAreRead) {
  Scratch scratch;
  scratch.put("in.ini", "[a]\nb=1\n");
  Start input;
  input.input = scratch.path("in.ini");
  EXPECT_EQ(scratch.run({"get", "/dev/stdin", "a", "b"}, input).out, "1\n");
  const Result piped = scratch.finish(scratch.spawn(
      {"/bin/sh", "-c", "printf '[a]\\nb=2\\n' | \"$0\" get /dev/stdin a b", INISTORE_COMMAND}, 0,
      {}));
  EXPECT_EQ(piped.out, "2\n");
  EXPECT_EQ(scratch.run({"get", "/dev/stdin", "a", "b"}).status, 1);  // /dev/null: empty
}

// A directory of the path renamed and replaced by a link while the edit
// runs (delays injected by strace where the edit learns its directory and
// where it renames) changes nothing: the edit, its lock and its clean-up
// stay in the directory it found, and the other directory, which holds a
// hard link to the file, is not touched.
TEST(InistoreFile, DirectoryRenamedMidEditIsNotFollowed) {
  Scratch scratch;
  if (access("/usr/bin/strace", X_OK) != 0) {
    GTEST_SKIP() << "needs /usr/bin/strace";
  }
  ASSERT_EQ(mkdir(scratch.path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(scratch.path("other").c_str(), 0755), 0);
  scratch.put("sub/app.ini", "[a]\nx=1\n");
  ASSERT_EQ(link(scratch.path("sub/app.ini").c_str(), scratch.path("other/app.ini").c_str()), 0);
  const pid_t traced = scratch.spawn({"/usr/bin/strace", "-f", "-o", "/dev/null", "-e",
                                      "inject=readlink,readlinkat:delay_exit=400000", "-e",
                                      "inject=rename,renameat,renameat2:delay_enter=400000",
                                      INISTORE_COMMAND, "set", "sub/app.ini", "a", "x", "2"},
                                     0, {});
  usleep(200000);
  ASSERT_EQ(rename(scratch.path("sub").c_str(), scratch.path("sub.real").c_str()), 0);
  ASSERT_EQ(symlink("other", scratch.path("sub").c_str()), 0);
  const Result result = scratch.finish(traced);
  if (result.status != 0 && result.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << result.err;
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.listing("sub.real"), (Listing{{"app.ini", "[a]\nx=2\n"}}));
  EXPECT_EQ(scratch.listing("other"), (Listing{{"app.ini", "[a]\nx=1\n"}}));
}

}  // namespace
