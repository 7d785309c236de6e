// The largest files and the types of the window's retained tree, through the moves,
// refreshes and removals that change the tree.

#include <gtest/gtest.h>

#include "scan_helpers.h"
#include "support/quiet_port.h"
#include "support/temp_tree.h"
#include "usage/control/main_controller.h"
#include "usage/drives/drives.h"

namespace sorvane {
namespace {

std::vector<std::string> LargestBelow(const MainController& controller, const DirNode& dir) {
  std::vector<std::string> paths;
  for (const KeptFile* f : controller.Files().Largest().Below(dir)) paths.push_back(PathBelow(*f, dir));
  return paths;
}

class RetainedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/top.txt", 8192);
    tree.WriteFile("drive/big/data.bin", 200000);
    tree.WriteFile("drive/big/deep/more.bin", 100000);
    tree.WriteFile("drive/leaf/only.txt", 40000);
    drive = tree.Abs("drive");
    controller.SetStartPlace(drive, "/");
    controller.SetScanThreads(2);
    controller.ScanTree();
    root = controller.View().root;
  }
  DirNode* Child(DirNode& dir, const std::string& name) { return const_cast<DirNode*>(test::Child(dir, name)); }

  test::TempTree tree;
  std::string drive;
  Settings settings;
  test::QuietPort port;
  MainController controller{settings, port};
  DirNode* root = nullptr;
};

TEST_F(RetainedFilesTest, ARefreshBelowReplacesItsFilesAndItsTypes) {
  EXPECT_EQ(LargestBelow(controller, *root),
            (std::vector<std::string>{"big/data.bin", "big/deep/more.bin", "leaf/only.txt", "top.txt"}));
  ASSERT_NE(controller.Files().TypesOf(*root), nullptr);
  EXPECT_EQ(controller.Files().TypesOf(*root)->Of("bin").files, 2u);

  // Into big, where a file arrives: the refresh behind the move brings it to both lists.
  controller.DescendInto(*Child(*root, "big"));
  tree.WriteFile("drive/big/deep/new.bin", 300000);
  controller.ScanTree();
  DirNode* big = controller.View().shown;
  ASSERT_EQ(big->name, "big");
  EXPECT_EQ(LargestBelow(controller, *big), (std::vector<std::string>{"deep/new.bin", "data.bin", "deep/more.bin"}));
  EXPECT_EQ(LargestBelow(controller, *root).front(), "big/deep/new.bin");
  ASSERT_NE(controller.Files().TypesOf(*big), nullptr);
  EXPECT_EQ(controller.Files().TypesOf(*big)->Of("bin").files, 3u);
  // Nothing said what big held before: the root's table is gone, not wrong.
  EXPECT_EQ(controller.Files().TypesOf(*root), nullptr);

  // Back at the root, its refresh counts the types again, as a scan of the drive does.
  tree.WriteFile("drive/big/more.txt", 4000);
  controller.GoToRoot();
  controller.ScanTree();
  const TypeTotals* rootTypes = controller.Files().TypesOf(*root);
  ASSERT_NE(rootTypes, nullptr);
  FileCensus fresh;
  ScanOptions options;
  options.census = &fresh;
  test::ScanPath(drive, options);
  EXPECT_EQ(rootTypes->Rows().size(), fresh.types.Rows().size());
  EXPECT_EQ(rootTypes->Total().bytes, fresh.types.Total().bytes);
  EXPECT_EQ(rootTypes->Of("txt").files, 3u);
}

TEST_F(RetainedFilesTest, RemovedFoldersAndTrashedFilesLeaveTheLists) {
  controller.DescendInto(*Child(*root, "big"));
  controller.ScanTree();
  DirNode* big = controller.View().shown;
  controller.RemoveEntry(*Child(*big, "deep"));
  EXPECT_EQ(LargestBelow(controller, *root), (std::vector<std::string>{"big/data.bin", "leaf/only.txt", "top.txt"}));
  EXPECT_EQ(controller.Files().TypesOf(*big), nullptr);

  // Still on disk: the refresh behind the display brings it back; then to the root.
  controller.ScanTree();
  const std::uint64_t bytes = tree.AllocatedBytes("drive/leaf/only.txt");
  controller.GoToRoot();
  controller.ScanTree();
  controller.FileTrashed({drive, "/leaf/", "only.txt", bytes, true, "", 0, "only.txt"});
  EXPECT_EQ(LargestBelow(controller, *root), (std::vector<std::string>{"big/data.bin", "big/deep/more.bin", "top.txt"}));
  ASSERT_NE(controller.Files().TypesOf(*root), nullptr);
  EXPECT_EQ(controller.Files().TypesOf(*root)->Of("txt").files, 1u);
  EXPECT_EQ(controller.Files().TypesOf(*root)->Of("txt").bytes, tree.AllocatedBytes("drive/top.txt"));
}

}  // namespace
}  // namespace sorvane
