// A file with several hard links counts once, at its first occurrence in depth-first
// listing order, however many threads scan.

#include <gtest/gtest.h>

#include <algorithm>

#include "scan_helpers.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

bool ListedBefore(const std::string& folder, const std::string& a, const std::string& b) {
  const std::vector<std::string> listed = ListingOrder(folder, false);
  return std::find(listed.begin(), listed.end(), a) < std::find(listed.begin(), listed.end(), b);
}

TEST(ScanHardLinks, CountedOnceAtTheFirstOccurrenceWhateverTheThreadCount) {
  TempTree tree;
  // x/big is the largest file of x; its second link in y must neither count nor be y's largest.
  tree.WriteFile("x/big", 64000);
  tree.WriteFile("x/mid", 16000);
  tree.HardLink("x/big", "y/big-again");
  tree.WriteFile("y/mid", 8000);
  // Two links in one folder, beside a separate file of the same size.
  tree.WriteFile("z/p", 20000);
  tree.HardLink("z/p", "z/q");
  tree.WriteFile("z/r", 20000);
  // A link in a folder and another in its subfolder: the listing decides which comes first.
  tree.WriteFile("w/file", 30000);
  tree.HardLink("w/file", "w/sub/file-again");
  tree.WriteFile("w/sub/small", 100);

  const bool xFirst = ListedBefore(tree.Path(), "x", "y");
  const bool fileBeforeSub = ListedBefore(tree.Abs("w"), "file", "sub");
  const bool pBeforeQ = ListedBefore(tree.Abs("z"), "p", "q");
  const std::string firstLinkInZ = pBeforeQ ? "p" : "q";
  const std::string zLargest = ListedBefore(tree.Abs("z"), firstLinkInZ, "r") ? firstLinkInZ : "r";

  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    auto scanned = ScanPath(tree.Path(), {.apparentSize = true, .threads = threads});
    ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
    const DirNode& root = scanned->Root();
    const DirNode& x = *Child(root, "x");
    const DirNode& y = *Child(root, "y");
    const DirNode& first = xFirst ? x : y;
    const DirNode& second = xFirst ? y : x;
    EXPECT_EQ(first.ownBytes, 64000u + (xFirst ? 16000u : 8000u));
    EXPECT_EQ(first.largestName, xFirst ? "big" : "big-again");
    EXPECT_EQ(first.largestBytes, 64000u);
    EXPECT_EQ(second.ownBytes, xFirst ? 8000u : 16000u);
    EXPECT_EQ(second.largestName, "mid");
    EXPECT_EQ(second.largestBytes, xFirst ? 8000u : 16000u);

    const DirNode& z = *Child(root, "z");
    EXPECT_EQ(z.ownBytes, 40000u);
    EXPECT_EQ(z.largestName, zLargest);

    const DirNode& w = *Child(root, "w");
    const DirNode& sub = *Child(w, "sub");
    EXPECT_EQ(w.ownBytes, fileBeforeSub ? 30000u : 0u);
    EXPECT_EQ(sub.ownBytes, fileBeforeSub ? 100u : 30100u);
    EXPECT_EQ(sub.largestName, fileBeforeSub ? "small" : "file-again");
    EXPECT_EQ(w.treeBytes, 30100u);

    EXPECT_EQ(root.treeBytes, 64000u + 16000u + 8000u + 40000u + 30100u);
    ExpectMatchesReference(root, ReferenceWalk(tree.Path(), true));
  }
}

TEST(ScanHardLinks, TotalsMatchDuInAllocatedSizes) {
  TempTree tree;
  tree.WriteFile("a/f", 70000);
  tree.HardLink("a/f", "b/g");
  tree.HardLink("a/f", "b/c/h");
  tree.HardLink("a/f", "a/f2");
  tree.WriteFile("b/c/other", 5000);

  auto scanned = ScanPath(tree.Path(), {.threads = 3});
  ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
  const std::string du = RunCommand("du -sxB1 " + ShellQuote(tree.Path()) + " | cut -f1");
  EXPECT_EQ(std::to_string(scanned->Root().treeBytes) + "\n", du);
  ExpectMatchesReference(scanned->Root(), ReferenceWalk(tree.Path(), false));
}

}  // namespace
}  // namespace sorvane::test
