// Directory listings interrupted by signals: getdents64 fails with EINTR on slow and network
// file systems when a signal arrives, and such a folder must still be read, not counted as
// unreadable. Local file systems never interrupt it, so this binary stands in for the C
// library's syscall() and interrupts every other getdents64 call while armed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include "support/temp_tree.h"
#include "usage/tree/alloc_node.h"
#include "usage/scan/file_listing.h"
#include "usage/scan/scanner.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<long> listings{0};
std::atomic<long> interrupted{0};

}  // namespace

// Every call of syscall() in this program comes here first.
extern "C" long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  if (number == SYS_getdents64 && armed.load() && listings.fetch_add(1) % 2 == 0) {
    interrupted.fetch_add(1);
    errno = EINTR;
    return -1;
  }
  using Syscall = long (*)(long, ...);
  static const auto real = reinterpret_cast<Syscall>(::dlsym(RTLD_NEXT, "syscall"));
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

namespace sorvane {
namespace {

class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 20; ++i) tree.WriteFile("top/d" + std::to_string(i) + "/f", 1000 + i);
    for (int i = 0; i < 300; ++i) tree.WriteFile("top/d0/many/file" + std::to_string(i), 10);
    armed = true;
  }
  void TearDown() override { armed = false; }
  test::TempTree tree;
};

TEST_F(Interrupted, FileListingReadsEveryName) {
  UsageView view;
  ScanControl control;
  ScanOptions options;
  options.apparentSize = true;
  ASSERT_EQ(ScanFiles(view, tree.Abs("top/d0/many"), options, control), OpStatus::Done);
  EXPECT_GT(interrupted.load(), 0);
  EXPECT_EQ(control.UnreadableDirs(), 0u);
  EXPECT_EQ(view.root->treeBytes, 3000u);
}

TEST_F(Interrupted, ScanReadsEveryFolder) {
  for (unsigned threads : {1u, 2u}) {
    UsageView view;
    view.root = view.self = view.shown = view.scanDir = AllocNode();
    ScanControl control;
    ScanOptions options;
    options.apparentSize = true;
    options.threads = threads;
    const long before = interrupted.load();
    ASSERT_EQ(ScanDirectory(view, tree.Abs("top"), options, control).status, OpStatus::Done);
    EXPECT_GT(interrupted.load(), before);
    EXPECT_EQ(control.UnreadableDirs(), 0u) << threads << " threads";
    EXPECT_EQ(view.root->treeBytes, 20 * 1000 + 190 + 3000) << threads << " threads";
  }
}

}  // namespace
}  // namespace sorvane
