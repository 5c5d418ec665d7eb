// The command as scripts use it: several edits in one save, merge, rename,
// lists, --existing, --diff and --dry-run, and get's formats for a shell, a
// program and xargs -0. Each case is (files, command, stdout, stderr, files
// afterwards, status); then the sh output eval'd by dash and bash, the JSON
// read by Python, and edits killed at random moments.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "command_runner.h"

namespace {

using command::Listing;
using command::Result;
using command::Scratch;

const std::string kServer =
    "# servers\n"
    "[server]\n"
    "; the main one\n"
    "host = example.org\n"
    "port=8080\n"
    "\n"
    "[client]\n"
    "retries=3\n";

// Second line of stderr when the command line itself is wrong, such as an unknown format or a NAME
// without its VALUE. Faults found in a name or in a file's text also end with status 2 but do not
// carry it, so a case must choose with care. It is a std::string so that a literal can be joined
// to it with +.
const std::string kHint = "Try 'inistore --help' for more.\n";

// Filled by position, so the order of the fields is the order in each Case{...} below: the status
// comes before the two outputs. Swapping out and err in a case still compiles, as both are
// strings.
struct Case {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its INSTANTIATE block.
  const char *label;
  // File names with their bytes, put in place before the command runs. An empty {} starts without
  // files, as the cases that create new.ini do.
  Listing before;
  // The words after the program's name. Options stand among them in varying places, before the
  // verb, after it or at the end, as the command takes them in each.
  std::vector<std::string> args;
  // In these cases 0 means done, including when nothing needed changing. 1 means something was
  // absent, refused by --existing, or left in conflict by merge3. 2 means a wrong command line, an
  // unfit name or a text that cannot be edited as asked.
  int status;
  // Compared byte for byte, line ends included. Output with NUL bytes needs the std::string
  // constructor that takes a length, since a plain literal would stop at the first NUL.
  std::string out;
  std::string err;
  // The whole set of files expected, so a merge case lists its untouched s.ini again. An empty
  // Listing is not the same as nullopt: it would demand that no file is left.
  std::optional<Listing> after;  // nullopt: the files as before
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.label; }

// Holds no state: each test makes its own Scratch in its body, so no case sees the files of
// another. The class mainly gives the INSTANTIATE blocks below one suite name to share.
class InistoreScript : public ::testing::TestWithParam<Case> {};

// One body for every Case: it puts the files, runs the command once and compares status, both
// outputs and the files. The checks are EXPECT, not ASSERT, so a failing case shows all four
// together, and a wrong status appears next to the message that explains it.
TEST_P(InistoreScript, GivesStatusOutputAndFiles) {
  const Case &c = GetParam();
  Scratch scratch;
  for (const auto &[name, bytes] : c.before) {
    scratch.put(name, bytes);
  }
  const Result result = scratch.run(c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  // Compares the full listing, not just the edited file, so a change to a merge snippet or a file
  // created by a refused command fails the case too.
  EXPECT_EQ(scratch.listing(), c.after ? *c.after : c.before);
}

// Gives nullopt a name that reads as a result in the last field of a case. It converts to the
// empty optional, which the test body takes as "compare with before".
const std::nullopt_t kUnchanged = std::nullopt;

std::string labelOf(const ::testing::TestParamInfo<Case> &info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(
    SeveralEdits, InistoreScript,
    ::testing::Values(
        Case{"SetThreeNamesInOneSave",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", "9090", "host", "h", "new", "n"},
             0,
             "",
             "",
             Listing{{"f.ini",
                      "# servers\n[server]\n; the main one\nhost = h\nport=9090\nnew=n\n\n"
                      "[client]\nretries=3\n"}}},
        Case{"SetTheSameNameTwiceTakesTheLast",
             {{"f.ini", "[a]\nx=0\n"}},
             {"set", "f.ini", "a", "x", "1", "x", "2"},
             0,
             "",
             "",
             Listing{{"f.ini", "[a]\nx=2\n"}}},
        Case{"SetRefusesAnyUnfitNameWhole",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", "1", "a=b", "2"},
             2,
             "",
             "inistore: f.ini: NAME cannot hold '='\n",
             kUnchanged},
        Case{"SetPairWithoutValueIsAUsageError",
             {{"f.ini", kServer}},
             {"set", "f.ini", "server", "port", "1", "host"},
             2,
             "",
             "inistore: set takes FILE SECTION [NAME [VALUE [NAME VALUE]...]]\n" + kHint,
             kUnchanged},
        Case{"DelSeveralNames",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", "host", "port"},
             0,
             "",
             "",
             Listing{{"f.ini", "# servers\n[server]\n; the main one\n\n[client]\nretries=3\n"}}},
        Case{"DelRemovesWhatIsThereAndSaysOneWasAbsent",
             {{"f.ini", kServer}},
             {"del", "f.ini", "server", "nope", "host"},
             1,
             "",
             "",
             Listing{{"f.ini",
                      "# servers\n[server]\n; the main one\nport=8080\n\n[client]\n"
                      "retries=3\n"}}},
        Case{"DelOfAnUnfitNameStillReportsAFault",
             {{"f.ini", "[a]\nx=1\n[broken\n"}},
             {"del", "f.ini", "a", "x", "a=b"},
             2,
             "",
             "inistore: f.ini:3: section header without ']'\n",
             kUnchanged}),
    labelOf);

INSTANTIATE_TEST_SUITE_P(
    WhatChanged, InistoreScript,
    ::testing::Values(
        Case{"DiffOfASet",
             {{"f.ini", kServer}},
             {"--diff", "set", "f.ini", "server", "port", "9090"},
             0,
             "--- f.ini\n+++ f.ini\n@@ -2,7 +2,7 @@\n [server]\n ; the main one\n"
             " host = example.org\n-port=8080\n+port=9090\n \n [client]\n retries=3\n",
             "",
             Listing{{"f.ini",
                      "# servers\n[server]\n; the main one\nhost = example.org\nport=9090\n\n"
                      "[client]\nretries=3\n"}}},
        Case{"DiffOfNothingChangedIsEmpty",
             {{"f.ini", kServer}},
             {"set", "--diff", "f.ini", "server", "port", "8080", "host", "example.org"},
             0,
             "",
             "",
             kUnchanged},
        Case{"DryRunPrintsTheDiffAndWritesNothing",
             {{"f.ini", kServer}},
             {"-n", "del", "f.ini", "client"},
             0,
             "--- f.ini\n+++ f.ini\n@@ -4,5 +4,3 @@\n host = example.org\n port=8080\n \n"
             "-[client]\n-retries=3\n",
             "",
             kUnchanged},
        Case{"DryRunOfAMissingFileCreatesNothing",
             {},
             {"--dry-run", "set", "new.ini", "s", "k", "v"},
             0,
             "--- new.ini\n+++ new.ini\n@@ -0,0 +1,2 @@\n+[s]\n+k=v\n",
             "",
             kUnchanged},
        Case{"DiffOfALastLineWithoutLineEnd",
             {{"f.ini", "[a]\nx=1"}},
             {"--diff", "set", "f.ini", "a", "x", "2"},
             0,
             "--- f.ini\n+++ f.ini\n@@ -1,2 +1,2 @@\n [a]\n-x=1\n\\ No newline at end of file\n"
             "+x=2\n\\ No newline at end of file\n",
             "",
             Listing{{"f.ini", "[a]\nx=2"}}},
        Case{"DiffOfAMerge",
             {{"f.ini", "[a]\nx=1\n1\n2\n3\n4\n5\n6\n7\n8\n[b]\ny=1\n"},
              {"s.ini", "[a]\nx=2\n[b]\ny=2\n"}},
             {"--diff", "merge", "f.ini", "s.ini"},
             0,
             "--- f.ini\n+++ f.ini\n@@ -1,5 +1,5 @@\n [a]\n-x=1\n+x=2\n 1\n 2\n 3\n"
             "@@ -9,4 +9,4 @@\n 7\n 8\n [b]\n-y=1\n+y=2\n",
             "",
             Listing{{"f.ini", "[a]\nx=2\n1\n2\n3\n4\n5\n6\n7\n8\n[b]\ny=2\n"},
                     {"s.ini", "[a]\nx=2\n[b]\ny=2\n"}}}),
    labelOf);

// Each level demands what must be there already. Plain --existing asks for the name, =section lets
// a new name into a section that exists but makes no section, and =file asks for the file. A
// refusal gives status 1 and a message, and nothing is written: "port 1" is dropped because "nope"
// is missing. Del changes too, since without the option it would have removed host and kept quiet
// about "nope". An unknown level is a wrong command line, so it gives 2 and the hint.
INSTANTIATE_TEST_SUITE_P(
    Existing, InistoreScript,
    ::testing::Values(Case{"NameRefusesAMissingName",
                           {{"f.ini", kServer}},
                           {"--existing", "set", "f.ini", "server", "port", "1", "nope", "2"},
                           1,
                           "",
                           "inistore: f.ini: no 'nope' in section 'server' (--existing)\n",
                           kUnchanged},
                      Case{"SectionRefusesAMissingSection",
                           {{"f.ini", kServer}},
                           {"--existing=section", "set", "f.ini", "proxy", "k", "v"},
                           1,
                           "",
                           "inistore: f.ini: no section 'proxy' (--existing)\n",
                           kUnchanged},
                      Case{"SectionLetsANewNameIn",
                           {{"f.ini", "[a]\nx=1\n"}},
                           {"--existing=section", "set", "f.ini", "a", "y", "2"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nx=1\ny=2\n"}}},
                      Case{"FileRefusesAMissingFile",
                           {},
                           {"--existing=file", "set", "new.ini", "s", "k", "v"},
                           1,
                           "",
                           "inistore: new.ini: No such file or directory (--existing)\n",
                           kUnchanged},
                      Case{"DelRefusesWholeWhenOneIsMissing",
                           {{"f.ini", kServer}},
                           {"--existing", "del", "f.ini", "server", "host", "nope"},
                           1,
                           "",
                           "inistore: f.ini: no 'nope' in section 'server' (--existing)\n",
                           kUnchanged},
                      Case{"MergeRefusesANewSection",
                           {{"f.ini", "[a]\nx=1\n"}, {"s.ini", "[a]\nx=2\n[b]\ny=1\n"}},
                           {"--existing=section", "merge", "f.ini", "s.ini"},
                           1,
                           "",
                           "inistore: f.ini: no section 'b' (--existing)\n",
                           kUnchanged},
                      Case{"UnknownLevel",
                           {{"f.ini", kServer}},
                           {"--existing=param", "set", "f.ini", "server", "port", "1"},
                           2,
                           "",
                           "inistore: --existing takes file, section or name\n" + kHint,
                           kUnchanged}),
    labelOf);

// The number of words picks the meaning: set with FILE SECTION makes a header, one more word makes
// a bare name; rename with three words takes a section, with four a name. A new section follows a
// blank line, except in a new file. Names match without regard to case or outer blanks, so "
// CLIENT " is there already, and setting "X" bare keeps the file's "  x" but drops its value and
// continuation line. Renames reach each repeated [a] but not [b]. A target that is taken gives 2,
// an absent source 1, and port to Port is allowed as a respelling.
INSTANTIATE_TEST_SUITE_P(
    SectionsBareNamesAndRenames, InistoreScript,
    ::testing::Values(
        Case{"SetSectionAppendsIt",
             {{"f.ini", kServer}},
             {"set", "f.ini", "proxy"},
             0,
             "",
             "",
             Listing{{"f.ini", kServer + "\n[proxy]\n"}}},
        Case{"SetSectionThereLeavesTheFile",
             {{"f.ini", kServer}},
             {"set", "f.ini", " CLIENT "},
             0,
             "",
             "",
             kUnchanged},
        Case{"SetSectionMakesTheFile",
             {},
             {"set", "new.ini", "s"},
             0,
             "",
             "",
             Listing{{"new.ini", "[s]\n"}}},
        Case{"SetBareNameAddsIt",
             {{"f.ini", kServer}},
             {"set", "f.ini", "client", "verbose"},
             0,
             "",
             "",
             Listing{{"f.ini", kServer + "verbose\n"}}},
        Case{"SetBareNameOfAPropertyDropsItsValue",
             {{"f.ini", "[a]\n  x = 1\n    more\ny=2\n"}},
             {"set", "f.ini", "a", "X"},
             0,
             "",
             "",
             Listing{{"f.ini", "[a]\n  x\ny=2\n"}}},
        Case{"SetBareNameThereLeavesTheFile",
             {{"f.ini", "[mysqld]\nskip-networking\n"}},
             {"set", "f.ini", "mysqld", "skip-networking"},
             0,
             "",
             "",
             kUnchanged},
        Case{"RenameSectionEveryHeader",
             {{"f.ini", "[a] ; one\nx=1\n[b]\n[ A ]\ny=2\n"}},
             {"rename", "f.ini", "a", "c"},
             0,
             "",
             "",
             Listing{{"f.ini", "[c] ; one\nx=1\n[b]\n[ c ]\ny=2\n"}}},
        Case{"RenameSectionRefusedWhenTheNewOneIsThere",
             {{"f.ini", kServer}},
             {"rename", "f.ini", "client", "SERVER"},
             2,
             "",
             "inistore: f.ini: the new name is there already\n",
             kUnchanged},
        Case{"RenameNameKeepsSpacingAndValue",
             {{"f.ini", "[a]\n  x = 1\n    more\n[b]\nx=3\n[a]\nx=2\n"}},
             {"rename", "f.ini", "a", "x", "y"},
             0,
             "",
             "",
             Listing{{"f.ini", "[a]\n  y = 1\n    more\n[b]\nx=3\n[a]\ny=2\n"}}},
        Case{"RenameNameRespellsIt",
             {{"f.ini", kServer}},
             {"rename", "f.ini", "server", "port", "Port"},
             0,
             "",
             "",
             Listing{{"f.ini",
                      "# servers\n[server]\n; the main one\nhost = example.org\nPort=8080\n\n"
                      "[client]\nretries=3\n"}}},
        Case{"RenameNameRefusedWhenTheNewOneIsThere",
             {{"f.ini", kServer}},
             {"rename", "f.ini", "server", "port", "host"},
             2,
             "",
             "inistore: f.ini: the new name is there already\n",
             kUnchanged},
        Case{"RenameOfWhatIsAbsent",
             {{"f.ini", kServer}},
             {"rename", "f.ini", "server", "nope", "x"},
             1,
             "",
             "",
             kUnchanged},
        Case{"RenameToAnUnfitName",
             {{"f.ini", kServer}},
             {"rename", "f.ini", "server", "port", "a=b"},
             2,
             "",
             "inistore: f.ini: NAME cannot hold '='\n",
             kUnchanged}),
    labelOf);

// Words after the section are pairs of a name and an item. The new item copies the separator the
// value already uses: "x,  y" becomes "x,  y,  z". With one item there is none to copy, so ", " is
// used, or the text given as --list=:. A missing name is made with its neighbour's " = ". Items
// are compared trimmed, so " y " is there already. Removing the only item keeps "l = " with its
// trailing blank. With --existing, the missing "q" also saves item "1" of m from removal. A value
// with continuation lines is refused with 2.
INSTANTIATE_TEST_SUITE_P(
    Lists, InistoreScript,
    ::testing::Values(Case{"AddKeepsTheValuesSpacing",
                           {{"f.ini", "[a]\nl = x,  y\n"}},
                           {"--list", "set", "f.ini", "a", "l", "z"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = x,  y,  z\n"}}},
                      Case{"AddOfAnItemThereLeavesTheFile",
                           {{"f.ini", "[a]\nl = x, y\n"}},
                           {"--list", "set", "f.ini", "a", "l", " y "},
                           0,
                           "",
                           "",
                           kUnchanged},
                      Case{"AddToAMissingName",
                           {{"f.ini", "[a]\nl = x\n"}},
                           {"--list", "set", "f.ini", "a", "m", "z"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = x\nm = z\n"}}},
                      Case{"AddToOneItemWithTheDefaultSeparator",
                           {{"f.ini", "[a]\nl=x\n"}},
                           {"--list", "set", "f.ini", "a", "l", "z"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl=x, z\n"}}},
                      Case{"AddWithASeparatorOfItsOwn",
                           {{"f.ini", "[a]\npath=/bin\n"}},
                           {"--list=:", "set", "f.ini", "a", "path", "/sbin"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\npath=/bin:/sbin\n"}}},
                      Case{"DelOfTheMiddle",
                           {{"f.ini", "[a]\nl = x, y, z\n"}},
                           {"--list", "del", "f.ini", "a", "l", "y"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = x, z\n"}}},
                      Case{"DelOfTheFirst",
                           {{"f.ini", "[a]\nl = x, y, z\n"}},
                           {"--list", "del", "f.ini", "a", "l", "x"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = y, z\n"}}},
                      Case{"DelOfTheLast",
                           {{"f.ini", "[a]\nl = x, y, z\n"}},
                           {"--list", "del", "f.ini", "a", "l", "z"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = x, y\n"}}},
                      Case{"DelOfTheOnlyItemLeavesTheNameEmpty",
                           {{"f.ini", "[a]\nl = x\n"}},
                           {"--list", "del", "f.ini", "a", "l", "x"},
                           0,
                           "",
                           "",
                           Listing{{"f.ini", "[a]\nl = \n"}}},
                      Case{"DelOfAnAbsentItem",
                           {{"f.ini", "[a]\nl = x, y\n"}},
                           {"--list", "del", "f.ini", "a", "l", "q"},
                           1,
                           "",
                           "",
                           kUnchanged},
                      Case{"DelOfAnAbsentItemWithExistingIsSaid",
                           {{"f.ini", "[a]\nl = x, y\nm = 1\n"}},
                           {"--existing", "--list", "del", "f.ini", "a", "m", "1", "l", "q"},
                           1,
                           "",
                           "inistore: f.ini: no item 'q' in 'l' (--existing)\n",
                           kUnchanged},
                      Case{"ValueWithContinuationLinesIsRefused",
                           {{"f.ini", "[a]\nl = x\n  y\n"}},
                           {"--list", "set", "f.ini", "a", "l", "z"},
                           2,
                           "",
                           "inistore: f.ini: a value with continuation lines takes no list items\n",
                           kUnchanged}),
    labelOf);

// Properties are set one by one into the file's own layout: the snippet's "port = 1" arrives as
// "port=1", its comment is not copied, and [new] and [e] are added at the end, each after a blank
// line, even though [e] is empty. [client] exists and brings nothing, so it stays. [a] and [A] are
// one section and the last x wins, giving x=2. Names before the first header go before the file's
// first header. An empty standard input changes nothing. Messages give the line at fault: s.ini:3
// is the continuation line, not the property's first line.
INSTANTIATE_TEST_SUITE_P(
    Merge, InistoreScript,
    ::testing::Values(
        Case{"SetsEveryPropertyAndMakesSections",
             {{"f.ini", kServer},
              {"s.ini", "; new\n[server]\nport = 1\n[new]\nk=v\n[client]\n[e]\n"}},
             {"merge", "f.ini", "s.ini"},
             0,
             "",
             "",
             Listing{{"f.ini",
                      "# servers\n[server]\n; the main one\nhost = example.org\nport=1\n\n"
                      "[client]\nretries=3\n\n[new]\nk=v\n\n[e]\n"},
                     {"s.ini", "; new\n[server]\nport = 1\n[new]\nk=v\n[client]\n[e]\n"}}},
        Case{"LastOfARepeatedName",
             {{"f.ini", "[a]\nx=0\n"}, {"s.ini", "[a]\nx=1\n[A]\nx=2\n"}},
             {"merge", "f.ini", "s.ini"},
             0,
             "",
             "",
             Listing{{"f.ini", "[a]\nx=2\n"}, {"s.ini", "[a]\nx=1\n[A]\nx=2\n"}}},
        Case{"PropertiesBeforeTheFirstHeaderAndBareNames",
             {{"f.ini", "top=0\n[mysqld]\n"}, {"s.ini", "top=1\n[mysqld]\nskip-networking\n"}},
             {"merge", "f.ini", "s.ini"},
             0,
             "",
             "",
             Listing{{"f.ini", "top=1\n[mysqld]\nskip-networking\n"},
                     {"s.ini", "top=1\n[mysqld]\nskip-networking\n"}}},
        Case{"FromStandardInputOfNothing",
             {{"f.ini", kServer}},
             {"merge", "f.ini", "-"},
             0,
             "",
             "",
             kUnchanged},
        Case{"ContinuationLinesAreRefused",
             {{"f.ini", kServer}, {"s.ini", "[a]\nx=1\n  more\n"}},
             {"merge", "f.ini", "s.ini"},
             2,
             "",
             "inistore: s.ini:3: a value with continuation lines cannot be merged\n",
             kUnchanged},
        Case{"ASnippetAtFaultIsRefused",
             {{"f.ini", kServer}, {"s.ini", "[a\nx=1\n"}},
             {"merge", "f.ini", "s.ini"},
             2,
             "",
             "inistore: s.ini:1: section header without ']'\n",
             kUnchanged},
        Case{"AFileAtFaultIsRefused",
             {{"f.ini", "[a]\n[b\n"}, {"s.ini", "[a]\nx=1\n"}},
             {"merge", "f.ini", "s.ini"},
             2,
             "",
             "inistore: f.ini:2: section header without ']'\n",
             kUnchanged}),
    labelOf);

// The script verbs in the file's dialect, picked by its name: values
// decoded for get's formats, lists and merge snippets; sets that keep inline
// comments and quote as the owner does; removals of continued values whole;
// names and sections matched as the owner matches them.
const std::string kGitCore = "[core]\n\thooksPath = /srv/old # shared\n\teditor = vi ; mine\n";
// The value of exclude spans three indented lines, one of them a comment. Deleting the name has to
// take all of these, or the rest would be left attached to ignore above it.
const std::string kFlake8 =
    "[flake8]\nignore = E501\nexclude =\n  # generated\n  build,\n  dist\nmax-line-length = 100\n";
// Our side of the three-way merge: Restart has been removed, while the lowercase restart, a
// different name where case counts, is kept. ExecStart is the same as in the base.
const std::string kUnitOurs = "[Service]\nExecStart=/usr/bin/a \\\n  --old\nrestart=no\n";
// The common ancestor. A side's change is what differs from this text, so it holds both the old
// ExecStart line and the Restart that one side drops and the other alters.
const std::string kUnitBase =
    "[Service]\nExecStart=/usr/bin/a \\\n  --old\nrestart=no\nRestart=always\n";
// The new version. ExecStart changed here only, so the merge takes "--new". Restart went from
// always to on-failure while our side removed it, so the removal stands, a message names both
// values and the status is 1.
const std::string kUnitTheirs =
    "[Service]\nExecStart=/usr/bin/a \\\n  --new\nrestart=no\nRestart=on-failure\n";
// The .service endings matter, as the dialect is picked by the file's name. The merged text goes
// to stdout, so the case expects these three files to stay as they are.
const Listing kUnits = {
    {"o.service", kUnitOurs}, {"b.service", kUnitBase}, {"t.service", kUnitTheirs}};

// Git values are quoted only where needed: "# y" and "a;b" would otherwise begin a comment, "nano
// -w" would not. Inline comments stay behind the new value. A snippet is read in the target's
// dialect, so s.ini gets Git quoting. Samba ignores case and blanks within names: "read only" and
// "ReadOnly" list as one, with the first spelling and the last value, yes. MySQL takes "_" for
// "-". For PHP the last [PHP] part counts: c = 3 comes in, d = 4 from the earlier part does not.
INSTANTIATE_TEST_SUITE_P(
    Dialects, InistoreScript,
    ::testing::Values(
        Case{"GitSetOfSeveralNamesKeepsInlineCommentsAndQuotes",
             {{"f.gitconfig", kGitCore}},
             {"set", "f.gitconfig", "core", "hooksPath", "/srv/new", "editor", "nano -w", "x",
              "# y"},
             0,
             "",
             "",
             Listing{{"f.gitconfig",
                      "[core]\n\thooksPath = /srv/new # shared\n\teditor = nano -w "
                      "; mine\n\tx = \"# y\"\n"}}},
        Case{"GitSetUnderDialectOptionAnywhere",
             {{"f.ini", kGitCore}},
             {"set", "f.ini", "core", "editor", "a;b", "--dialect=git"},
             0,
             "",
             "",
             Listing{{"f.ini",
                      "[core]\n\thooksPath = /srv/old # shared\n\teditor = \"a;b\" ; mine\n"}}},
        Case{"PythonDelOfSeveralNamesTakesContinuationsWhole",
             {{"setup.cfg", kFlake8}},
             {"del", "setup.cfg", "flake8", "exclude", "max-line-length"},
             0,
             "",
             "",
             Listing{{"setup.cfg", "[flake8]\nignore = E501\n"}}},
        Case{"PythonHasNoBareNames",
             {{"setup.cfg", kFlake8}},
             {"set", "setup.cfg", "flake8", "flag"},
             2,
             "",
             "inistore: setup.cfg: the python dialect has no names without a value\n",
             kUnchanged},
        Case{"GitJsonGivesDecodedValues",
             {{"f.gitconfig", "[core]\n\ta = \"x # y\" # note\n\tb = 1 ; two\n"}},
             {"get", "--format=json", "f.gitconfig", "core"},
             0,
             "{\"core\":{\"a\":\"x # y\",\"b\":\"1\"}}\n",
             "",
             kUnchanged},
        Case{"GitShGivesDecodedValues",
             {{"f.gitconfig", "[core]\n\ta = \"it's\" # note\n"}},
             {"get", "--format=sh", "f.gitconfig", "core", "a"},
             0,
             "a='it'\\''s'\n",
             "",
             kUnchanged},
        Case{"GitMergeReadsTheSnippetInTheFilesDialect",
             {{"f.gitconfig", "[core]\n\teditor = vi ; mine\n"},
              {"s.ini", "[core]\n\teditor = \"a # b\"\n"}},
             {"merge", "f.gitconfig", "s.ini"},
             0,
             "",
             "",
             Listing{{"f.gitconfig", "[core]\n\teditor = \"a # b\" ; mine\n"},
                     {"s.ini", "[core]\n\teditor = \"a # b\"\n"}}},
        Case{"GitListItemOfAQuotedValue",
             {{"f.gitconfig", "[core]\n\tl = \"a, b\" ; items\n"}},
             {"--list", "set", "f.gitconfig", "core", "l", "c"},
             0,
             "",
             "",
             Listing{{"f.gitconfig", "[core]\n\tl = a, b, c ; items\n"}}},
        Case{"GitSubsectionsKeepTheirCase",
             {{"f.gitconfig", "[remote \"origin\"]\n\turl = x\n"}},
             {"set", "f.gitconfig", "remote \"Origin\""},
             0,
             "",
             "",
             Listing{{"f.gitconfig", "[remote \"origin\"]\n\turl = x\n\n[remote \"Origin\"]\n"}}},
        Case{"MysqlRenameTakesDashForUnderscore",
             {{"my.cnf", "[mysqld]\nskip-name-resolve\nport = 3306\n"}},
             {"rename", "my.cnf", "mysqld", "skip_name_resolve", "skip-grant"},
             0,
             "",
             "",
             Listing{{"my.cnf", "[mysqld]\nskip-grant\nport = 3306\n"}}},
        Case{"SambaSetOfSeveralNamesFindsThemSpeltOtherwise",
             {{"smb.conf", "[global]\n   workgroup = CORP\n   server string = Files\n"}},
             {"set", "smb.conf", "Global", "Server String", "Home", "WorkGroup", "HOME"},
             0,
             "",
             "",
             Listing{{"smb.conf", "[global]\n   workgroup = HOME\n   server string = Home\n"}}},
        Case{"SambaListingTakesTheSpellingsOfANameForOne",
             {{"smb.conf", "[my  share]\nread only = no\nReadOnly = yes\npath = /a\n"}},
             {"get", "smb.conf", "My Share"},
             0,
             "read only=yes\npath=/a\n",
             "",
             kUnchanged},
        Case{"SambaMergeFindsTheNameSpeltOtherwise",
             {{"smb.conf", "[global]\n   server string = Files\n"},
              {"s.ini", "[Global]\nServerString = Home\n"}},
             {"merge", "smb.conf", "s.ini"},
             0,
             "",
             "",
             Listing{{"smb.conf", "[global]\n   server string = Home\n"},
                     {"s.ini", "[Global]\nServerString = Home\n"}}},
        Case{"SambaRenameFindsTheSectionSpeltOtherwise",
             {{"smb.conf", "[My Share]\n  path = /a\n"}},
             {"rename", "smb.conf", "my  share", "PATH", "root"},
             0,
             "",
             "",
             Listing{{"smb.conf", "[My Share]\n  root = /a\n"}}},
        Case{"Merge3UnderSystemdKeepsTheBackslashAndTheCaseOfNames",
             kUnits,
             {"merge3", "o.service", "b.service", "t.service"},
             1,
             "[Service]\nExecStart=/usr/bin/a \\\n  --new\nrestart=no\n",
             "inistore: o.service: [Service] Restart: kept it removed, the new version has "
             "'on-failure' (was 'always')\n",
             kUnchanged},
        Case{"Merge3UnderPhpMergesARepeatedSectionByItsLastPart",
             {{"php.ini", "[PHP]\na = 1\n[PHP]\nb = 2\n"},
              {"new.ini", "[PHP]\na = 1\nd = 4\n[PHP]\nb = 2\nc = 3\n"}},
             {"merge3", "php.ini", "-", "new.ini"},
             0,
             "[PHP]\na = 1\n[PHP]\nb = 2\nc = 3\n",
             "",
             kUnchanged}),
    labelOf);

INSTANTIATE_TEST_SUITE_P(
    Formats, InistoreScript,
    ::testing::Values(
        Case{"ShSection",
             {{"f.ini", kServer}},
             {"get", "--format=sh", "f.ini", "server"},
             0,
             "host='example.org'\nport='8080'\n",
             "",
             kUnchanged},
        Case{"ShOneName",
             {{"f.ini", "[a]\nq = it's\n"}},
             {"get", "--format", "sh", "f.ini", "a", "q"},
             0,
             "q='it'\\''s'\n",
             "",
             kUnchanged},
        Case{"ShSectionNamesAsPositionalParameters",
             {{"f.ini", kServer}},
             {"get", "--format=sh", "f.ini"},
             0,
             "set -- 'server' 'client'\n",
             "",
             kUnchanged},
        Case{"ShEveryValue",
             {{"f.ini", "[a]\nx=1\nx=2 3\n"}},
             {"get", "--all", "--format=sh", "f.ini", "a", "x"},
             0,
             "set -- '1' '2 3'\n",
             "",
             kUnchanged},
        Case{"ShMapsNamesThatAreNoIdentifier",
             {{"f.ini", "[a]\nx-y.z=1\n2x=2\n"}},
             {"get", "--format=sh", "f.ini", "a"},
             0,
             "x_y_z='1'\n_2x='2'\n",
             "inistore: f.ini: warning: the name 'x-y.z' is no shell identifier, printed as "
             "x_y_z\ninistore: f.ini: warning: the name '2x' is no shell identifier, printed as "
             "_2x\n",
             kUnchanged},
        Case{"JsonWholeFile",
             {{"f.ini", "top=1\n" + kServer}},
             {"get", "--format=json", "f.ini"},
             0,
             "{\"\":{\"top\":\"1\"},\"server\":{\"host\":\"example.org\",\"port\":\"8080\"},"
             "\"client\":{\"retries\":\"3\"}}\n",
             "",
             kUnchanged},
        Case{"JsonKeysAreTheWordsTrimmed",
             {{"f.ini", kServer}},
             {"get", "--format=json", "f.ini", " server ", "\tport "},
             0,
             "{\"server\":{\"port\":\"8080\"}}\n",
             "",
             kUnchanged},
        Case{"JsonEveryValueAsAnArray",
             {{"f.ini", "[a]\nx=1\nx=2\n"}},
             {"get", "--all", "--format=json", "f.ini", "a", "x"},
             0,
             "{\"a\":{\"x\":[\"1\",\"2\"]}}\n",
             "",
             kUnchanged},
        Case{"JsonEscapesAndBytesThatAreNoUtf8",
             {{"f.ini", "[a]\nk=\xff\"\\\t\x01\xc3\xa9\xe2\x82\n  two\n"}},
             {"get", "--format=json", "f.ini", "a", "k"},
             0,
             "{\"a\":{\"k\":\"\\udcff\\\"\\\\\\t\\u0001\xc3\xa9\\udce2\\udc82\\ntwo\"}}\n",
             "",
             kUnchanged},
        Case{"JsonOfAnAbsentNamePrintsNothing",
             {{"f.ini", kServer}},
             {"get", "--format=json", "f.ini", "server", "nope"},
             1,
             "",
             "",
             kUnchanged},
        Case{"ZeroEndsEachItem",
             {{"f.ini", "[a]\nx=1\n  two\ny=2\n"}},
             {"get", "-z", "f.ini", "a"},
             0,
             std::string("x=1\ntwo\0y=2\0", 12),
             "",
             kUnchanged},
        Case{"ZeroWithSectionNames",
             {{"f.ini", kServer}},
             {"get", "-z", "f.ini"},
             0,
             std::string("server\0client\0", 14),
             "",
             kUnchanged},
        Case{"ZeroGoesWithLinesOnly",
             {{"f.ini", kServer}},
             {"get", "-z", "--format=json", "f.ini"},
             2,
             "",
             "inistore: -z goes with --format=lines\n" + kHint,
             kUnchanged},
        Case{"UnknownFormat",
             {{"f.ini", kServer}},
             {"get", "--format=ini", "f.ini"},
             2,
             "",
             "inistore: --format takes lines, sh or json\n" + kHint,
             kUnchanged},
        Case{"FormatGoesWithGet",
             {{"f.ini", kServer}},
             {"set", "--format=sh", "f.ini", "a", "b", "c"},
             2,
             "",
             "inistore: --format and -z go with get\n" + kHint,
             kUnchanged},
        Case{"DiffGoesWithTheEdits",
             {{"f.ini", kServer}},
             {"get", "--diff", "f.ini"},
             2,
             "",
             "inistore: --diff, --dry-run, --existing and --list go with set, del, rename and "
             "merge\n" +
                 kHint,
             kUnchanged}),
    labelOf);

// Values that hold every character a shell gives a meaning, quotes and line
// ends (continuation lines): eval'd by dash and by bash, each variable holds
// the value exactly, and nothing ran.
TEST(InistoreShellFormat, EvalByDashAndBashGivesEveryValueAndRunsNothing) {
  // Between them these try command substitution, separators and pipes, both quotes, a trailing
  // backslash, globs, expansions, redirections and a carriage return. The last two with quotes aim
  // at the quoting itself: a lone quote, and text that looks like an escaped one. A value added
  // here is picked up by the loops below.
  const std::vector<std::string> values = {
      "$(touch ran)",  "`touch ran`", "a; touch ran",  "a | touch ran & b", "it's \"quoted\"",
      "back\\slash\\", "*?[a-z]~#!",  "${HOME} $0 $@", "{a,b} <in >out",    "'",
      "''\\''",        "a\rb"};
  // One section holding v0 to v11 and then lines. These names are already shell identifiers, so
  // the output uses them unchanged and the shells can refer to them.
  std::string text = "[s]\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += "v" + std::to_string(i) + " = " + values[i] + "\n";
  }
  // The one value with line ends. The reader takes off the indentation, so the variable should
  // hold "one", "two ' $(touch ran)" and "three" joined by line ends.
  text += "lines = one\n  two ' $(touch ran)\n  three\n";
  Scratch scratch;
  scratch.put("f.ini", text);
  const Result sh = scratch.run({"get", "--format=sh", "f.ini", "s"});
  // Stops here on failure, since the shells would otherwise evaluate an incomplete or empty
  // script.
  ASSERT_EQ(sh.status, 0) << sh.err;
  // Passed through a file and not in the command string, so that no quoting added by the test
  // stands between the command's output and eval.
  scratch.put("out.sh", sh.out);
  std::string names;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Double quotes keep each value one argument: unquoted, "*?[a-z]~#!" could match file names
    // and values with blanks would be split.
    names += " \"$v" + std::to_string(i) + "\"";
  }
  for (const char *shell : {"/bin/dash", "/bin/bash"}) {
    if (access(shell, X_OK) != 0) {
      // A missing shell fails the test instead of being passed over in silence, but the other
      // shell is still tried.
      ADD_FAILURE() << shell << " is not installed";
      continue;
    }
    // Each value printed with a NUL after it.
    const Result eval = scratch.finish(
        scratch.spawn(
            {shell, "-c", "eval \"$(cat out.sh)\" && printf '%s\\0'" + names + " \"$lines\""}, 1,
            {}),
        1);
    // The && in the script makes a failing eval show up here as a nonzero status, before the
    // output is compared.
    ASSERT_EQ(eval.status, 0) << shell << ": " << eval.err;
    // printf repeats its format for each argument, so the output is each value followed by one
    // NUL. A value that was split or lost would shift the NULs, which a line end as separator
    // could not show, because one value contains line ends.
    std::string expected;
    for (const std::string &value : values) {
      // Built with a count because appending the literal "\0" would add nothing: it is read as an
      // empty C string.
      expected += value + std::string(1, '\0');
    }
    expected += "one\ntwo ' $(touch ran)\nthree" + std::string(1, '\0');
    EXPECT_EQ(eval.out, expected) << shell;
    // The values would create a file named ran if the shell executed them. Equal output alone
    // would not prove that nothing ran, so the directory is checked as well.
    EXPECT_EQ(scratch.listing().count("ran"), 0u) << shell << " ran a value";
  }
}

// Bytes that are no UTF-8 (alone, cut sequences, overlong forms,
// surrogates) in names, values and section names: Python's json.tool reads
// the output, and surrogateescape gives back the file's bytes.
TEST(InistoreJsonFormat, PythonReadsItAndGetsTheBytesBack) {
  // The cut sequence e2 82 is followed by f4, which cannot complete it, so both its bytes must be
  // treated singly. The final four bytes are formed like a character but lie above U+10FFFF, so
  // they count as bad bytes too.
  const std::string odd = "\x80\xff\xc0\xaf\xed\xa0\x80\xe2\x82\xf4\x90\x80\x80";
  // Puts a bad byte in the section name and in the property name as well. After the odd bytes come
  // well-formed characters of two, three and four bytes, to show that decoding finds its place
  // again and leaves them whole.
  const std::string text = "[s\xfe]\nn\xc3=a" + odd + "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\n";
  Scratch scratch;
  scratch.put("f.ini", text);
  // Asks for the whole file, because section names are keys in the output only if they are
  // printed, and all three kinds of text are to be checked.
  const Result json = scratch.run({"get", "--format=json", "f.ini"});
  ASSERT_EQ(json.status, 0) << json.err;
  scratch.put("out.json", json.out);
  // Checks the syntax with a parser that is not the project's own. Its result is only an EXPECT,
  // so the byte comparison below still runs and can show more.
  const Result tool = scratch.finish(
      scratch.spawn({"/usr/bin/env", "python3", "-m", "json.tool", "out.json"}, 1, {}), 1);
  EXPECT_EQ(tool.status, 0) << tool.err;
  // The file is opened as strict UTF-8, so a raw bad byte in the output would raise an error. The
  // encoder then turns U+DC80 to U+DCFF back into the bytes 80 to ff, and '|' ends each text, as
  // it occurs in none of them.
  const Result back = scratch.finish(
      scratch.spawn({"/usr/bin/env", "python3", "-c",
                     "import json,sys\n"
                     "d = json.load(open('out.json', encoding='utf-8'))\n"
                     "out = sys.stdout.buffer\n"
                     "for s, names in d.items():\n"
                     "  for n, v in names.items():\n"
                     "    for t in (s, n, v):\n"
                     "      out.write(t.encode('utf-8', 'surrogateescape') + b'|')\n"},
                    2, {}),
      2);
  ASSERT_EQ(back.status, 0) << back.err;
  // Section, name and value in the order the script writes them. An exact match shows that no byte
  // was replaced, dropped or merged with its neighbour.
  EXPECT_EQ(back.out, "s\xfe|n\xc3|a" + odd + "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80|");
}

// A merge and a set of several names killed with SIGKILL at random moments:
// the file is always the old text or the whole new one.
struct KilledEdit {
  const char *label;
  // Run once to the end and then killed in each round, always on f.ini. The edit must succeed and
  // change the text, or the test stops before the first kill.
  std::vector<std::string> args;
};

// A suite of its own because its parameter is a KilledEdit: a GoogleTest fixture takes one
// parameter type.
class InistoreKilledEdit : public ::testing::TestWithParam<KilledEdit> {};

// First learns the two permitted results, the old text and the fully edited one, and how long an
// undisturbed edit takes. Each round then starts again from the old text, kills the edit after a
// random delay and demands one of these two texts exactly.
TEST_P(InistoreKilledEdit, LeavesTheOldTextOrTheWholeNewOne) {
  // A large text makes the edit last longer, so that more of the kills land while it is at work.
  const std::string old = command::bigText(1 << 20);
  std::string snippet = "[s]\n";
  for (int i = 0; i < 100; ++i) {
    // The names run from key0 to key14949 in steps of 151, so the merge has changes to make across
    // a wide range of names and not just at one place.
    snippet += "key" + std::to_string(i * 151) + "=new" + std::to_string(i) + "\n";
  }
  // Adds a second section, so the merge has a header to handle besides the properties of [s].
  snippet += "[t]\nadded=1\n";
  Scratch scratch;
  scratch.put("f.ini", old);
  scratch.put("s.ini", snippet);
  // The new text, made once to the end; the kills fall anywhere in a span
  // a little longer than that run took.
  const auto begun = std::chrono::steady_clock::now();
  const Result whole = scratch.run(GetParam().args);
  // Measured in microseconds, the unit usleep takes. It includes starting the process, which the
  // rounds below go through as well.
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string edited = command::readFile(scratch.path("f.ini")).value_or("");
  // If the edit changed nothing, both permitted texts would be the same and the rounds would prove
  // little.
  ASSERT_NE(edited, old);
  // A fixed seed repeats the same random sequence in every run. The delays still differ between
  // runs, since they are drawn from a span that depends on the measured time.
  std::mt19937 random(20261225);
  int old_seen = 0;
  int new_seen = 0;
  for (int round = 0; round < 32; ++round) {
    // Needed in each round: after an edit that got through, the file would already hold the new
    // text, and later rounds would pass without testing a change from old to new.
    scratch.put("f.ini", old);
    const pid_t child = scratch.start(GetParam().args, 1);
    // Waits between zero and 1.2 times the measured run. If that took 10000 microseconds, the
    // delay is 0 to 12000, so kills fall before the work begins, during it and after it is done.
    usleep(static_cast<useconds_t>(
        std::uniform_int_distribution<long long>(0, took + took / 5)(random)));
    // SIGKILL cannot be caught, so the command has no chance to tidy up. A child that has already
    // ended is harmless here: it is waited for only on the next line, so its pid cannot yet belong
    // to another process.
    kill(child, SIGKILL);
    // Must come before the file is read, so that the child is gone and can no longer change it.
    // The result is ignored, because both a killed child and a finished one are expected.
    scratch.finish(child, 1);
    const std::string now = command::readFile(scratch.path("f.ini")).value_or("<none>");
    // Compares inside ASSERT_TRUE and prints the size, because an equality check would print both
    // large texts on failure.
    ASSERT_TRUE(now == old || now == edited) << "round " << round << ": " << now.size() << " bytes";
    (now == old ? old_seen : new_seen) += 1;
  }
  // Which of the two each round left depends on the machine's speed; both
  // are right.
  RecordProperty("old", old_seen);
  // Goes into the test report for a reader to judge: if all rounds fell on one side, the kills
  // rarely hit the edit at work.
  RecordProperty("new", new_seen);
}

// The set case spreads four keys through the text and adds one new name, so its five changes must
// arrive together. A lambda names the tests because labelOf takes only the parameter info of a
// Case.
INSTANTIATE_TEST_SUITE_P(AtRandomMoments, InistoreKilledEdit,
                         ::testing::Values(KilledEdit{"Merge", {"merge", "f.ini", "s.ini"}},
                                           KilledEdit{
                                               "SetOfFiveNames",
                                               {"set", "f.ini", "s", "key1", "a", "key5000", "b",
                                                "key9000", "c", "key12000", "d", "new", "e"}}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
