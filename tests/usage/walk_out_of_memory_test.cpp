// A scan or a walk in listing order that runs out of memory anywhere says so and closes
// every descriptor it opened: the window lives on after such a scan, and a descriptor lost at
// each one would leave it, scan after scan, without any.
//
// The allocations fail where a test says: operator new below is this binary's, and fails
// only while a test has armed it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "io/dir_fd.h"
#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/scan/walker.h"

namespace {
// Allocations left before the one that fails; negative: none fails.
std::atomic<long> allocationsLeft{-1};
}  // namespace

// A sanitizer has an allocator of its own: there the test is skipped.
#ifndef SORVANE_SANITIZER
void* operator new(std::size_t size) {
  if (allocationsLeft.load(std::memory_order_relaxed) >= 0 && allocationsLeft.fetch_sub(1) == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace sorvane::test {
namespace {

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class CountingSink : public WalkSink {
 public:
  void EnterDir(const WalkEntry&, bool) override { ++calls; }
  void Entry(const WalkEntry&) override { ++calls; }
  void LeaveDir(bool) override { ++calls; }
  std::size_t calls = 0;
};

// Top: a folder of 1,500 entries (stat'ed in batches by several threads) whose subfolders
// have subfolders, beside a chain: every folder with subfolders keeps its descriptor for them.
void BuildTree(const TempTree& tree) {
  tree.MakeEmptyFiles("top/Big", "e-", 1500);
  for (int i = 0; i < 6; ++i) tree.WriteFileUnsynced("top/Big/d" + std::to_string(i) + "/in/f", 10);
  tree.WriteFileUnsynced("top/a/b/c/f", 10);
}

OpStatus WalkTop(const std::string& top, unsigned threads) {
  CountingSink sink;
  ScanControl control;
  return WalkFolder(top, threads, sink, control);
}

OpStatus ScanTop(const std::string& top, unsigned threads) {
  UsageView view;
  PrepareRoot(view);
  ScanControl control;
  return ScanDirectory(view, top, {.threads = threads}, control).status;
}

// Runs op with the n-th allocation failing, for n spread over all the allocations a whole
// run makes: each run completes or runs out of memory (its callers catch what escapes), and
// holds no descriptor afterwards.
template <class Op>
void ExpectEveryFailureClosesItsDescriptors(Op op) {
  allocationsLeft = 1L << 40;
  ASSERT_EQ(op(), OpStatus::Done);
  const long made = (1L << 40) - allocationsLeft.exchange(-1);
  const long step = std::max(1L, made / 300);
  for (long n = 0; n < made; n += step) {
    const std::size_t before = OpenDescriptors();
    OpStatus status;
    allocationsLeft = n;
    try {
      status = op();
    } catch (const std::bad_alloc&) {
      status = OpStatus::OutOfMemory;
    }
    allocationsLeft = -1;
    EXPECT_NE(status, OpStatus::Cancelled) << "allocation " << n << " of " << made;
    ASSERT_EQ(OpenDescriptors(), before) << "allocation " << n << " of " << made << " failed";
  }
}

TEST(WalkOutOfMemory, EveryFailingAllocationClosesTheDescriptors) {
#ifdef SORVANE_SANITIZER
  GTEST_SKIP() << "the allocations cannot be made to fail under " SORVANE_SANITIZER " sanitizers";
#endif
  TempTree tree;
  BuildTree(tree);
  const std::string top = tree.Abs("top");
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    {
      SCOPED_TRACE("the scan");
      ExpectEveryFailureClosesItsDescriptors([&] { return ScanTop(top, threads); });
    }
    {
      SCOPED_TRACE("the walk in listing order");
      ExpectEveryFailureClosesItsDescriptors([&] { return WalkTop(top, threads); });
    }
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sorvane::test
