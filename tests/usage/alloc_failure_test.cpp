// Running out of memory in the middle of a scan, a rebuild or an ordering: each stops,
// releases what it was building and says so. Memory really runs out here: the work runs
// in a forked child whose address space is capped just above what it already uses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "support/sanitizer_skips.h"
#include "support/temp_tree.h"
#include "usage/tree/alloc_node.h"
#include "usage/control/main_controller.h"
#include "usage/scan/scanner.h"
#include "usage/tree/size_order.h"

namespace sorvane {
namespace {

std::size_t VirtualSizeBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

// Runs check in a child whose address space may grow by headroom bytes at most; the
// child's exit status is check's result (0 for success).
int InCappedChild(std::size_t headroom, const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlim_t limit = VirtualSizeBytes() + headroom;
    const rlimit cap{limit, limit};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(90);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct SilentPort : MainWindowPort {
  void Invalidate() override {}
  void OpenFilesWindow() override {}
  void OpenProgress() override {}
  void CloseProgress() override {}
  void SetProgressPath(const std::string&) override {}
  void ReportAllocFailure() override { ++reports; }
  int reports = 0;
};

TEST(AllocFailure, ScanRebuildAndOrderStopCleanly) {
  SKIP_UNDER_SANITIZER();
  const std::string base = test::MemoryBackedBase();
  test::TempTree tree = base.empty() ? test::TempTree() : test::TempTree(base);
  // 20,000 directory records take several megabytes; the child gets one.
  tree.MakeChain("drive", "level", 20000);

  const int scan = InCappedChild(1 << 20, [&] {
    UsageView view;
    view.root = view.scanDir = AllocNode();
    ScanControl control;
    ScanOptions options;
    options.threads = 1;
    const ScanOutcome outcome = ScanDirectory(view, tree.Abs("drive"), options, control);
    if (outcome.status != OpStatus::OutOfMemory) return 1;
    // Nothing half-built is left reachable.
    if (view.root->firstChild != nullptr || view.root->treeBytes != 0 || view.root->entryCount != 0) return 2;
    return 0;
  });
  EXPECT_EQ(scan, 0);

  const int rebuild = InCappedChild(1 << 20, [&] {
    Settings settings;
    SilentPort port;
    MainController controller(settings, port);
    controller.SetScanThreads(1);
    controller.SetStartPlace(tree.Abs("drive"), "/");
    controller.ScanTree();
    if (port.reports != 1) return 1;
    if (controller.View().root != nullptr || controller.Rebuilding()) return 2;
    return 0;
  });
  EXPECT_EQ(rebuild, 0);

  const int order = InCappedChild(1 << 20, [] {
    UsageView view;
    view.root = view.shown = view.self = AllocNode();
    // An order index far larger than the room left.
    view.shown->entryCount = 50'000'000;
    if (BuildOrder(view, true) != OpStatus::OutOfMemory) return 1;
    return view.shown->order.empty() ? 0 : 2;
  });
  EXPECT_EQ(order, 0);
}

TEST(AllocFailure, CommandLineSaysSoAndExitsOneWhereverMemoryRunsOut) {
  SKIP_UNDER_SANITIZER();
  const std::string base = test::MemoryBackedBase();
  test::TempTree tree = base.empty() ? test::TempTree() : test::TempTree(base);
  tree.MakeChain("drive", "level", 20000);
  // Caps from too small to start at all up to enough for the whole scan: at every one the
  // program either runs, or reports the failure; it never crashes.
  int reported = 0;
  int completed = 0;
  for (int megabytes = 8; megabytes <= 160 && completed == 0; megabytes += 2) {
    const test::CommandResult r = test::RunCapturing("ulimit -v " + std::to_string(megabytes * 1024) + "; exec " +
                                                     SORVANE_BINARY + " --list --threads 1 " +
                                                     test::ShellQuote(tree.Abs("drive")));
    ASSERT_NE(r.status, -1) << "killed by a signal with " << megabytes << " MB: " << r.err;
    if (r.status == 0) {
      ++completed;
    } else if (r.err == std::string(kAllocErrorText) + "\n") {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      ++reported;
    }
  }
  EXPECT_GT(reported, 0);
  EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace sorvane
