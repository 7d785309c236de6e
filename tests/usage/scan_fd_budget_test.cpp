// A scan that may keep few directories open: those beyond its budget are reopened from
// the top through their names, and the result must not change.
#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace sorvane {
namespace {

TEST(ScanFdBudget, FewOpenFilesGiveTheSameTotalsAsDu) {
  test::TempTree tree;
  // A comb: every level holds the next level and a side folder with a file, so each
  // level keeps its handle open until its side folder is read.
  std::string level = "comb";
  for (int i = 0; i < 300; ++i) {
    tree.WriteFileUnsynced(level + "/side/f", 1000);
    level += "/n";
  }
  tree.MakeDir(level);
  tree.SyncFileSystem();
  const std::string du = test::RunCommand("du -sxB1 " + test::ShellQuote(tree.Abs("comb")) + " | cut -f1");
  for (const char* threads : {"1", "2"}) {
    // 64 files: the scan may keep 32 handles, far fewer than the comb's 300 levels.
    const test::CommandResult r = test::RunCapturing("ulimit -n 64; " + std::string(SORVANE_BINARY) +
                                                     " --list --threads " + threads + " " +
                                                     test::ShellQuote(tree.Abs("comb")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("total\t" + du), std::string::npos) << threads << " threads: " << r.out;
  }
}

}  // namespace
}  // namespace sorvane
