// A folder too large for one worker has its entries stat'ed by several: the tree must stay
// exactly the one a one-thread scan gives, and a cancel must still stop the scan.

#include <gtest/gtest.h>

#include <random>

#include "scan_helpers.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

// Big: a folder of 50,000 files, most of them empty, with subfolders all along its listing;
// hard links inside it, between it and its subfolders and to the folders beside it; its
// largest size held by a few unlinked files far apart. Ties-*: the largest size held by a
// linked and an unlinked file, both past the first batch. Names in mixed case.
void BuildFolders(const TempTree& tree) {
  std::mt19937 rng(17);
  const std::uint64_t sizes[] = {1, 4096, 5000, 8192, 12000};
  std::vector<std::string> targets;
  for (int k = 0; k < 40; ++k) {
    const std::string chunk = std::to_string(k);
    tree.MakeEmptyFiles("Big", "Empty-" + chunk + "-", 1100);
    for (int j = 0; j < 60; ++j) {
      targets.push_back("Big/File-" + chunk + "-" + std::to_string(j));
      tree.WriteFileUnsynced(targets.back(), sizes[rng() % std::size(sizes)]);
    }
    if (k % 8 == 3) tree.WriteFileUnsynced("Big/Top-" + chunk, 20000);
    tree.WriteFileUnsynced("Big/Sub-" + chunk + "/Own", 100 * (k % 3));
  }
  for (int k = 0; k < 40; ++k) tree.HardLink(targets[rng() % targets.size()], "Big/Sub-" + std::to_string(k) + "/Link");
  for (int i = 0; i < 60; ++i) {
    tree.HardLink(targets[rng() % targets.size()], "Big/Link-" + std::to_string(i));
    tree.HardLink(targets[rng() % targets.size()], (i % 2 ? "Before/Link-" : "after/Link-") + std::to_string(i));
  }
  // Listed in reverse order of creation on tmpfs: a linked file of the largest size comes
  // first, an unlinked one of the same size a little later, in another batch.
  for (const unsigned gap : {100u, 300u, 700u}) {
    const std::string folder = "Ties-" + std::to_string(gap);
    tree.WriteFileUnsynced(folder + "/Alone", 12000);
    tree.MakeEmptyFiles(folder, "Gap-", gap);
    tree.WriteFileUnsynced(folder + "/Pair", 12000);
    tree.HardLink(folder + "/Pair", folder + "/Other");
    tree.MakeEmptyFiles(folder, "Empty-", 2000);
  }
  tree.SyncFileSystem();  // allocated sizes must not move between the scans
}

TEST(ScanSplitFolder, EveryThreadCountGivesTheOneThreadTree) {
  TempTree tree(MemoryBackedBase());
  BuildFolders(tree);
  struct Case {
    bool apparentSize;
    bool lowerCase;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.apparentSize ? "apparent" : "allocated") + (c.lowerCase ? ", lower case" : ""));
    auto single = ScanPath(tree.Path(), {.lowerCase = c.lowerCase, .apparentSize = c.apparentSize, .threads = 1});
    ASSERT_EQ(single->outcome.status, OpStatus::Done);
    if (!c.lowerCase) ExpectMatchesReference(single->Root(), ReferenceWalk(tree.Path(), c.apparentSize));
    ExpectSameTreeWithThreads(tree.Path(), {.lowerCase = c.lowerCase, .apparentSize = c.apparentSize}, *single,
                              {2, 8, 64}, 2);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace sorvane::test
