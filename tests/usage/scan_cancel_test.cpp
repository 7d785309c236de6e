// Cancelling a scan from another thread: the scan gives up and leaves the record it was
// filling as the caller prepared it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scan_helpers.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

void ExpectAsPrepared(const UsageView& view) {
  const DirNode& root = *view.root;
  EXPECT_EQ(root.firstChild, nullptr);
  EXPECT_EQ(root.lastChild, nullptr);
  EXPECT_EQ(root.ownBytes, 0u);
  EXPECT_EQ(root.treeBytes, 0u);
  EXPECT_EQ(root.entryCount, 0u);
  EXPECT_EQ(root.largestName, "");
  EXPECT_EQ(root.largestBytes, 0u);
  EXPECT_EQ(root.name, kRootName);
}

TEST(ScanCancel, ACancelFromAnotherThreadStopsTheScanOfAHugeFolder) {
  TempTree tree(MemoryBackedBase());  // 150,000 files come and go in a second there
  tree.MakeEmptyFiles("big", "file-", 150000);
  for (int i = 0; i < 50; ++i) tree.WriteFile("big/sub" + std::to_string(i) + "/data", 5000);

  for (const unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    UsageView view;
    PrepareRoot(view);
    ScanControl control;
    std::atomic<bool> returned{false};
    // Cancels as soon as the scan has entered the folder, while it is still listing it.
    std::thread canceller([&] {
      while (control.DirsEntered() == 0 && !returned.load()) std::this_thread::yield();
      control.Cancel();
    });
    const ScanOutcome outcome = ScanDirectory(view, tree.Abs("big"), {.threads = threads}, control);
    returned.store(true);
    canceller.join();

    EXPECT_EQ(outcome.status, OpStatus::Cancelled);
    EXPECT_EQ(outcome.subdirs, 0u);
    ExpectAsPrepared(view);

    // The same view and control scan again once reset.
    control.Reset();
    const ScanOutcome again = ScanDirectory(view, tree.Abs("big"), {.apparentSize = true, .threads = threads}, control);
    EXPECT_EQ(again.status, OpStatus::Done);
    EXPECT_EQ(again.subdirs, 50u);
    EXPECT_EQ(view.root->treeBytes, 50u * 5000u);
  }
}

TEST(ScanCancel, ACancelBeforeTheStartScansNothing) {
  TempTree tree;
  tree.WriteFile("a/b/c", 1000);
  UsageView view;
  PrepareRoot(view);
  ScanControl control;
  control.Cancel();
  const ScanOutcome outcome = ScanDirectory(view, tree.Path(), {}, control);
  EXPECT_EQ(outcome.status, OpStatus::Cancelled);
  ExpectAsPrepared(view);
}

}  // namespace
}  // namespace sorvane::test
