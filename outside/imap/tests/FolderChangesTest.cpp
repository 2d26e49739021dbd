// How the mail agent reads two folder listings: a rename only where the
// UIDVALIDITY leaves no doubt, else a deletion and a creation.

#include "FolderChanges.h"

#include <gtest/gtest.h>

namespace {

using Listing = std::map<std::string, uint32_t>;
using Changes = std::vector<FolderChange>;

FolderChange created(const std::string &name) { return {FolderChange::Created, name, {}}; }
FolderChange deleted(const std::string &name) { return {FolderChange::Deleted, name, {}}; }
FolderChange renamed(const std::string &from, const std::string &to) { return {FolderChange::Renamed, from, to}; }

// One pair of listings, each from folder name to UIDVALIDITY, with the changes expected between
// them. The name becomes part of the test's name.
struct Case {
    const char *name;
    Listing before;
    Listing now;
    Changes expected;
};

class RenameRule : public ::testing::TestWithParam<Case> {};

TEST_P(RenameRule, GivesTheChangesInTheOrderTheyApply)
{
    const Case &c = GetParam();
    // The vectors are compared element by element, so the right changes in another order fail too.
    EXPECT_EQ(compareFolderListings(c.before, c.now), c.expected);
}

// A validity pairs two names when one vanished folder and one new folder hold it and no folder
// that stays does: 7 on Old, then on New, is a rename, but 7 on both New and Other is not.
// Validity 0 means unknown: it pairs nothing, yet a name that stays with 0 counts as unchanged.
// The order matters to a receiver applying the changes one by one: A/B is deleted before A, C is
// created before C/D, and Foo is renamed to Bar before a new Foo is created.
const Case kCases[] = {
    {"Unchanged", {{"INBOX", 1}, {"Work", 2}}, {{"INBOX", 1}, {"Work", 2}}, {}},
    {"SameValidityIsARename", {{"INBOX", 1}, {"Old", 7}}, {{"INBOX", 1}, {"New", 7}}, {renamed("Old", "New")}},
    {"RenameUnderAnotherParent", {{"INBOX", 1}, {"A", 2}, {"B", 3}}, {{"INBOX", 1}, {"A", 2}, {"A/B", 3}},
     {renamed("B", "A/B")}},
    {"RenamedParentCarriesItsChildren", {{"INBOX", 1}, {"Work", 2}, {"Work/2024", 3}},
     {{"INBOX", 1}, {"Job", 2}, {"Job/2024", 3}}, {renamed("Work", "Job"), renamed("Work/2024", "Job/2024")}},
    {"ChangedValidityIsDeletedAndCreated", {{"INBOX", 1}, {"Old", 7}}, {{"INBOX", 1}, {"New", 8}},
     {deleted("Old"), created("New")}},
    {"SameNameNewValidityIsDeletedAndCreated", {{"INBOX", 1}, {"Work", 7}}, {{"INBOX", 1}, {"Work", 9}},
     {deleted("Work"), created("Work")}},
    {"TwoCandidatesAreNoRename", {{"INBOX", 1}, {"Old", 7}}, {{"INBOX", 1}, {"New", 7}, {"Other", 7}},
     {deleted("Old"), created("New"), created("Other")}},
    {"TwoVanishedWithOneValidityAreNoRename", {{"INBOX", 1}, {"A", 7}, {"B", 7}}, {{"INBOX", 1}, {"C", 7}},
     {deleted("B"), deleted("A"), created("C")}},
    {"ValidityClaimedByAFolderThatStaysIsNoRename", {{"INBOX", 1}, {"Old", 1}}, {{"INBOX", 1}, {"New", 1}},
     {deleted("Old"), created("New")}},
    {"UnknownValidityIsNoRename", {{"INBOX", 1}, {"Old", 0}}, {{"INBOX", 1}, {"New", 0}},
     {deleted("Old"), created("New")}},
    {"UnknownValidityNowKeepsTheFolder", {{"INBOX", 1}, {"Work", 5}}, {{"INBOX", 1}, {"Work", 0}}, {}},
    {"DeletionsChildrenFirstCreationsParentsFirst", {{"INBOX", 1}, {"A", 2}, {"A/B", 3}},
     {{"INBOX", 1}, {"C", 4}, {"C/D", 5}}, {deleted("A/B"), deleted("A"), created("C"), created("C/D")}},
    {"RenameBesideAFolderCreatedUnderTheOldName", {{"INBOX", 1}, {"Foo", 5}}, {{"INBOX", 1}, {"Foo", 9}, {"Bar", 5}},
     {renamed("Foo", "Bar"), created("Foo")}},
    {"NamesThatAreNotModifiedUtf7PassAsTheyCame", {{"INBOX", 1}, {"&Jjo-!", 3}}, {{"INBOX", 1}, {"caf\xc3\xa9", 3}},
     {renamed("&Jjo-!", "caf\xc3\xa9")}},
};

// GoogleTest takes letters, digits and underscores in these names and wants each one unique, so a
// new case needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Listings, RenameRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
