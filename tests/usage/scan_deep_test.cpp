// Trees far deeper than any stack: scanned, summed, ordered and released without
// recursion. Run on a thread with a small stack, so that recursion in depth fails loudly
// here rather than only on 100,000 levels with the default 8 MiB.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace sorvane::test {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;

void RunOnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(::pthread_attr_init(&attr), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(::pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attr);
}

TEST(ScanDeep, AChainOfAHundredThousandFoldersIsScannedSummedAndFreed) {
  constexpr unsigned kDepth = 100000;
  // Removing 100,000 folders from a disk-backed file system takes many seconds.
  TempTree tree(MemoryBackedBase());
  tree.MakeChain("chain", "d", kDepth, 12345);

  unsigned depth = 0;
  std::uint64_t deepestBytes = 0;
  std::uint32_t deepestEntries = 0;
  std::uint64_t rootBytes = 0;
  OpStatus status = OpStatus::OutOfMemory;
  OpStatus orderStatus = OpStatus::OutOfMemory;
  std::size_t orderSize = 0;
  RunOnSmallStack([&] {
    auto scanned = ScanPath(tree.Abs("chain"), {.apparentSize = true, .threads = 2});
    status = scanned->outcome.status;
    rootBytes = scanned->Root().treeBytes;
    const DirNode* node = &scanned->Root();
    for (; node->firstChild != nullptr; node = node->firstChild) ++depth;
    deepestBytes = node->ownBytes;
    deepestEntries = node->entryCount;
    orderStatus = BuildOrder(scanned->view, true);
    orderSize = scanned->view.shown->order.size();
    scanned->view.Clear();  // FreeTree of the whole chain
  });
  EXPECT_EQ(tree.RemoveChain("chain", "d"), kDepth);

  EXPECT_EQ(status, OpStatus::Done);
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(deepestBytes, 12345u);
  EXPECT_EQ(deepestEntries, 1u);
  EXPECT_EQ(rootBytes, 12345u);
  EXPECT_EQ(orderStatus, OpStatus::Done);
  EXPECT_EQ(orderSize, 2u);
}

TEST(ScanDeep, FreeTreeReleasesAMillionLevelsAndLeavesTheParentOfTheFirstChild) {
  RunOnSmallStack([] {
    DirNode* root = AllocNode();
    DirNode* sibling = AllocNode();
    AppendChild(*root, *sibling);
    DirNode* node = AllocNode();
    AppendChild(*root, *node);
    for (int i = 0; i < 1000000; ++i) {
      DirNode* child = AllocNode();
      AppendChild(*node, *child);
      if (i % 3 == 0) AppendChild(*node, *AllocNode());  // a few levels with two children
      node = child;
    }
    // Releases both children of root and everything below them; root itself stays.
    FreeTree(root->firstChild);
    root->firstChild = root->lastChild = nullptr;
    root->name = "still here";
    EXPECT_EQ(root->name, "still here");
    FreeTree(root);
    FreeTree(nullptr);
  });
}

}  // namespace
}  // namespace sorvane::test
