// A file with several hard links counts once, at its first occurrence in depth-first
// listing order, however many threads scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/control/main_controller.h"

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

struct QuietPort : MainWindowPort {
  void Invalidate() override {}
  void OpenFilesWindow() override {}
  void OpenProgress() override {}
  void CloseProgress() override {}
  void SetProgressPath(const std::string&) override {}
  void ReportAllocFailure() override { ADD_FAILURE() << "out of memory"; }
};

// A folder refreshed on its own (a move into it, or F5 there) credits a hard-linked file only
// where the whole tree credits it: the drive's total stays du's at every step.
TEST(ScanHardLinks, ARefreshedFolderCreditsALinkOnlyWhereTheWholeTreeDoes) {
  TempTree tree;
  tree.WriteFile("drive/a/big", 1 << 20);
  tree.HardLink("drive/a/big", "drive/b/big2");
  tree.HardLink("drive/a/big", "drive/a/inner/big3");
  tree.WriteFile("drive/a/small", 5000);
  tree.WriteFile("drive/b/other", 7000);
  const std::string drive = tree.Abs("drive");
  const auto du = [&] { return RunCommand("du -sxB1 " + ShellQuote(drive) + " | cut -f1"); };

  // Each step: the places moved to from the drive's root, one after another, then what is
  // done to the disk before the last place is refreshed once more.
  struct Step {
    const char* what;
    bool refreshOnMove;
    std::vector<std::string> moves;
    std::string removeBeforeRescan;
  };
  const std::vector<Step> steps = {
      {"a move into a", true, {"/a/"}, ""},
      {"a move into b", true, {"/b/"}, ""},
      {"a move into a's subfolder", true, {"/a/", "/a/inner/"}, ""},
      {"F5 in a", false, {"/a/"}, ""},
      {"F5 in b", false, {"/b/"}, ""},
      {"F5 in a after its link went", false, {"/a/"}, "drive/a/big"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Settings settings;
    settings.refreshOnMove = step.refreshOnMove;
    QuietPort port;
    MainController controller(settings, port);
    controller.SetScanThreads(3);
    controller.SetStartPlace(drive, "/");
    controller.ScanTree();
    ASSERT_NE(controller.View().root, nullptr);
    EXPECT_EQ(std::to_string(controller.View().root->treeBytes) + "\n", du());
    for (const std::string& place : step.moves) {
      for (std::string at = controller.State().currentPath; at != place;) {
        const std::size_t next = place.find('/', at.size());
        const std::string name = place.substr(at.size(), next - at.size());
        controller.DescendInto(*const_cast<DirNode*>(Child(*controller.View().shown, name)));
        controller.ScanTree();
        at = controller.State().shownPath;
      }
      EXPECT_EQ(std::to_string(controller.View().root->treeBytes) + "\n", du()) << place;
    }
    if (!step.removeBeforeRescan.empty()) std::filesystem::remove(tree.Abs(step.removeBeforeRescan));
    controller.RescanDirectory();
    EXPECT_EQ(std::to_string(controller.View().root->treeBytes) + "\n", du()) << "after F5";
    // Where the other links lie, a refresh there now counts the file once.
    controller.GoToRoot();
    controller.ScanTree();
    for (const char* name : {"b", "a"}) {
      controller.DescendInto(*const_cast<DirNode*>(Child(*controller.View().shown, name)));
      controller.ScanTree();
      controller.RescanDirectory();
      EXPECT_EQ(std::to_string(controller.View().root->treeBytes) + "\n", du()) << "after F5 in " << name;
      controller.GoToParent();
      controller.ScanTree();
    }
  }
}

// A folder taken out of the tree (it went to the trash) takes its credits along: the other
// link, refreshed on its own, counts the file again.
TEST(ScanHardLinks, AFolderTakenOutOfTheTreeLeavesItsLinksToBeCreditedElsewhere) {
  TempTree tree;
  tree.WriteFile("drive/a/big", 1 << 20);
  tree.HardLink("drive/a/big", "drive/b/big2");
  tree.WriteFile("drive/b/other", 7000);
  const std::string drive = tree.Abs("drive");
  Settings settings;
  settings.refreshOnMove = false;
  QuietPort port;
  MainController controller(settings, port);
  controller.SetStartPlace(drive, "/");
  controller.ScanTree();
  std::filesystem::rename(tree.Abs("drive/a"), tree.Abs("a-trashed"));
  controller.RemoveEntry(*const_cast<DirNode*>(Child(*controller.View().shown, "a")));
  controller.ScanTree();
  controller.DescendInto(*const_cast<DirNode*>(Child(*controller.View().shown, "b")));
  controller.ScanTree();
  controller.RescanDirectory();
  EXPECT_EQ(std::to_string(controller.View().root->treeBytes) + "\n",
            RunCommand("du -sxB1 " + ShellQuote(drive) + " | cut -f1"));
}

}  // namespace
}  // namespace sorvane::test
