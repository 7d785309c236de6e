// A scan that may keep few directories open: those beyond its budget are reopened from
// the top through their names, and the result must not change.
#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace sorvane {
namespace {

// Builds a comb of `levels`: every level holds the next level and a side folder with a
// file, so each level keeps its handle open until its side folder is read. Lists it with
// one and with two threads after the shell lines `limits`: the total must be du's, and no
// folder may count as unreadable.
void ExpectCombListedLikeDu(int levels, const std::string& limits) {
  test::TempTree tree;
  std::string level = "comb";
  for (int i = 0; i < levels; ++i) {
    tree.WriteFileUnsynced(level + "/side/f", 1000);
    level += "/n";
  }
  tree.MakeDir(level);
  tree.SyncFileSystem();
  const std::string du = test::RunCommand("du -sxB1 " + test::ShellQuote(tree.Abs("comb")) + " | cut -f1");
  for (const char* threads : {"1", "2"}) {
    const std::string script = limits + "exec " + test::ShellQuote(SORVANE_BINARY) + " --list --threads " +
                               threads + " " + test::ShellQuote(tree.Abs("comb"));
    const test::CommandResult r = test::RunCapturing("bash -c " + test::ShellQuote(script));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << threads << " threads";
    EXPECT_NE(r.out.find("total\t" + du), std::string::npos) << threads << " threads: " << r.out;
  }
}

TEST(ScanFdBudget, FewOpenFilesGiveTheSameTotalsAsDu) {
  // 64 files: the scan may keep 32 handles, far fewer than the comb's 300 levels.
  ExpectCombListedLikeDu(300, "ulimit -n 64; ");
}

TEST(ScanFdBudget, RunningOutOfHandlesClosesTheKeptOnesInsteadOfSkippingFolders) {
  // The budget is half of 64 handles, but 40 of them are already taken (as libraries and
  // sockets of a long-running process take them), so the scan runs out before its budget.
  ExpectCombListedLikeDu(100, "ulimit -n 64; for fd in $(seq 10 49); do eval \"exec $fd</dev/null\"; done; ");
}

}  // namespace
}  // namespace sorvane
