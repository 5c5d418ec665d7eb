// iniTextMerge(): a table of (ours, base, theirs, expected text, expected
// notes), one group of cases per rule, in the dialect's variants; the
// refusals; the heap running out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "inistore.h"

namespace {

constexpr int kAll = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;
constexpr const char *kNoBase = "\x01no base";

struct MergeCase {
  const char *label;
  std::string ours;
  std::string base;  // kNoBase for none
  std::string theirs;
  std::string expected;
  std::vector<std::string> notes;  // "kind LINE [section] name", in order
  int flags = kAll;
};

void PrintTo(const MergeCase &merge, std::ostream *out) { *out << merge.label; }

const char *const kKinds[] = {"applied", "added", "removed", "kept", "conflict"};
const char *const kParts[] = {"", " (section)", " (comments)", " (default)"};

int collect(const iniMergeNote *note, void *context) {
  auto *notes = static_cast<std::vector<std::string> *>(context);
  std::string text = std::string(kKinds[note->kind]) + " " + std::to_string(note->line) + " [" +
                     std::string(note->section, note->sectionLength) + "]";
  if (note->nameLength > 0) {
    text += " " + std::string(note->name, note->nameLength);
  }
  text += kParts[note->part];
  notes->push_back(text);
  return 1;
}

struct Merged {
  std::string text;
  bool made;
  int error;
  std::vector<std::string> notes;
  iniMergeReport report;
};

Merged merge(const std::string &ours, const std::string &base, const std::string &theirs,
             int flags) {
  Merged merged{};
  std::size_t length = 12345;
  errno = 0;
  const bool hasBase = base != kNoBase;
  char *text = iniTextMerge(ours.data(), ours.size(), hasBase ? base.data() : nullptr,
                            hasBase ? base.size() : 0, theirs.data(), theirs.size(), flags, collect,
                            &merged.notes, &length, &merged.report);
  merged.error = errno;
  merged.made = text != nullptr;
  if (text != nullptr) {
    EXPECT_EQ(text[length], '\0');
    merged.text.assign(text, length);
    std::free(text);
  } else {
    EXPECT_EQ(length, 12345U) << "a refusal leaves *newLength alone";
  }
  return merged;
}

class TextMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TextMerge, GivesTheTextAndTheNotes) {
  const MergeCase &c = GetParam();
  const Merged merged = merge(c.ours, c.base, c.theirs, c.flags);
  ASSERT_TRUE(merged.made) << "errno " << merged.error;
  EXPECT_EQ(merged.text, c.expected);
  EXPECT_EQ(merged.notes, c.notes);
  std::size_t counted = 0;
  for (const std::size_t count : merged.report.counts) {
    counted += count;
  }
  EXPECT_EQ(counted, c.notes.size());
  EXPECT_EQ(merged.report.text, -1);
}

const std::string kBase = "[s]\na = 1\nb = 2\n";

// Changed by the vendor only, by the administrator only, by both.
const MergeCase kValues[] = {
    {"VendorChangeInOursLine",
     "[s]\n  a   =   1   \nb = 2\n",
     kBase,
     "[s]\na=9\nb = 2\n",
     "[s]\n  a   =   9   \nb = 2\n",
     {"applied 2 [s] a"}},
    {"AdministratorChangeStays", "[s]\na = 5\nb = 2\n", kBase, kBase, "[s]\na = 5\nb = 2\n", {}},
    {"BothAlike", "[s]\na = 7\nb = 2\n", kBase, "[s]\na = 7\nb = 2\n", "[s]\na = 7\nb = 2\n", {}},
    {"BothDiffer",
     "[s]\na = 5\nb = 2\n",
     kBase,
     "[s]\na = 9\nb = 2\n",
     "[s]\na = 5\nb = 2\n",
     {"conflict 2 [s] a"}},
    {"CaseOfNamesIsFolded",
     "[S]\nA = 1\nb = 2\n",
     kBase,
     "[s]\na = 3\nb = 2\n",
     "[S]\nA = 3\nb = 2\n",
     {"applied 2 [S] A"}},
    {"LastOccurrenceIsTheValue",
     "[s]\na = 0\na = 1\n[t]\n[s]\nb = 2\n",
     kBase,
     "[s]\na = 4\nb = 2\n",
     "[s]\na = 0\na = 4\n[t]\n[s]\nb = 2\n",
     {"applied 3 [s] a"}},
    // Keys found a record or two past the last one found: the occurrence
    // readers take is still the later one.
    {"RepeatedKeyJustAfterOneTheAdministratorRemoved",
     "[s]\na = 1\nc = 4\n",
     "[s]\na = 1\nb = 2\nc = 3\nc = 4\n",
     "[s]\na = 1\nc = 9\n",
     "[s]\na = 1\nc = 9\n",
     {"applied 3 [s] c"}},
    {"AddedAfterAKeyOursRepeatsLater",
     "[s]\nz = 0\na = 1\nb = 2\n[t]\n[s]\na = 1\n",
     "[s]\na = 1\nb = 2\nz = 0\n",
     "[s]\na = 1\nn = 5\nb = 2\nz = 0\n",
     "[s]\nz = 0\na = 1\nb = 2\n[t]\n[s]\na = 1\nn = 5\n",
     {"added 7 [s] n"}},
    {"ThirdOccurrenceInEachText",
     "[s]\na = 5\na = 5\na = 1\nb = 2\n",
     "[s]\na = 0\na = 0\na = 1\nb = 2\n",
     "[s]\na = 7\na = 8\na = 9\nb = 2\n",
     "[s]\na = 5\na = 5\na = 9\nb = 2\n",
     {"applied 4 [s] a"}},
    {"EmptyValueTakesTheSpacing",
     "[s]\na =\nb = 2\n",
     "[s]\na =\nb = 2\n",
     "[s]\na = x\nb = 2\n",
     "[s]\na = x\nb = 2\n",
     {"applied 2 [s] a"}},
    {"CrlfKept",
     "[s]\r\na = 1\r\nb = 2\r\n",
     kBase,
     "[s]\na = 3\nb = 2\n",
     "[s]\r\na = 3\r\nb = 2\r\n",
     {"applied 2 [s] a"}},
    {"MovedByTheVendorStaysInPlace",
     "[s]\na = 1\nb = 2\n[t]\nc = 3\n",
     "[s]\na = 1\nb = 2\n[t]\nc = 3\n",
     "[t]\nc = 3\n[s]\nb = 2\na = 1\n",
     "[s]\na = 1\nb = 2\n[t]\nc = 3\n",
     {}},
    {"RemovedByTheAdministratorChangedByTheVendor",
     "[s]\nb = 2\n",
     kBase,
     "[s]\na = 9\nb = 2\n",
     "[s]\nb = 2\n",
     {"conflict 0 [s] a"}},
    {"BareNameGetsAValue",
     "[s]\nflag\n",
     "[s]\nflag\n",
     "[s]\nflag = on\n",
     "[s]\nflag=on\n",
     {"applied 2 [s] flag"}},
    {"ContinuationLinesGoWithTheValue",
     "[s]\na = x\n  y\nb = 2\n",
     "[s]\na = x\n  y\nb = 2\n",
     "[s]\na = x\n  z\n  w\nb = 2\n",
     "[s]\na = x\n  z\n  w\nb = 2\n",
     {"applied 2 [s] a"}},
    {"ContinuationsStayDeeperThanOursLine",
     "[s]\n    a = x\n        y\nb = 2\n",
     "[s]\na = x\n  y\nb = 2\n",
     "[s]\na = x\n  z\nb = 2\n",
     "[s]\n    a = x\n      z\nb = 2\n",
     {"applied 2 [s] a"}},
    {"ContinuationsTakeOursLineEnds",
     "[s]\r\na = x\r\nb = 2\r\n",
     "[s]\na = x\nb = 2\n",
     "[s]\na = x\n  y\n  z\nb = 2\n",
     "[s]\r\na = x\r\n  y\r\n  z\r\nb = 2\r\n",
     {"applied 2 [s] a"}},
    {"WithoutContinuationsTheLinesArePropertiesOfTheirOwn",
     "[s]\na = x\n  y = 1\n",
     "[s]\na = x\n  y = 1\n",
     "[s]\na = x\n  y = 2\n",
     "[s]\na = x\n  y = 2\n",
     {"applied 3 [s] y"},
     INI_READ_COMMENTS},
};
INSTANTIATE_TEST_SUITE_P(Values, TextMerge, ::testing::ValuesIn(kValues),
                         [](const auto &info) { return std::string(info.param.label); });

// Added by the vendor: after the property that precedes it in THEIRS, with
// its comment lines, styled as OURS's lines; sections with their comments.
const MergeCase kAdditions[] = {
    {"AfterItsPredecessor",
     "[s]\n  a   =   1\nb = 2\n",
     kBase,
     "[s]\na = 1\n# new one\nn = 5\nb = 2\n",
     "[s]\n  a   =   1\n  # new one\n  n   =   5\nb = 2\n",
     {"added 2 [s] n"},
     INI_READ_COMMENTS},
    {"PredecessorOursMoved",
     "[s]\nb = 2\nx = 0\na = 1\n",
     kBase,
     "[s]\na = 1\nn = 5\nb = 2\n",
     "[s]\nb = 2\nx = 0\na = 1\nn = 5\n",
     {"added 4 [s] n"}},
    {"ChainOfAdditionsKeepsItsOrder",
     "[s]\na = 1\nb = 2\n",
     kBase,
     "[s]\na = 1\nn = 5\nm = 6\nb = 2\no = 7\n",
     "[s]\na = 1\nn = 5\nm = 6\nb = 2\no = 7\n",
     {"added 2 [s] n", "added 2 [s] m", "added 3 [s] o"}},
    {"FirstOfItsSectionGoesAfterTheHeader",
     "[s]\na = 1\nb = 2\n",
     kBase,
     "[s]\nz = 0\na = 1\nb = 2\n",
     "[s]\nz = 0\na = 1\nb = 2\n",
     {"added 1 [s] z"}},
    {"BlankLineAboveItsCommentsCarried",
     "[s]\na = 1\nb = 2\n",
     kBase,
     "[s]\na = 1\nb = 2\n\n# later\nc = 3\n",
     "[s]\na = 1\nb = 2\n\n# later\nc = 3\n",
     {"added 3 [s] c"}},
    {"AtTheEndOfATextWithoutLineEnd",
     "[s]\na = 1\nb = 2",
     kBase,
     "[s]\na = 1\nb = 2\nc = 3\n",
     "[s]\na = 1\nb = 2\nc = 3",
     {"added 3 [s] c"}},
    {"CrlfLineEnds",
     "[s]\r\na = 1\r\nb = 2\r\n",
     kBase,
     "[s]\na = 1\nb = 2\nc = 3\n",
     "[s]\r\na = 1\r\nb = 2\r\nc = 3\r\n",
     {"added 3 [s] c"}},
    {"BeforeTheFirstHeader",
     "a = 1\n[s]\nb = 2\n",
     "a = 1\n[s]\nb = 2\n",
     "top = 0\na = 1\n[s]\nb = 2\n",
     "top = 0\na = 1\n[s]\nb = 2\n",
     {"added 0 [] top"}},
    {"SectionInItsPlace",
     "[s]\na = 1\n\n[u]\nx = 1\n",
     "[s]\na = 1\n\n[u]\nx = 1\n",
     "[s]\na = 1\n\n# The new one\n[t]\nk = v\n\n[u]\nx = 1\n",
     "[s]\na = 1\n\n# The new one\n[t]\nk = v\n\n[u]\nx = 1\n",
     {"added 3 [t] (section)", "added 3 [t] k"}},
    {"SectionAtTheEnd",
     "[s]\na = 1\n",
     "[s]\na = 1\n",
     "[s]\na = 1\n[t]\nk = v\n",
     "[s]\na = 1\n\n[t]\nk = v\n",
     {"added 2 [t] (section)", "added 2 [t] k"}},
    {"SectionFirst",
     "[s]\na = 1\n",
     "[s]\na = 1\n",
     "[t]\nk = v\n[s]\na = 1\n",
     "[t]\nk = v\n\n[s]\na = 1\n",
     {"added 0 [t] (section)", "added 0 [t] k"}},
    {"EmptySectionComesToo",
     "[s]\na = 1\n",
     "[s]\na = 1\n",
     "[s]\na = 1\n[e]\n",
     "[s]\na = 1\n\n[e]\n",
     {"added 2 [e] (section)"}},
    {"RepeatedSectionOfTheVendorIsOne",
     "[s]\na = 1\n",
     "[s]\na = 1\n",
     "[s]\na = 1\n[t]\nx = 1\n[s]\nb = 2\n[t]\ny = 2\n",
     "[s]\na = 1\nb = 2\n\n[t]\nx = 1\ny = 2\n",
     {"added 2 [s] b", "added 2 [t] (section)", "added 2 [t] x", "added 2 [t] y"}},
    {"IntoARepeatedSectionOfOurs",
     "[s]\na = 1\n[t]\n[s]\nb = 2\n",
     kBase,
     "[s]\na = 1\nb = 2\nc = 3\n",
     "[s]\na = 1\n[t]\n[s]\nb = 2\nc = 3\n",
     {"added 5 [s] c"}},
    {"AddedByBothAlike",
     "[s]\na = 1\nb = 2\nn = 5\n",
     kBase,
     "[s]\na = 1\nb = 2\nn = 5\n",
     "[s]\na = 1\nb = 2\nn = 5\n",
     {}},
    {"AddedByBothDiffer",
     "[s]\na = 1\nb = 2\nn = 4\n",
     kBase,
     "[s]\na = 1\nb = 2\nn = 5\n",
     "[s]\na = 1\nb = 2\nn = 4\n",
     {"conflict 4 [s] n"}},
    {"BeforeADeeperLineIndentedAsIt",
     "[s]\na = 1\nflag\n  b = 2\n",
     "[s]\na = 1\nflag\n  b = 2\n",
     "[s]\na = 1\nflag\nn = 5\nb = 2\n",
     "[s]\na = 1\nflag\n  n = 5\n  b = 2\n",
     {"added 3 [s] n"}},
    {"IntoAnEmptyText",
     "",
     "",
     "[s]\na = 1\n",
     "[s]\na=1\n",
     {"added 0 [s] (section)", "added 0 [s] a"}},
};
INSTANTIATE_TEST_SUITE_P(Additions, TextMerge, ::testing::ValuesIn(kAdditions),
                         [](const auto &info) { return std::string(info.param.label); });

// Removed by the vendor: gone when the administrator left it, kept when not.
const MergeCase kRemovals[] = {
    {"UnchangedGoes",
     "[s]\na = 1\nb = 2\n",
     kBase,
     "[s]\nb = 2\n",
     "[s]\nb = 2\n",
     {"removed 2 [s] a"}},
    {"EveryOccurrenceGoes",
     "[s]\na = 0\nb = 2\n[s]\na = 1\n",
     kBase,
     "[s]\nb = 2\n",
     "[s]\nb = 2\n[s]\n",
     {"removed 5 [s] a"}},
    {"ChangedIsKept",
     "[s]\na = 5\nb = 2\n",
     kBase,
     "[s]\nb = 2\n",
     "[s]\na = 5\nb = 2\n",
     {"kept 2 [s] a"}},
    {"ItsCommentsGoWhenAsTheVendorsWere",
     "[s]\n# about a\na = 1\nb = 2\n",
     "[s]\n# about a\na = 1\nb = 2\n",
     "[s]\nb = 2\n",
     "[s]\nb = 2\n",
     {"removed 3 [s] a"}},
    {"CommentsTheAdministratorWroteStay",
     "[s]\n# mine\na = 1\nb = 2\n",
     "[s]\n# about a\na = 1\nb = 2\n",
     "[s]\nb = 2\n",
     "[s]\n# mine\nb = 2\n",
     {"removed 3 [s] a"}},
    {"SectionGoesWhole",
     "[s]\na = 1\n\n# old\n[t]\nx = 1\n\n[u]\ny = 1\n",
     "[s]\na = 1\n\n# old\n[t]\nx = 1\n\n[u]\ny = 1\n",
     "[s]\na = 1\n\n[u]\ny = 1\n",
     "[s]\na = 1\n\n[u]\ny = 1\n",
     {"removed 5 [t] (section)", "removed 6 [t] x"}},
    {"SectionWithAPropertyOfTheAdministratorStays",
     "[s]\na = 1\n[t]\nx = 1\nmine = 2\n",
     "[s]\na = 1\n[t]\nx = 1\n",
     "[s]\na = 1\n",
     "[s]\na = 1\n[t]\nmine = 2\n",
     {"removed 4 [t] x"}},
    {"RemovedByBoth", "[s]\nb = 2\n", kBase, "[s]\nb = 2\n", "[s]\nb = 2\n", {}},
    {"LastLineWithoutEnd",
     "[s]\nb = 2\na = 1",
     kBase,
     "[s]\nb = 2\n",
     "[s]\nb = 2\n",
     {"removed 3 [s] a"}},
    {"WithContinuationLines",
     "[s]\na = x\n  y\nb = 2\n",
     "[s]\na = x\n  y\nb = 2\n",
     "[s]\nb = 2\n",
     "[s]\nb = 2\n",
     {"removed 2 [s] a"}},
    {"SectionOverSeveralHeadersGoesWhole",
     "[s]\na = 1\n\n[t]\nx = 1\n\n[u]\nz = 1\n\n# more of t\n[t]\ny = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[t]\nx = 1\n\n[u]\nz = 1\n\n# more of t\n[t]\ny = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[u]\nz = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[u]\nz = 1\n\n[v]\nw = 1\n",
     {"removed 4 [t] (section)", "removed 5 [t] x", "removed 12 [t] y"}},
    {"SectionOverSeveralHeadersKeepsTheCommentsTheAdministratorWrote",
     "[s]\na = 1\n\n[t]\nx = 1\n\n[u]\nz = 1\n\n# my t\n[t]\ny = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[t]\nx = 1\n\n[u]\nz = 1\n\n# more of t\n[t]\ny = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[u]\nz = 1\n\n[v]\nw = 1\n",
     "[s]\na = 1\n\n[u]\nz = 1\n\n# my t\n[v]\nw = 1\n",
     {"removed 4 [t] (section)", "removed 5 [t] x", "removed 12 [t] y"}},
    {"SectionOverSeveralHeadersWithALineOfTheAdministratorStays",
     "[t]\nx = 1\n[u]\nz = 1\n[t]\ny = 1\nmine = 2\n",
     "[t]\nx = 1\n[u]\nz = 1\n[t]\ny = 1\n",
     "[u]\nz = 1\n",
     "[t]\n[u]\nz = 1\n[t]\nmine = 2\n",
     {"removed 2 [t] x", "removed 6 [t] y"}},
    // A deeper line after the lines removed would read as the continuation
    // of the property line above them: a blank line stays between them.
    {"BareNameRemovedLeavesTheDeeperLineItsOwn",
     "[s]\na = 1\nflag\n  b = 2\n",
     "[s]\na = 1\nflag\n  b = 2\n",
     "[s]\na = 1\nb = 2\n",
     "[s]\na = 1\n\n  b = 2\n",
     {"removed 3 [s] flag"}},
    {"BareNamesRemovedInARowLeaveOneBlankLine",
     "[s]\na = 1\nf\r\ng\n    b = 2\n",
     "[s]\na = 1\nf\ng\n    b = 2\n",
     "[s]\na = 1\nb = 2\n",
     "[s]\na = 1\n\n    b = 2\n",
     {"removed 3 [s] f", "removed 4 [s] g"}},
    {"CommentsRemovedWithAPropertyLeaveTheDeeperLineItsOwn",
     "[s]\na = 1\n# q\n  q = 2\n  n = 3\n",
     "[s]\na = 1\n# q\n  q = 2\n  n = 3\n",
     "[s]\na = 1\nn = 3\n",
     "[s]\na = 1\n\n  n = 3\n",
     {"removed 4 [s] q"}},
    {"LinesAndTheCommentsAboveADeeperLineRemovedLeaveOneBlankLine",
     "[s]\na = 1\nflag\n    q = 2\n# k\n  k = 3\n",
     "[s]\na = 1\nflag\n    q = 2\n# k\n  k = 3\n",
     "[s]\na = 1\nk = 3\n",
     "[s]\na = 1\n\n  k = 3\n",
     {"removed 3 [s] flag", "removed 4 [s] q", "applied 5 [s] k (comments)"}},
    {"BareNameRemovedBeforeALineNoDeeperNeedsNoBlank",
     "[s]\n  a = 1\nflag\n  b = 2\n",
     "[s]\n  a = 1\nflag\n  b = 2\n",
     "[s]\na = 1\nb = 2\n",
     "[s]\n  a = 1\n  b = 2\n",
     {"removed 3 [s] flag"}},
    {"BareNameRemovedAfterAnotherBareNameNeedsNoBlank",
     "[s]\na = 1\nkeep\nflag\n  b = 2\n",
     "[s]\na = 1\nkeep\nflag\n  b = 2\n",
     "[s]\na = 1\nkeep\nb = 2\n",
     "[s]\na = 1\nkeep\n  b = 2\n",
     {"removed 4 [s] flag"}},
};
INSTANTIATE_TEST_SUITE_P(Removals, TextMerge, ::testing::ValuesIn(kRemovals),
                         [](const auto &info) { return std::string(info.param.label); });

// Comments: commented-out defaults, and the comment lines above a property
// or a header.
const MergeCase kComments[] = {
    {"DefaultUpdated",
     "[s]\na = 1\n\n#port = 80\n",
     "[s]\na = 1\n\n#port = 80\n",
     "[s]\na = 1\n\n#port = 8080\n",
     "[s]\na = 1\n\n#port = 8080\n",
     {"applied 4 [s] port (default)"}},
    {"DefaultTheAdministratorChangedStays",
     "[s]\na = 1\n\n#port = 81\n",
     "[s]\na = 1\n\n#port = 80\n",
     "[s]\na = 1\n\n#port = 8080\n",
     "[s]\na = 1\n\n#port = 81\n",
     {}},
    {"DefaultIndentedKeepsItsIndentation",
     "[s]\na = 1\n\n   ; port=80\n",
     "[s]\na = 1\n\n; port=80\n",
     "[s]\na = 1\n\n; port=8080\n",
     "[s]\na = 1\n\n   ; port=8080\n",
     {"applied 4 [s] port (default)"}},
    {"ProseIsNoDefault",
     "[s]\na = 1\n\n# set a = 2 to go\n",
     "[s]\na = 1\n\n# set a = 2 to go\n",
     "[s]\na = 1\n\n# set a = 3 to go\n",
     "[s]\na = 1\n\n# set a = 3 to go\n",
     {"applied 4 [s] (comments)"}},
    {"RewordedAboveAProperty",
     "[s]\n# The a\na = 5\nb = 2\n",
     "[s]\n# The a\na = 1\nb = 2\n",
     "[s]\n# The a, in units\na = 1\nb = 2\n",
     "[s]\n# The a, in units\na = 5\nb = 2\n",
     {"applied 2 [s] a (comments)"}},
    {"RewordedNextToAChangedValueIsNoConflict",
     "[s]\n# The a\na = 5\nb = 2\n",
     "[s]\n# The a\na = 1\nb = 2\n",
     "[s]\n# The a, in units\na = 1\nb = 3\n",
     "[s]\n# The a, in units\na = 5\nb = 3\n",
     {"applied 2 [s] a (comments)", "applied 4 [s] b"}},
    {"CommentsTheAdministratorChangedStay",
     "[s]\n# my a\na = 1\nb = 2\n",
     "[s]\n# The a\na = 1\nb = 2\n",
     "[s]\n# The a, in units\na = 1\nb = 2\n",
     "[s]\n# my a\na = 1\nb = 2\n",
     {}},
    {"CommentAddedAboveAProperty",
     "[s]\na = 1\nb = 2\n",
     kBase,
     "[s]\na = 1\n# b\nb = 2\n",
     "[s]\na = 1\n# b\nb = 2\n",
     {"applied 3 [s] b (comments)"}},
    {"RemovedAboveADeeperLineLeaveABlankLine",
     "[s]\na = 1\n# about b\n  b = 2\n",
     "[s]\na = 1\n# about b\n  b = 2\n",
     "[s]\na = 1\nb = 2\n",
     "[s]\na = 1\n\n  b = 2\n",
     {"applied 3 [s] b (comments)"}},
    {"AboveAHeader",
     "# one\n[s]\na = 1\nb = 2\n",
     "# one\n" + kBase,
     "# two\n" + kBase,
     "# two\n[s]\na = 1\nb = 2\n",
     {"applied 1 [s] (comments)"}},
    // Blocks that stand free: a blank line between them and the next line.
    {"FreeBlockRewordedAboveAProperty",
     "[s]\n# About s\n# in two lines\n\na = 5\n",
     "[s]\n# About s\n# in two lines\n\na = 1\n",
     "[s]\n# About s, reworded\n\na = 1\n",
     "[s]\n# About s, reworded\n\na = 5\n",
     {"applied 2 [s] a (comments)"}},
    {"FreeBlockRewordedAboveAHeaderInOursIndentation",
     "  ; Intro\n\n  ; more\n\n[s]\na = 1\n",
     "; Intro\n\n; more\n\n[s]\na = 1\n",
     "; Intro\n\n; more, reworded\n\n[s]\na = 1\n",
     "  ; Intro\n\n  ; more, reworded\n\n[s]\na = 1\n",
     {"applied 3 [s] (comments)"}},
    {"FreeBlockTheAdministratorChangedStays",
     "[s]\n# Mine\n\na = 1\n",
     "[s]\n# About s\n\na = 1\n",
     "[s]\n# About s, reworded\n\na = 1\n",
     "[s]\n# Mine\n\na = 1\n",
     {}},
    {"FreeBlocksOfAnotherCountStay",
     "[s]\n# About s\n\na = 1\n",
     "[s]\n# About s\n\na = 1\n",
     "[s]\n# About s, reworded\n\n# New\n\na = 1\n",
     "[s]\n# About s\n\na = 1\n",
     {}},
    {"FreeBlockWithOnlyADefaultChangedIsTheDefaults",
     "[s]\na = 1\n\n# The port\n#port = 80\n\nb = 2\n",
     "[s]\na = 1\n\n# The port\n#port = 80\n\nb = 2\n",
     "[s]\na = 1\n\n# The port\n#port = 8080\n\nb = 2\n",
     "[s]\na = 1\n\n# The port\n#port = 8080\n\nb = 2\n",
     {"applied 5 [s] port (default)"}},
    {"FreeBlockRewordedWithADefaultInItIsOneChange",
     "[s]\na = 1\n\n# Port\n#port = 80\n\nb = 2\n",
     "[s]\na = 1\n\n# Port\n#port = 80\n\nb = 2\n",
     "[s]\na = 1\n\n# The port\n#port = 8080\n\nb = 2\n",
     "[s]\na = 1\n\n# The port\n#port = 8080\n\nb = 2\n",
     {"applied 4 [s] b (comments)"}},
};
INSTANTIATE_TEST_SUITE_P(Comments, TextMerge, ::testing::ValuesIn(kComments),
                         [](const auto &info) { return std::string(info.param.label); });

// Without BASE: only the additions of the vendor.
const MergeCase kWithoutBase[] = {
    {"OnlyAdditions",
     "[s]\na = 5\nold = 1\n",
     kNoBase,
     "[s]\na = 1\nn = 2\n[t]\nx = 1\n",
     "[s]\na = 5\nn = 2\nold = 1\n\n[t]\nx = 1\n",
     {"added 2 [s] n", "added 3 [t] (section)", "added 3 [t] x"}},
    {"DefaultsAndCommentsStay",
     "[s]\n# c\na = 1\n#p = 1\n",
     kNoBase,
     "[s]\n# d\na = 1\n#p = 2\n",
     "[s]\n# c\na = 1\n#p = 1\n",
     {}},
};
INSTANTIATE_TEST_SUITE_P(WithoutBase, TextMerge, ::testing::ValuesIn(kWithoutBase),
                         [](const auto &info) { return std::string(info.param.label); });

#ifdef INI_DIALECT_MASK
// The rules under the owners' dialects: what a property is, its value and
// the bytes kept around it follow the profile (separators, inline comments,
// continuation lines, the case of names).
constexpr int kSystemd = INI_DIALECT_SYSTEMD | INI_READ_COMMENTS;
constexpr int kPython = INI_DIALECT_PYTHON | INI_READ_COMMENTS;
constexpr int kPhp = INI_DIALECT_PHP | INI_READ_COMMENTS;
const std::string kUnit = "[Service]\nExecStart=/usr/bin/a\nRestart=no\n";
const std::string kCfg = "[metadata]\nname: app\nversion = 1\n";
const std::string kPhpIni = "[PHP]\nmemory_limit = 128M ; the most\nengine = On\n";

const MergeCase kProfiles[] = {
    {"SystemdVendorChange",
     "[Service]\nExecStart=/usr/bin/mine\nRestart=no\n",
     kUnit,
     "[Service]\nExecStart=/usr/bin/a\nRestart=always\n",
     "[Service]\nExecStart=/usr/bin/mine\nRestart=always\n",
     {"applied 3 [Service] Restart"},
     kSystemd},
    {"SystemdNamesKeepTheirCase",
     "[Service]\nExecStart=/usr/bin/a\nrestart=no\n",
     kUnit,
     "[Service]\nExecStart=/usr/bin/a\nRestart=always\n",
     "[Service]\nExecStart=/usr/bin/a\nrestart=no\n",
     {"conflict 0 [Service] Restart"},
     kSystemd},
    {"SystemdBackslashContinuationGoesWithTheValue",
     "[Service]\nExecStart=/usr/bin/a \\\n  --old\nRestart=no\n",
     "[Service]\nExecStart=/usr/bin/a \\\n  --old\nRestart=no\n",
     "[Service]\nExecStart=/usr/bin/a \\\n  --new\nRestart=no\n",
     "[Service]\nExecStart=/usr/bin/a \\\n  --new\nRestart=no\n",
     {"applied 2 [Service] ExecStart"},
     kSystemd},
    {"SystemdConflict",
     "[Service]\nExecStart=/usr/bin/a\nRestart=on-failure\n",
     kUnit,
     "[Service]\nExecStart=/usr/bin/a\nRestart=always\n",
     "[Service]\nExecStart=/usr/bin/a\nRestart=on-failure\n",
     {"conflict 3 [Service] Restart"},
     kSystemd},
    {"SystemdDefaultUpdated",
     "[Journal]\n#Storage=auto\nSplitMode=uid\n",
     "[Journal]\n#Storage=auto\n#SplitMode=uid\n",
     "[Journal]\n#Storage=persistent\n#SplitMode=uid\n",
     "[Journal]\n#Storage=persistent\nSplitMode=uid\n",
     {"applied 2 [Journal] Storage (default)"},
     kSystemd},
    {"SystemdAddedAfterItsPredecessor",
     kUnit,
     kUnit,
     "[Service]\nExecStart=/usr/bin/a\nUser=daemon\nRestart=no\n",
     "[Service]\nExecStart=/usr/bin/a\nUser=daemon\nRestart=no\n",
     {"added 2 [Service] User"},
     kSystemd},
    {"PythonColonSeparatorKept",
     "[metadata]\nname  :  mine\nversion = 1\n",
     kCfg,
     "[metadata]\nname: app\nversion = 2\n",
     "[metadata]\nname  :  mine\nversion = 2\n",
     {"applied 3 [metadata] version"},
     kPython},
    {"PythonAddedStyledAsOurs",
     "[metadata]\nname  :  app\nversion = 1\n",
     kCfg,
     "[metadata]\nname: app\nauthor = me\nversion = 1\n",
     "[metadata]\nname  :  app\nauthor  :  me\nversion = 1\n",
     {"added 2 [metadata] author"},
     kPython},
    {"PythonContinuationLinesAreTheValue",
     "[options]\ninstall_requires =\n    requests\n    click\npackages = find:\n",
     "[options]\ninstall_requires =\n    requests\n    click\npackages = find:\n",
     "[options]\ninstall_requires =\n    requests\n    click>=8\npackages = find:\n",
     "[options]\ninstall_requires =\n    requests\n    click>=8\npackages = find:\n",
     {"applied 2 [options] install_requires"},
     kPython},
    // A deeper header continues a value above it: no change may bring one
    // right after a property line.
    {"PythonSectionBeforeADeeperHeaderStays",
     "[a]\nx = 1\n[t]\n  [u]\ny = 2\n",
     "[a]\nx = 1\n[t]\n  [u]\ny = 2\n",
     "[a]\nx = 1\n[u]\ny = 2\n",
     "[a]\nx = 1\n[t]\n  [u]\ny = 2\n",
     {},
     kPython},
    {"PythonAddedBeforeADeeperHeaderIndentedAsIt",
     "[t]\n  [u]\ny = 2\n",
     "[t]\n  [u]\ny = 2\n",
     "[t]\nn = 1\n[u]\ny = 2\n",
     "[t]\n  n = 1\n  [u]\ny = 2\n",
     {"added 1 [t] n"},
     kPython},
    {"PythonRemoved",
     "[metadata]\nname: app\nversion = 1\n",
     kCfg,
     "[metadata]\nname: app\n",
     "[metadata]\nname: app\n",
     {"removed 3 [metadata] version"},
     kPython},
    {"PhpInlineCommentKept",
     "[PHP]\nmemory_limit = 128M   ; mine\nengine = On\n",
     kPhpIni,
     "[PHP]\nmemory_limit = 256M ; the most\nengine = On\n",
     "[PHP]\nmemory_limit = 256M   ; mine\nengine = On\n",
     {"applied 2 [PHP] memory_limit"},
     kPhp},
    {"PhpConflict",
     "[PHP]\nmemory_limit = 512M ; the most\nengine = On\n",
     kPhpIni,
     "[PHP]\nmemory_limit = 256M ; the most\nengine = On\n",
     "[PHP]\nmemory_limit = 512M ; the most\nengine = On\n",
     {"conflict 2 [PHP] memory_limit"},
     kPhp},
    {"PhpCommentedDefaultUpdated",
     "[PHP]\nengine = Off\n;date.timezone =\n",
     "[PHP]\nengine = On\n;date.timezone =\n",
     "[PHP]\nengine = On\n;date.timezone = UTC\n",
     "[PHP]\nengine = Off\n;date.timezone = UTC\n",
     {"applied 3 [PHP] date.timezone (default)"},
     kPhp},
    {"PhpSectionAdded",
     kPhpIni,
     kPhpIni,
     kPhpIni + "\n[Date]\ndate.timezone = UTC\n",
     kPhpIni + "\n[Date]\ndate.timezone = UTC\n",
     {"added 3 [Date] (section)", "added 3 [Date] date.timezone"},
     kPhp},
    // PHP starts a section anew at a repeated header: its last part is what
    // PHP reads, the parts above it stay as they are.
    {"PhpRepeatedSectionChangedInItsLastPart",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 3\nc = 4\n",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 3\nc = 4\n",
     "[PHP]\na = 1\nb = 9\n[X]\nq = 1\n[PHP]\nb = 5\nc = 4\n",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 5\nc = 4\n",
     {"applied 7 [PHP] b"},
     kPhp},
    {"PhpRepeatedSectionAddedToAfterItsLastHeader",
     "[PHP]\na = 1\n[PHP]\nb = 2\n",
     "[PHP]\na = 1\n[PHP]\nb = 2\n",
     "[PHP]\na = 1\n[PHP]\nd = 6\nb = 2\na = 7\n",
     "[PHP]\na = 1\n[PHP]\nd = 6\nb = 2\na = 7\n",
     {"added 3 [PHP] d", "added 4 [PHP] a"},
     kPhp},
    {"PhpRepeatedSectionRemovedFromItsLastPart",
     "[PHP]\na = 1\n[PHP]\na = 2\nb = 3\n",
     "[PHP]\na = 1\n[PHP]\na = 2\nb = 3\n",
     "[PHP]\n[PHP]\nb = 3\n",
     "[PHP]\na = 1\n[PHP]\nb = 3\n",
     {"removed 4 [PHP] a"},
     kPhp},
    {"PhpRepeatedSectionRemovedKeepsItsHeaders",
     "[PHP]\ne = 1\n[X]\nq = 1\n[X]\nr = 2\n",
     "[PHP]\ne = 1\n[X]\nq = 1\n[X]\nr = 2\n",
     "[PHP]\ne = 1\n",
     "[PHP]\ne = 1\n[X]\nq = 1\n[X]\n",
     {"removed 6 [X] r"},
     kPhp},
    {"PhpRepeatedSectionCommentsAboveItsLastHeader",
     "; one\n[PHP]\na = 1\n; two\n[PHP]\nb = 2\n",
     "; one\n[PHP]\na = 1\n; two\n[PHP]\nb = 2\n",
     "; one, new\n[PHP]\na = 1\n; two, new\n[PHP]\nb = 2\n",
     "; one\n[PHP]\na = 1\n; two, new\n[PHP]\nb = 2\n",
     {"applied 4 [PHP] (comments)"},
     kPhp},
    {"PhpCommentedDefaultAboveTheLastHeaderStays",
     "[PHP]\n;x = 1\nk = 1\n\n[PHP]\n;y = 1\n",
     "[PHP]\n;x = 1\nk = 1\n\n[PHP]\n;y = 1\n",
     "[PHP]\n;x = 2\nk = 1\n\n[PHP]\n;y = 2\n",
     "[PHP]\n;x = 1\nk = 1\n\n[PHP]\n;y = 2\n",
     {"applied 6 [PHP] y (default)"},
     kPhp},
    {"SambaRepeatedShareChangedInItsLastPart",
     "[share]\npath = /a\n[other]\npath = /o\n[share]\npath = /b\n",
     "[share]\npath = /a\n[other]\npath = /o\n[share]\npath = /b\n",
     "[share]\npath = /a\n[other]\npath = /o\n[share]\npath = /c\n",
     "[share]\npath = /a\n[other]\npath = /o\n[share]\npath = /c\n",
     {"applied 6 [share] path"},
     INI_DIALECT_SAMBA | INI_READ_COMMENTS},
    // Samba's [global] is one section, however often it is given.
    {"SambaGlobalRepeatedIsOneSection",
     "[global]\na = 1\n[share]\np = /x\n[global]\nb = 2\n",
     "[global]\na = 1\n[share]\np = /x\n[global]\nb = 2\n",
     "[global]\na = 9\n[share]\np = /x\n[global]\nb = 2\nc = 3\n",
     "[global]\na = 9\n[share]\np = /x\n[global]\nb = 2\nc = 3\n",
     {"applied 2 [global] a", "added 6 [global] c"},
     INI_DIALECT_SAMBA | INI_READ_COMMENTS},
};
INSTANTIATE_TEST_SUITE_P(Profiles, TextMerge, ::testing::ValuesIn(kProfiles),
                         [](const auto &info) { return std::string(info.param.label); });

// A git value of THEIRS continued by a backslash comes whole, `\` and all;
// OURS's inline comment on a value it takes stays.
TEST(TextMergeProfiles, GitContinuedValueAndInlineComment) {
  constexpr int kGit = INI_DIALECT_GIT | INI_READ_COMMENTS;
  const Merged merged = merge("[a]\n\tx = 1 # mine\n\ty = 2\n", "[a]\n\tx = 1\n\ty = 2\n",
                              "[a]\n\tx = \"one \\\n two\"\n\ty = 2\n", kGit);
  ASSERT_TRUE(merged.made) << "errno " << merged.error;
  EXPECT_EQ(merged.text, "[a]\n\tx = \"one \\\n two\" # mine\n\ty = 2\n");
}
#endif

TEST(TextMergeNotes, CarryTheThreeValues) {
  struct Seen {
    std::string ours, base, theirs;
  } seen;
  const std::string ours = "[s]\na = 5\n";
  const std::string base = "[s]\na = 1\n";
  const std::string theirs = "[s]\na = 9\n";
  iniMergeReport report;
  char *text = iniTextMerge(
      ours.data(), ours.size(), base.data(), base.size(), theirs.data(), theirs.size(), 0,
      [](const iniMergeNote *note, void *context) {
        auto *s = static_cast<Seen *>(context);
        s->ours.assign(note->ours, note->oursLength);
        s->base.assign(note->base, note->baseLength);
        s->theirs.assign(note->theirs, note->theirsLength);
        return 1;
      },
      &seen, nullptr, &report);
  ASSERT_NE(text, nullptr);
  std::free(text);
  EXPECT_EQ(seen.ours, "5");
  EXPECT_EQ(seen.base, "1");
  EXPECT_EQ(seen.theirs, "9");
  EXPECT_EQ(report.counts[INI_MERGE_CONFLICT], 1U);
}

TEST(TextMergeRefusals, NameTheTextAtFault) {
  const std::string good = "[s]\na = 1\n";
  const std::string bad = "[s]\na = 1\nnothing\n";
  for (int at = 0; at < 3; ++at) {
    const std::string &ours = at == 0 ? bad : good;
    const std::string &base = at == 1 ? bad : good;
    const std::string &theirs = at == 2 ? bad : good;
    const Merged merged = merge(ours, base, theirs, INI_READ_COMMENTS);
    EXPECT_FALSE(merged.made);
    EXPECT_EQ(merged.error, EBADMSG);
    EXPECT_EQ(merged.report.text, at);
    EXPECT_EQ(merged.report.read.fault, INI_FAULT_NO_EQUALS);
    EXPECT_EQ(merged.report.read.line, 3U);
    EXPECT_TRUE(merged.notes.empty());
  }
}

TEST(TextMergeRefusals, ArgumentsAndTheHandlersStop) {
  iniMergeReport report;
  errno = 0;
  EXPECT_EQ(iniTextMerge(nullptr, 1, nullptr, 0, "", 0, 0, nullptr, nullptr, nullptr, &report),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(report.read.fault, INI_FAULT_INVALID);
  errno = 0;
  EXPECT_EQ(iniTextMerge("", 0, "", 0, "", 0, 1 << 20, nullptr, nullptr, nullptr, &report),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
  const std::string ours = "[s]\na = 1\n";
  const std::string theirs = "[s]\na = 2\n";
  errno = 0;
  EXPECT_EQ(iniTextMerge(
                ours.data(), ours.size(), ours.data(), ours.size(), theirs.data(), theirs.size(), 0,
                [](const iniMergeNote *, void *) { return 0; }, nullptr, nullptr, &report),
            nullptr);
  EXPECT_EQ(errno, ECANCELED);
}

// Every allocation the merge makes may fail: each failure is ENOMEM with
// nothing left allocated, and the merge made after it is the same.
// Each allocation of a merge of these texts failing in turn: a refusal with
// ENOMEM that leaves nothing allocated, until the merge gives its text.
void expectEachFailureRefused(const std::string &ours, const std::string &base,
                              const std::string &theirs, int flags = kAll) {
  std::size_t length = 0;
  char *expected = iniTextMerge(ours.data(), ours.size(), base.data(), base.size(), theirs.data(),
                                theirs.size(), flags, nullptr, nullptr, &length, nullptr);
  ASSERT_NE(expected, nullptr);
  const std::string want(expected, length);
  std::free(expected);
  for (std::size_t after = 0;; ++after) {
    alloc_hook::reset();
    alloc_hook::failAfter(after);
    errno = 0;
    char *text = iniTextMerge(ours.data(), ours.size(), base.data(), base.size(), theirs.data(),
                              theirs.size(), flags, nullptr, nullptr, &length, nullptr);
    const int error = errno;
    const bool failed = alloc_hook::failures() > 0;
    alloc_hook::cancelFailure();
    if (!failed) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::string(text, length), want);
      std::free(text);
      break;
    }
    EXPECT_EQ(text, nullptr) << after;
    EXPECT_EQ(error, ENOMEM) << after;
    EXPECT_EQ(alloc_hook::live(), 0) << after;
    std::free(text);
  }
}

TEST(TextMergeHeap, EachFailedAllocationIsRefusedCleanly) {
  expectEachFailureRefused("# c\n[s]\na = 5\nb = 2\n#p = 1\n[old]\nx = 1\n",
                           "# c\n[s]\na = 1\nb = 2\n#p = 1\n[old]\nx = 1\n",
                           "# d\n[s]\na = 9\nb = 3\nc = 4\n#p = 2\n[new]\ny = 1\n");
}

// Under openssl the merged text is read once more for its variables, which
// takes blocks of its own.
TEST(TextMergeHeap, EachFailedAllocationUnderOpensslIsRefusedCleanly) {
  expectEachFailureRefused("dir = /srv\n[ca]\ncerts = $dir/certs\nk = 1\n",
                           "dir = /srv\n[ca]\ncerts = /srv/certs\nk = 1\n",
                           "dir = /srv\n[ca]\ncerts = /srv/certs\nk = 2\nnew = $certs/x\n",
                           INI_DIALECT_OPENSSL);
}

// Texts long enough that the records begin with room for a guess at their
// count, and the tables grow past their first size.
TEST(TextMergeHeap, EachFailedAllocationIsRefusedCleanlyInLargerTexts) {
  std::string ours;
  std::string base;
  std::string theirs;
  for (int s = 0; s < 40; ++s) {
    const std::string header = "[s" + std::to_string(s) + "]\n";
    ours += header;
    base += header;
    theirs += header;
    for (int k = 0; k < 6; ++k) {
      const std::string line = "name" + std::to_string(k) + " = value " + std::to_string(s);
      ours += line + (k == s % 6 ? " (ours)\n" : "\n");
      base += line + "\n";
      theirs += line + (k == (s + 1) % 6 ? " (theirs)\n" : "\n");
    }
  }
  ASSERT_GT(ours.size(), 64U * 32U);
  expectEachFailureRefused(ours, base, theirs);
}

}  // namespace
