// Several threads give exactly the tree that one thread gives: same records, same order,
// same totals and largest files, hard links credited to the same place.

#include <gtest/gtest.h>

#include <random>

#include "scan_helpers.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

// A random tree of about 300 folders, full of equal sizes, empty files and hard links
// that cross folders, levels and the subtrees that different threads take.
void BuildRandomTree(const TempTree& tree, unsigned seed) {
  std::mt19937 rng(seed);
  const std::uint64_t sizes[] = {0, 1, 100, 4096, 4097, 5000, 8192, 12000};
  std::vector<std::string> dirs{""};
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) {
    const std::string& parent = dirs[rng() % dirs.size()];
    dirs.push_back((parent.empty() ? "" : parent + "/") + "d" + std::to_string(i));
    tree.MakeDir(dirs.back());
  }
  for (int i = 0; i < 900; ++i) {
    const std::string& dir = dirs[rng() % dirs.size()];
    files.push_back((dir.empty() ? "" : dir + "/") + "f" + std::to_string(i));
    tree.WriteFileUnsynced(files.back(), sizes[rng() % std::size(sizes)]);
  }
  for (int i = 0; i < 150; ++i) {
    const std::string& dir = dirs[rng() % dirs.size()];
    tree.HardLink(files[rng() % files.size()], (dir.empty() ? "" : dir + "/") + "l" + std::to_string(i));
  }
  tree.SyncFileSystem();  // allocated sizes must not move between the scans
}

TEST(ScanThreads, EveryThreadCountGivesTheOneThreadTree) {
  TempTree tree;
  BuildRandomTree(tree, 20240611);
  for (const bool apparent : {false, true}) {
    SCOPED_TRACE(apparent ? "apparent sizes" : "allocated sizes");
    auto single = ScanPath(tree.Path(), {.apparentSize = apparent, .threads = 1});
    ASSERT_EQ(single->outcome.status, OpStatus::Done);
    ExpectMatchesReference(single->Root(), ReferenceWalk(tree.Path(), apparent));
    if (!apparent) {
      const std::string du = RunCommand("du -sxB1 " + ShellQuote(tree.Path()) + " | cut -f1");
      EXPECT_EQ(std::to_string(single->Root().treeBytes) + "\n", du);
    }
    ExpectSameTreeWithThreads(tree.Path(), {.apparentSize = apparent}, *single, {2, 3, 8}, 4);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace sorvane::test
