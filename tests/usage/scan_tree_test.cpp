// What one scan of a real folder leaves in the tree: totals, child order, largest files,
// and the entries that are not ordinary files or folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "scan_helpers.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

TEST(ScanTree, TotalsAddUpFilesAndSubfoldersInApparentSize) {
  TempTree tree;
  tree.WriteFile("top.bin", 1000);
  tree.WriteFile("a/one", 2500);
  tree.WriteFile("a/two", 500);
  tree.WriteFile("a/b/three", 700);
  tree.WriteFile("a/b/c/four", 300);
  tree.MakeDir("a/empty");
  tree.MakeDir("d");

  auto scanned = ScanPath(tree.Path(), {.apparentSize = true});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const DirNode& root = scanned->Root();
  EXPECT_EQ(scanned->outcome.subdirs, 2u);
  EXPECT_EQ(root.ownBytes, 1000u);
  EXPECT_EQ(root.treeBytes, 5000u);
  EXPECT_EQ(root.entryCount, 3u);

  const DirNode* a = Child(root, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ownBytes, 3000u);
  EXPECT_EQ(a->treeBytes, 4000u);
  EXPECT_EQ(a->entryCount, 3u);  // b, empty and the self entry
  const DirNode* c = Child(*Child(*a, "b"), "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->treeBytes, 300u);
  EXPECT_EQ(c->entryCount, 1u);
  EXPECT_EQ(Child(root, "d")->treeBytes, 0u);
  EXPECT_EQ(scanned->control.UnreadableDirs(), 0u);
}

TEST(ScanTree, AllocatedSizesCountEachFoldersOwnBlocks) {
  TempTree tree;
  tree.WriteFile("f", 5000);
  tree.WriteFile("sub/g", 100);
  tree.MakeDir("sub/empty");

  auto scanned = ScanPath(tree.Path());
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const DirNode& root = scanned->Root();
  const DirNode& sub = *Child(root, "sub");
  EXPECT_EQ(root.ownBytes, tree.AllocatedBytes("") + tree.AllocatedBytes("f"));
  EXPECT_EQ(sub.ownBytes, tree.AllocatedBytes("sub") + tree.AllocatedBytes("sub/g"));
  EXPECT_EQ(Child(sub, "empty")->ownBytes, tree.AllocatedBytes("sub/empty"));
  EXPECT_EQ(root.treeBytes, root.ownBytes + sub.treeBytes);
  EXPECT_EQ(root.largestName, "f");
  EXPECT_EQ(root.largestBytes, tree.AllocatedBytes("f"));
}

TEST(ScanTree, ChildrenStandInListingOrderNotByName) {
  TempTree tree;
  // Enough names that hash order on disk differs from alphabetical order.
  for (int i = 0; i < 40; ++i) tree.MakeDir("d" + std::to_string(i * 7919 % 1000));
  tree.WriteFile("d0/file", 10);
  tree.WriteFile("plainfile", 10);

  auto scanned = ScanPath(tree.Path(), {.threads = 2});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const std::vector<std::string> listed = ListingOrder(tree.Path(), true);
  EXPECT_EQ(ChildNames(scanned->Root()), listed);
  EXPECT_EQ(listed.size(), 40u);
  ExpectMatchesReference(scanned->Root(), ReferenceWalk(tree.Path(), false));
}

TEST(ScanTree, LargestFileIsTheFirstListedOfTheLargestSizeDirectlyInTheFolder) {
  for (const bool apparent : {false, true}) {
    SCOPED_TRACE(apparent ? "apparent sizes" : "allocated sizes");
    TempTree tree;
    // Equal sizes in both measures: the listing decides.
    for (const char* name : {"tie-a", "tie-b", "tie-c", "tie-d", "tie-e"}) tree.WriteFile(std::string("ties/") + name, 6000);
    tree.WriteFile("ties/small", 100);
    tree.WriteFile("ties/inner/much-larger", 200000);  // a subfolder's file never counts
    tree.MakeEmptyFiles("zeros", "z", 4);

    auto scanned = ScanPath(tree.Path(), {.apparentSize = apparent});
    ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
    const DirNode& ties = *Child(scanned->Root(), "ties");
    std::string firstTie;
    for (const std::string& name : ListingOrder(tree.Abs("ties"), false))
      if (name.rfind("tie-", 0) == 0) {
        firstTie = name;
        break;
      }
    EXPECT_EQ(ties.largestName, firstTie);
    EXPECT_EQ(ties.largestBytes, apparent ? 6000u : tree.AllocatedBytes("ties/tie-a"));
    EXPECT_EQ(Child(ties, "inner")->largestName, "much-larger");

    const DirNode& zeros = *Child(scanned->Root(), "zeros");
    EXPECT_EQ(zeros.largestName, "");
    EXPECT_EQ(zeros.largestBytes, 0u);
    EXPECT_EQ(zeros.ownBytes, apparent ? 0u : tree.AllocatedBytes("zeros"));
    EXPECT_EQ(scanned->Root().largestName, "");  // the root holds folders only
  }
}

TEST(ScanTree, FoldersWhoseNamesBeginWithADotAreScanned) {
  TempTree tree;
  tree.WriteFile(".git/objects/pack", 3000);
  tree.WriteFile(".cache/x", 1000);
  tree.WriteFile("..double/y", 500);
  tree.WriteFile(".../z", 200);
  tree.WriteFile(".hiddenfile", 40);

  auto scanned = ScanPath(tree.Path(), {.apparentSize = true});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const DirNode& root = scanned->Root();
  std::vector<std::string> names = ChildNames(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"...", "..double", ".cache", ".git"}));
  EXPECT_EQ(Child(*Child(root, ".git"), "objects")->treeBytes, 3000u);
  EXPECT_EQ(root.ownBytes, 40u);
  EXPECT_EQ(root.largestName, ".hiddenfile");
  EXPECT_EQ(root.treeBytes, 4740u);
}

TEST(ScanTree, SymbolicLinksAreFilesOfTheirOwnSizeAndNeverFollowed) {
  TempTree tree;
  tree.WriteFile("real/data", 50000);
  tree.Symlink(tree.Abs("real"), "to-real");  // a folder through a link
  tree.Symlink("/usr", "to-usr");
  tree.Symlink(".", "here");
  tree.Symlink("loop-b", "loop-a");           // a loop of links
  tree.Symlink("loop-a", "loop-b");
  tree.Symlink("missing-target", "dangling");
  ASSERT_EQ(::mkfifo(tree.Abs("fifo").c_str(), 0644), 0);  // opening it would block

  for (const bool apparent : {false, true}) {
    SCOPED_TRACE(apparent ? "apparent sizes" : "allocated sizes");
    auto scanned = ScanPath(tree.Path(), {.apparentSize = apparent, .threads = 2});
    ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
    const DirNode& root = scanned->Root();
    EXPECT_EQ(ChildNames(root), std::vector<std::string>{"real"});
    std::uint64_t links = 0;
    for (const char* name : {"to-real", "to-usr", "here", "loop-a", "loop-b", "dangling"}) {
      struct stat st;
      ASSERT_EQ(::lstat(tree.Abs(name).c_str(), &st), 0);
      links += apparent ? static_cast<std::uint64_t>(st.st_size) : static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    if (apparent) EXPECT_EQ(root.ownBytes, links);
    else EXPECT_EQ(root.ownBytes, tree.AllocatedBytes("") + links);
    EXPECT_EQ(root.treeBytes, root.ownBytes + Child(root, "real")->treeBytes);
    ExpectMatchesReference(root, ReferenceWalk(tree.Path(), apparent));
  }
}

TEST(ScanTree, NamesAreKeptAsTheBytesOnDisk) {
  TempTree tree;
  const std::string invalid = "bad\xff\xfe name";
  const std::string newline = "line\nbreak";
  tree.WriteFile(invalid + "/in-" + invalid, 3000);
  tree.WriteFile(newline + "/file\nwith newline", 2000);
  tree.WriteFile(newline + "/small", 10);

  auto scanned = ScanPath(tree.Path(), {.apparentSize = true});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const DirNode* bad = Child(scanned->Root(), invalid);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->name, invalid);
  EXPECT_EQ(bad->fsName, "");
  EXPECT_EQ(bad->treeBytes, 3000u);
  EXPECT_EQ(bad->largestName, "in-" + invalid);
  const DirNode* lines = Child(scanned->Root(), newline);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->treeBytes, 2010u);
  EXPECT_EQ(lines->largestName, "file\nwith newline");
}

TEST(ScanTree, LowerCaseLowersShownNamesAndStillReachesTheRealFolders) {
  TempTree tree;
  // Two folders that lower to the same name, each with its own content.
  tree.WriteFile("MiXeD/Inner/DATA.BIN", 4000);
  tree.WriteFile("MiXeD/BigFile", 9000);
  tree.WriteFile("mixed/other", 100);
  tree.WriteFile("ÄRGER/ÜBER", 700);        // valid UTF-8: lowered by Unicode rules
  tree.WriteFile("\xff" "ABC/\xfe" "XY", 300);  // not UTF-8: ASCII letters only

  auto scanned = ScanPath(tree.Path(), {.lowerCase = true, .apparentSize = true});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const DirNode& root = scanned->Root();

  const DirNode* mixed = Child(root, "MiXeD");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->name, "mixed");
  EXPECT_EQ(mixed->fsName, "MiXeD");
  EXPECT_EQ(mixed->treeBytes, 13000u);
  EXPECT_EQ(mixed->largestName, "bigfile");
  const DirNode* inner = Child(*mixed, "Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->name, "inner");
  EXPECT_EQ(inner->largestName, "data.bin");
  EXPECT_EQ(inner->treeBytes, 4000u);

  const DirNode* lower = Child(root, "mixed");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->fsName, "");  // already lower case: nothing to keep apart
  EXPECT_EQ(lower->treeBytes, 100u);

  const DirNode* umlaut = Child(root, "ÄRGER");
  ASSERT_NE(umlaut, nullptr);
  EXPECT_EQ(umlaut->name, "ärger");
  EXPECT_EQ(umlaut->largestName, "über");
  EXPECT_EQ(umlaut->treeBytes, 700u);

  const DirNode* raw = Child(root, "\xff" "ABC");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->name, "\xff" "abc");
  EXPECT_EQ(raw->largestName, "\xfe" "xy");
  EXPECT_EQ(raw->treeBytes, 300u);
  EXPECT_EQ(root.treeBytes, 14100u);

  // Off: names exactly as listed.
  auto plain = ScanPath(tree.Path(), {.apparentSize = true});
  EXPECT_EQ(Child(plain->Root(), "MiXeD")->name, "MiXeD");
  EXPECT_EQ(Child(plain->Root(), "MiXeD")->fsName, "");
  EXPECT_EQ(Child(plain->Root(), "MiXeD")->largestName, "BigFile");
}

TEST(ScanTree, ANameThatCannotBeOpenedCountsAsAnEmptyScan) {
  TempTree tree;
  auto scanned = ScanPath(tree.Abs("no-such-folder"));
  EXPECT_EQ(scanned->outcome.status, OpStatus::Done);
  EXPECT_EQ(scanned->Root().treeBytes, 0u);
  EXPECT_EQ(scanned->Root().entryCount, 1u);
  EXPECT_EQ(scanned->control.UnreadableDirs(), 1u);
}

}  // namespace
}  // namespace sorvane::test
