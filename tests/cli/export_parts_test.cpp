// A folder too large for one part of the export's listing is listed a part at a time, each
// part's entries stat'ed by several workers: the dump must still be ncdu's, byte for byte.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/sanitizer_skips.h"
#include "support/temp_tree.h"
#include "support/text_files.h"

namespace sorvane::test {
namespace {

// Big: 45,000 entries, three parts' worth, with subfolders (one of them large itself) all
// along its listing and hard links within it, to its subfolders and to the folder beside it.
void BuildBigFolder(const TempTree& tree) {
  std::mt19937 rng(5);
  std::vector<std::string> targets;
  for (int k = 0; k < 30; ++k) {
    const std::string chunk = std::to_string(k);
    tree.MakeEmptyFiles("top/Big", "e" + chunk + "-", 1450);
    for (int j = 0; j < 4; ++j) {
      targets.push_back("top/Big/f" + chunk + "-" + std::to_string(j));
      tree.WriteFileUnsynced(targets.back(), 4096 * (1 + rng() % 4));
    }
    tree.WriteFileUnsynced("top/Big/d" + chunk + "/own", 100 * (k % 3));
  }
  tree.MakeEmptyFiles("top/Big/d7", "inner-", 3000);
  for (int i = 0; i < 20; ++i) {
    tree.HardLink(targets[rng() % targets.size()], "top/Big/l" + std::to_string(i));
    tree.HardLink(targets[rng() % targets.size()], "top/Big/d" + std::to_string(i) + "/l");
    tree.HardLink(targets[rng() % targets.size()], "top/Beside/l" + std::to_string(i));
  }
  tree.SyncFileSystem();
}

TEST(ExportParts, AFolderListedInPartsIsExportedAsNcduExportsIt) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  BuildBigFolder(tree);
  const std::string top = ShellQuote(tree.Abs("top"));
  ASSERT_EQ(RunCapturing("ncdu -0 -x -o " + ShellQuote(tree.Abs("ncdu.json")) + " " + top).status, 0);
  const std::string expected = AfterFirstLine(tree.Abs("ncdu.json"));
  ASSERT_GT(expected.size(), 45000u * 20);
  for (const char* threads : {"1", "2", "8"}) {
    SCOPED_TRACE(threads);
    const std::string ours = tree.Abs(std::string("ours-") + threads + ".json");
    const CommandResult r = RunCapturing(ShellQuote(SORVANE_BINARY) + " --threads " + threads + " --export " +
                                         ShellQuote(ours) + " " + top);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(AfterFirstLine(ours) == expected) << "the export differs from ncdu's";
  }
}

}  // namespace
}  // namespace sorvane::test
