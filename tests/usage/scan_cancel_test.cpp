// Cancelling a scan from another thread: the scan gives up and leaves the record it was
// filling as the caller prepared it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ScanCancel, ACancelFromAnotherThreadStopsTheScanOfAHugeFolder) {
  TempTree tree(MemoryBackedBase());  // 150,000 files come and go in a second there
  tree.MakeEmptyFiles("big", "file-", 150000);
  for (int i = 0; i < 50; ++i) tree.WriteFile("big/sub" + std::to_string(i) + "/data", 5000);

  // Right after the folder is entered, while its first worker stats it alone, and a little
  // later, when several workers stat parts of it.
  struct Case {
    unsigned threads;
    int delayMs;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{8, 0}, Case{2, 5}, Case{8, 5}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, cancelled after " + std::to_string(c.delayMs) + " ms");
    const std::size_t descriptors = OpenDescriptors();
    UsageView view;
    PrepareRoot(view);
    ScanControl control;
    std::atomic<bool> returned{false};
    std::thread canceller([&] {
      while (control.DirsEntered() == 0 && !returned.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
      control.Cancel();
    });
    const ScanOutcome outcome = ScanDirectory(view, tree.Abs("big"), {.threads = c.threads}, control);
    returned.store(true);
    canceller.join();

    EXPECT_EQ(outcome.status, OpStatus::Cancelled);
    EXPECT_EQ(outcome.subdirs, 0u);
    ExpectAsPrepared(view);
    EXPECT_EQ(OpenDescriptors(), descriptors);

    // The same view and control scan again once reset.
    control.Reset();
    const ScanOutcome again = ScanDirectory(view, tree.Abs("big"), {.apparentSize = true, .threads = c.threads}, control);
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
