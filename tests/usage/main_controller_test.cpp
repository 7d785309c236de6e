#include "usage/control/main_controller.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/drives/drives.h"

namespace sorvane {
namespace {

// Records what the controller asks of its window.
struct RecordingPort : MainWindowPort {
  void Invalidate() override { ++invalidated; }
  void OpenFilesWindow() override { filesOpened.push_back(filesPathSource ? filesPathSource() : ""); }
  void OpenProgress() override { ++progressOpen; }
  void CloseProgress() override { --progressOpen; }
  void SetProgressPath(const std::string& path) override { progressPaths.push_back(path); }
  void ReportAllocFailure() override { ++allocFailures; }

  int invalidated = 0;
  int progressOpen = 0;
  int allocFailures = 0;
  std::vector<std::string> progressPaths;
  std::vector<std::string> filesOpened;
  std::function<std::string()> filesPathSource;
};

// A drive served from a temporary folder:
//   big/ (deep/ inside), leaf/ (no subdirectories), Mixed/ ; files at the top.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/top.bin", 8192);
    tree.WriteFile("drive/big/data.bin", 200000);
    tree.WriteFile("drive/big/deep/more.bin", 100000);
    tree.WriteFile("drive/leaf/only.bin", 40000);
    tree.WriteFile("drive/Mixed/x.bin", 20000);
    drive = tree.Abs("drive");
    drives.AddDrive(drive, kDriveFixed, "Data");
    port.filesPathSource = [this] { return controller.State().filesPath; };
    controller.SetStartPlace(drive, "/");
    controller.SetScanThreads(2);
  }

  // Position of the entry shown under this name in the order index.
  std::uint32_t PositionOf(const std::string& name) {
    const auto& order = controller.View().shown->order;
    for (std::uint32_t i = 0; i < order.size(); ++i)
      if (order[i] != controller.View().self && order[i]->name == name) return i;
    ADD_FAILURE() << "no entry " << name;
    return 0;
  }
  std::uint32_t SelfPosition() {
    const auto& order = controller.View().shown->order;
    for (std::uint32_t i = 0; i < order.size(); ++i)
      if (order[i] == controller.View().self) return i;
    ADD_FAILURE() << "no self entry";
    return 0;
  }

  test::TempTree tree;
  std::string drive;
  FixtureDriveSource drives;
  Settings settings;
  RecordingPort port;
  MainController controller{settings, port};
};

TEST_F(ControllerTest, FullRebuildShowsTheDirectoryOnDisplay) {
  controller.ScanTree();
  const UsageView& view = controller.View();
  ASSERT_NE(view.root, nullptr);
  EXPECT_EQ(view.root, view.self);
  EXPECT_EQ(view.root, view.shown);
  EXPECT_EQ(view.root->name, "/");
  EXPECT_EQ(view.root->entryCount, 4u);  // big, leaf, Mixed + the self entry
  ASSERT_EQ(view.shown->order.size(), 4u);
  EXPECT_EQ(view.shown->order[0]->name, "big");
  EXPECT_FALSE(controller.State().refresh);
  EXPECT_EQ(port.progressOpen, 0);
  EXPECT_EQ(port.progressPaths, std::vector<std::string>{drive + "/"});
}

TEST_F(ControllerTest, DescendParentAndRootEditThePath) {
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  EXPECT_EQ(controller.State().currentPath, "/big/");
  EXPECT_TRUE(controller.State().refresh);
  // The tree in view stays whole until the rebuild replaces it.
  EXPECT_EQ(controller.View().self, controller.View().shown);
  EXPECT_EQ(controller.State().shownPath, "/");

  controller.ScanTree();
  EXPECT_EQ(controller.ScanText(), drive + "/big/");
  controller.SelectEntry(PositionOf("deep"));
  controller.ScanTree();
  EXPECT_EQ(controller.State().currentPath, "/big/deep/");
  EXPECT_EQ(controller.View().shown->entryCount, 1u);  // the self entry alone

  controller.GoToParent();
  EXPECT_EQ(controller.State().currentPath, "/big/");
  EXPECT_EQ(controller.View().self, controller.View().shown);
  controller.ScanTree();
  EXPECT_EQ(controller.State().shownPath, "/big/");
  controller.GoToParent();
  EXPECT_EQ(controller.State().currentPath, "/");
  controller.ScanTree();

  const int before = port.invalidated;
  controller.GoToParent();  // at the root: nothing happens
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_FALSE(controller.State().refresh);
  EXPECT_EQ(port.invalidated, before);

  controller.SelectEntry(PositionOf("big"));
  controller.ScanTree();
  DirNode* big = controller.View().shown;
  controller.GoToRoot();
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_TRUE(controller.State().refresh);
  EXPECT_EQ(controller.View().self, big);  // still on display until the next paint
}

TEST_F(ControllerTest, SelfEntryAndTheJustEnteredDirectoryOpenTheFilesWindow) {
  controller.ScanTree();
  controller.SelectEntry(SelfPosition());
  EXPECT_EQ(port.filesOpened, std::vector<std::string>{"/"});
  EXPECT_FALSE(controller.State().refresh);

  // Until the next rebuild, the display is on its way out: a second choice (the second
  // click of a double-click) neither descends again nor opens anything.
  const std::uint32_t big = PositionOf("big");
  controller.SelectEntry(big);
  EXPECT_EQ(controller.State().currentPath, "/big/");
  controller.SelectEntry(big);
  controller.SelectEntry(SelfPosition());
  controller.GoToParent();
  EXPECT_EQ(controller.State().currentPath, "/big/");
  EXPECT_EQ(port.filesOpened, std::vector<std::string>{"/"});
}

TEST_F(ControllerTest, ShowExpBranchOpensLeafDirectoriesAsFiles) {
  settings.labels.flags |= kShowExpBranch;
  controller.ScanTree();
  controller.SelectEntry(PositionOf("leaf"));
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_FALSE(controller.State().refresh);
  EXPECT_EQ(port.filesOpened, std::vector<std::string>{"/leaf/"});
  controller.SelectEntry(PositionOf("big"));  // has a subdirectory: descends
  EXPECT_EQ(controller.State().currentPath, "/big/");
  controller.ScanTree();

  settings.labels.flags &= ~kShowExpBranch;
  controller.GoToRoot();
  controller.ScanTree();
  controller.SelectEntry(PositionOf("leaf"));
  controller.ScanTree();
  EXPECT_EQ(controller.State().currentPath, "/leaf/");
  ASSERT_EQ(controller.View().shown->order.size(), 1u);
  EXPECT_EQ(controller.View().shown->order[0], controller.View().self);
}

TEST_F(ControllerTest, FreeSpaceEntryOnlyAtTheDriveRoot) {
  settings.labels.flags |= kFreeSpaceSlice;
  controller.ScanTree();
  DirNode* root = controller.View().root;
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_TRUE(IsFreeSpaceEntry(*root->firstChild));
  EXPECT_EQ(root->entryCount, 5u);
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(drive.c_str(), &vfs), 0);
  const std::uint64_t freeBytes = root->firstChild->ownBytes;
  EXPECT_NEAR(static_cast<double>(freeBytes), static_cast<double>(vfs.f_bavail) * vfs.f_frsize, 64.0 * 1024 * 1024);
  std::uint64_t used = root->ownBytes;
  for (DirNode* c = root->firstChild->next; c != nullptr; c = c->next) used += c->treeBytes;
  EXPECT_EQ(root->treeBytes, used + freeBytes);

  const int invalidated = port.invalidated;
  controller.SelectEntry(PositionOf("...free..."));  // does nothing
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_EQ(port.invalidated, invalidated);
  EXPECT_TRUE(port.filesOpened.empty());

  controller.SelectEntry(PositionOf("big"));
  controller.ScanTree();
  for (DirNode* c = controller.View().shown->firstChild; c != nullptr; c = c->next) EXPECT_FALSE(IsFreeSpaceEntry(*c));
}

TEST_F(ControllerTest, ADirectoryNamedLikeTheFreeSpaceIsAnOrdinaryDirectory) {
  tree.WriteFile("drive/...free.../x.bin", 300000);
  settings.labels.flags |= kFreeSpaceSlice;
  controller.ScanTree();
  int named = 0;
  for (DirNode* c = controller.View().root->firstChild; c != nullptr; c = c->next)
    if (c->name == kFreeSpaceName) ++named;
  EXPECT_EQ(named, 2);  // the drive's free space and the directory
  const auto& order = controller.View().shown->order;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    if (order[i]->name == kFreeSpaceName && !IsFreeSpaceEntry(*order[i])) {
      controller.SelectEntry(i);
      EXPECT_EQ(controller.State().currentPath, "/...free.../");
      return;
    }
  }
  ADD_FAILURE() << "the directory is not in the order index";
}

TEST_F(ControllerTest, RemovedDirectoryGivesTheEmptyTree) {
  settings.labels.flags |= kFreeSpaceSlice;
  controller.ScanTree();
  controller.SelectEntry(PositionOf("leaf"));
  test::RunCommand("rm -rf " + test::ShellQuote(tree.Abs("drive/leaf")));
  controller.ScanTree();
  EXPECT_EQ(controller.View().shown->entryCount, 1u);
  EXPECT_EQ(controller.View().shown->treeBytes, 0u);

  test::RunCommand("rm -rf " + test::ShellQuote(drive));
  controller.GoToRoot();
  controller.ScanTree();
  EXPECT_EQ(controller.View().shown->entryCount, 2u);  // self and free space
}

TEST_F(ControllerTest, RescanDirectoryReplacesChildrenInPlace) {
  controller.ScanTree();
  DirNode* shown = controller.View().shown;
  tree.WriteFile("drive/newer/huge.bin", 500000);
  controller.RescanDirectory();
  EXPECT_EQ(controller.View().shown, shown);  // the same record, rescanned
  EXPECT_EQ(shown->order[0]->name, "newer");
  EXPECT_EQ(shown->order[0]->parent, shown);
  EXPECT_EQ(shown->entryCount, 5u);
  EXPECT_FALSE(controller.State().refresh);  // the fresh subtree is the display: no rebuild follows
  EXPECT_EQ(port.progressOpen, 0);
}

TEST_F(ControllerTest, RescanAfterAnUnpaintedDescentLeavesNoDanglingSelf) {
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  controller.RescanDirectory();  // releases the record self named
  const UsageView& view = controller.View();
  EXPECT_EQ(view.self, view.shown);
  for (DirNode* entry : view.shown->order) EXPECT_NE(entry, nullptr);
}

TEST_F(ControllerTest, CommandsDuringARebuildNeverTouchTheTreeBeingBuilt) {
  controller.ScanTree();
  DirNode* const shown = controller.View().root;
  controller.RescanDisk();  // a rebuild from the disk, with the progress window
  std::unique_ptr<RebuildJob> job = controller.BeginScanTree();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(controller.View().root, shown);  // the previous tree stays in view, whole
  EXPECT_EQ(controller.BeginScanTree(), nullptr);
  controller.SelectEntry(0);
  controller.GoToRoot();
  controller.GoToParent();
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_FALSE(controller.State().refresh);

  // A drive change edits the state and cancels the running scan.
  test::TempTree other;
  other.WriteFile("d/x.bin", 4096);
  drives.AddDrive(other.Abs("d"), kDriveFixed, "");
  controller.ChangeDrive(other.Abs("d"));
  EXPECT_TRUE(controller.Control().Cancelled());
  std::thread worker([&] { MainController::RunRebuild(*job, controller.Control()); });
  worker.join();
  EXPECT_EQ(job->status, OpStatus::Cancelled);
  controller.FinishRebuild(std::move(job));
  EXPECT_EQ(controller.View().root, shown);
  EXPECT_EQ(controller.State().shownDrive, drive);
  EXPECT_TRUE(controller.State().refresh);

  controller.ScanTree();
  EXPECT_EQ(controller.ScanText(), other.Abs("d") + "/");
  EXPECT_EQ(controller.View().root->entryCount, 1u);  // the files of d: the self entry alone
}

TEST(StartDrive, DirectoryNothingMissingAndFile) {
  test::TempTree t;
  t.WriteFile("drive/a/b/f.bin", 10);
  FixtureDriveSource drives;
  drives.AddDrive(t.Abs("drive"), kDriveFixed, "");

  StartResult r = StartDrive(t.Abs("drive/a/b"), drives);
  ASSERT_TRUE(r.place);
  EXPECT_EQ(r.place->driveString, t.Abs("drive"));
  EXPECT_EQ(r.place->currentPath, "/a/b/");

  r = StartDrive(t.Abs("drive/a/../a/b/"), drives);
  ASSERT_TRUE(r.place);
  EXPECT_EQ(r.place->currentPath, "/a/b/");

  r = StartDrive(t.Abs("drive"), drives);
  ASSERT_TRUE(r.place);
  EXPECT_EQ(r.place->currentPath, "/");

  r = StartDrive(t.Abs("drive/missing"), drives);
  EXPECT_FALSE(r.place);
  EXPECT_NE(r.error.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(r.error.find('\n'), std::string::npos);

  r = StartDrive(t.Abs("drive/a/b/f.bin"), drives);
  EXPECT_FALSE(r.place);
  EXPECT_NE(r.error.find("is not a directory"), std::string::npos);

  // A name with a line break is quoted escaped: the error stays one line.
  r = StartDrive(t.Abs("drive/two\nlines"), drives);
  EXPECT_EQ(r.error, "sorvane: cannot open '" + t.Abs("drive/two\\nlines") + "': No such file or directory");

  // Nothing given: the working directory's file system at its mount point.
  SystemDriveSource system;
  r = StartDrive("", system);
  ASSERT_TRUE(r.place);
  EXPECT_EQ(r.place->currentPath, "/");
  EXPECT_FALSE(r.place->driveString.empty());
}

TEST(DriveBox, FillSelectsTheRequestedOrTheWorkingDirectorysDrive) {
  test::TempTree t;
  t.MakeDir("one");
  t.MakeDir("two/inner");
  FixtureDriveSource drives;
  drives.AddDrive(t.Abs("one"), kDriveFixed, "");
  drives.AddDrive(t.Abs("two"), kDriveRemovable, "Stick");

  std::string requested = t.Abs("two");
  DriveBox box = FillDriveBox(requested, drives);
  ASSERT_EQ(box.items.size(), 2u);
  EXPECT_EQ(box.items[box.selected].mountPoint, t.Abs("two"));

  // The requested drive is gone: the working directory's drive is selected instead.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(t.Abs("two/inner").c_str()), 0);
  requested = t.Abs("three");
  box = FillDriveBox(requested, drives);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(requested, t.Abs("two"));
  EXPECT_EQ(box.items[box.selected].mountPoint, t.Abs("two"));
}

TEST(DriveBox, SelectDriveRefusesAnUnreadableRootForAnUnprivilegedUser) {
  test::TempTree t;
  t.MakeDir("open");
  t.MakeDir("closed");
  ASSERT_EQ(::chmod(t.Abs("closed").c_str(), 0700), 0);  // root's own, shut to others
  FixtureDriveSource drives;
  drives.AddDrive(t.Abs("closed"), kDriveFixed, "");
  drives.AddDrive(t.Abs("open"), kDriveFixed, "");
  std::string requested = t.Abs("open");
  DriveBox box = FillDriveBox(requested, drives);
  const int closedIndex = box.items[0].mountPoint == t.Abs("closed") ? 0 : 1;

  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const std::optional<std::string> chosen = SelectDrive(box, closedIndex, t.Abs("open"));
    const bool keptPrevious = box.items[box.selected].mountPoint == t.Abs("open");
    const bool openWorks = SelectDrive(box, 1 - closedIndex, t.Abs("open")).has_value();
    ::_exit(!chosen && keptPrevious && openWorks ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FreeSpace, MatchesStatvfs) {
  test::TempTree t;
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(t.Path().c_str(), &vfs), 0);
  const FreeSpace fs = GetFreeSpace(t.Path());
  EXPECT_NEAR(static_cast<double>(fs.freeBytes), static_cast<double>(vfs.f_bavail) * vfs.f_frsize, 64.0 * 1024 * 1024);
  EXPECT_NEAR(fs.percent, 100.0 * vfs.f_bavail / vfs.f_blocks, 1.0);
  EXPECT_EQ(GetFreeSpace(t.Abs("missing")).freeBytes, 0u);
}


std::vector<std::pair<std::string, std::uint64_t>> OrderOf(const UsageView& view) {
  std::vector<std::pair<std::string, std::uint64_t>> order;
  for (const DirNode* entry : view.shown->order)
    order.emplace_back(entry == view.self ? "<files>" : entry->name,
                       entry == view.self ? view.shown->ownBytes : entry->treeBytes);
  return order;
}

// After a full scan, a descend and a move to the root are shown from the records before
// the disk is read again; the refresh behind them gives what a fresh scan gives.
TEST_F(ControllerTest, MovesWithinTheRetainedTreeShowAtOnceAndRefreshBehind) {
  controller.ScanTree();
  ASSERT_EQ(controller.State().retainedPath, "/");
  DirNode* const root = controller.View().root;
  const int progress = static_cast<int>(port.progressPaths.size());

  controller.SelectEntry(PositionOf("big"));
  std::unique_ptr<RebuildJob> refresh = controller.BeginScanTree();
  // Shown already: the record of big, its order, its path; no scan has entered anything.
  EXPECT_EQ(controller.View().shown->name, "big");
  EXPECT_EQ(controller.View().root, root);
  EXPECT_EQ(controller.State().shownPath, "/big/");
  EXPECT_EQ(OrderOf(controller.View()).size(), 2u);  // its files and deep
  EXPECT_EQ(controller.Control().DirsEntered(), 0u);
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->kind, RebuildJob::Kind::InPlace);
  EXPECT_TRUE(refresh->background);
  EXPECT_EQ(port.progressOpen, 0);
  EXPECT_EQ(static_cast<int>(port.progressPaths.size()), progress);

  // A file arrives before the refresh reads the disk: the refresh brings it in.
  tree.WriteFile("drive/big/deep/new.bin", 300000);
  MainController::RunRebuild(*refresh, controller.Control());
  controller.FinishRebuild(std::move(refresh));
  const auto refreshed = OrderOf(controller.View());
  MainController fresh(settings, port);
  fresh.SetStartPlace(drive, "/big/");
  fresh.ScanTree();
  EXPECT_EQ(refreshed, OrderOf(fresh.View()));
  EXPECT_EQ(controller.View().shown->treeBytes, fresh.View().shown->treeBytes);
  // The retained tree's root grew with it.
  EXPECT_EQ(root->treeBytes, root->ownBytes + controller.View().shown->treeBytes +
                                 test::Child(*root, "leaf")->treeBytes + test::Child(*root, "Mixed")->treeBytes);

  controller.GoToRoot();
  refresh = controller.BeginScanTree();
  EXPECT_EQ(controller.View().shown, root);
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->background);
}

TEST_F(ControllerTest, AMoveOutsideTheRetainedTreeScansWithTheProgressWindow) {
  controller.SetStartPlace(drive, "/big/");
  controller.ScanTree();
  EXPECT_EQ(controller.State().retainedPath, "/big/");
  controller.GoToParent();
  std::unique_ptr<RebuildJob> job = controller.BeginScanTree();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->kind, RebuildJob::Kind::Full);
  EXPECT_EQ(port.progressOpen, 1);
  MainController::RunRebuild(*job, controller.Control());
  controller.FinishRebuild(std::move(job));
  EXPECT_EQ(controller.State().retainedPath, "/");  // the wider tree is kept now
  EXPECT_EQ(port.progressOpen, 0);
}

TEST_F(ControllerTest, ANewMoveCancelsTheRunningRefresh) {
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  std::unique_ptr<RebuildJob> refresh = controller.BeginScanTree();
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(controller.Refreshing());
  controller.GoToParent();  // allowed: the display is whole
  EXPECT_EQ(controller.State().currentPath, "/");
  EXPECT_EQ(controller.BeginScanTree(), nullptr);  // waits for the refresh to stop
  EXPECT_TRUE(controller.Control().Cancelled());
  MainController::RunRebuild(*refresh, controller.Control());
  controller.FinishRebuild(std::move(refresh));
  EXPECT_EQ(controller.View().shown->name, "big");  // the cancelled refresh changed nothing
  refresh = controller.BeginScanTree();
  EXPECT_EQ(controller.View().shown, controller.View().root);
  EXPECT_NE(refresh, nullptr);
}

// The window abandons a refresh rather than wait for it: the next move is shown at once,
// and whatever the abandoned job brings back, finished or not, is never taken.
TEST_F(ControllerTest, AnAbandonedRefreshNeverHoldsUpOrChangesTheNextMove) {
  for (const bool finishedFirst : {false, true}) {
    SCOPED_TRACE(finishedFirst ? "the refresh finished before the move" : "the refresh still running");
    MainController c(settings, port);
    c.SetStartPlace(drive, "/");
    c.ScanTree();
    const auto position = [&](const std::string& name) {
      const auto& order = c.View().shown->order;
      for (std::uint32_t i = 0; i < order.size(); ++i)
        if (order[i] != c.View().self && order[i]->name == name) return i;
      return 0u;
    };
    DirNode* const root = c.View().root;
    c.SelectEntry(position("big"));
    std::unique_ptr<RebuildJob> old = c.BeginScanTree();
    ASSERT_NE(old, nullptr);
    DirNode* const big = c.View().shown;
    const std::uint64_t bigBytes = big->treeBytes;
    // Found on disk by the old refresh, if it runs to its end: taken, it would change big.
    tree.WriteFile("drive/big/late.bin", 500000);
    if (finishedFirst) MainController::RunRebuild(*old, *old->control);

    c.GoToParent();
    c.AbandonRefresh();
    EXPECT_FALSE(c.Refreshing());
    EXPECT_TRUE(old->control->Cancelled());
    EXPECT_NE(&c.Control(), old->control.get());  // the next job reports elsewhere
    std::unique_ptr<RebuildJob> next = c.BeginScanTree();
    EXPECT_EQ(c.View().shown, root);  // shown before the old job is back
    EXPECT_EQ(c.State().shownPath, "/");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->background);
    EXPECT_FALSE(next->control->Cancelled());
    EXPECT_TRUE(c.Refreshing());

    if (!finishedFirst) MainController::RunRebuild(*old, *old->control);
    EXPECT_EQ(old->status, finishedFirst ? OpStatus::Done : OpStatus::Cancelled);
    c.FinishRebuild(std::move(old));
    EXPECT_TRUE(c.Refreshing());  // the next refresh still runs
    EXPECT_EQ(c.View().shown, root);
    EXPECT_EQ(big->treeBytes, bigBytes);

    MainController::RunRebuild(*next, *next->control);
    c.FinishRebuild(std::move(next));
    EXPECT_FALSE(c.Refreshing());
    EXPECT_EQ(c.View().shown, c.View().root);
    EXPECT_GT(test::Child(*c.View().root, "big")->treeBytes, bigBytes);  // the next refresh took late.bin
    ::unlink(tree.Abs("drive/big/late.bin").c_str());
  }
}

TEST_F(ControllerTest, WithoutRefreshOnMoveAMoveNeverScans) {
  settings.refreshOnMove = false;
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  EXPECT_EQ(controller.BeginScanTree(), nullptr);
  EXPECT_EQ(controller.State().shownPath, "/big/");
  EXPECT_FALSE(controller.State().refresh);
  EXPECT_FALSE(controller.Refreshing());
  controller.SelectEntry(PositionOf("deep"));
  EXPECT_EQ(controller.BeginScanTree(), nullptr);
  EXPECT_EQ(controller.View().shown->name, "deep");
  // The Rescan commands still read the disk.
  EXPECT_NE(controller.BeginRescanDirectory(), nullptr);
}

TEST_F(ControllerTest, RemovingAnEntryShrinksEveryAncestor) {
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  controller.ScanTree();
  DirNode* root = controller.View().root;
  DirNode* big = controller.View().shown;
  DirNode* deep = const_cast<DirNode*>(test::Child(*big, "deep"));
  const std::uint64_t deepBytes = deep->treeBytes;
  const std::uint64_t rootBefore = root->treeBytes;
  const std::uint64_t bigBefore = big->treeBytes;
  controller.RemoveEntry(*deep);
  EXPECT_EQ(big->treeBytes, bigBefore - deepBytes);
  EXPECT_EQ(root->treeBytes, rootBefore - deepBytes);
  EXPECT_EQ(big->entryCount, 1u);
  EXPECT_EQ(big->firstChild, nullptr);
  EXPECT_EQ(OrderOf(controller.View()).size(), 1u);
  EXPECT_TRUE(controller.State().refresh);  // and it is refreshed behind the display
}

TEST_F(ControllerTest, StopLeavesThePreviousDisplay) {
  controller.ScanTree();
  DirNode* const root = controller.View().root;
  controller.RescanDisk();
  std::unique_ptr<RebuildJob> job = controller.BeginScanTree();
  ASSERT_NE(job, nullptr);
  controller.StopRebuild();
  MainController::RunRebuild(*job, controller.Control());
  EXPECT_EQ(job->status, OpStatus::Cancelled);
  controller.FinishRebuild(std::move(job));
  EXPECT_EQ(controller.View().root, root);
  EXPECT_FALSE(controller.State().refresh);
  EXPECT_EQ(controller.State().currentPath, controller.State().shownPath);
  EXPECT_EQ(port.progressOpen, 0);
}

// An action that asked the user something finds its entry again by place and name: the
// record a refresh put in place of the old one, and nothing once the display moved on.
TEST_F(ControllerTest, ShownEntryFindsTheRecordOnDisplayNowOrNothing) {
  controller.ScanTree();
  EXPECT_EQ(controller.ShownEntry(drive, "/", ""), controller.View().self);
  controller.SelectEntry(PositionOf("big"));
  std::unique_ptr<RebuildJob> refresh = controller.BeginScanTree();
  ASSERT_NE(refresh, nullptr);
  const DirNode* before = controller.ShownEntry(drive, "/big/", "deep");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->parent, controller.View().shown);
  MainController::RunRebuild(*refresh, controller.Control());
  controller.FinishRebuild(std::move(refresh));
  const DirNode* after = controller.ShownEntry(drive, "/big/", "deep");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->parent, controller.View().shown);
  EXPECT_EQ(after->name, "deep");
  EXPECT_EQ(controller.ShownEntry(drive, "/big/", "missing"), nullptr);
  EXPECT_EQ(controller.ShownEntry(drive + "x", "/big/", "deep"), nullptr);

  controller.GoToParent();  // the display is on its way out: nothing of it is found
  EXPECT_EQ(controller.ShownEntry(drive, "/big/", "deep"), nullptr);
  controller.ScanTree();
  EXPECT_EQ(controller.ShownEntry(drive, "/big/", "deep"), nullptr);
  EXPECT_NE(controller.ShownEntry(drive, "/", "big"), nullptr);
}

TEST_F(ControllerTest, AFileTrashedFromTheFilesWindowShrinksItsFolderAndEveryAncestor) {
  controller.ScanTree();
  controller.SelectEntry(PositionOf("big"));
  controller.ScanTree();
  DirNode* root = controller.View().root;
  DirNode* big = controller.View().shown;
  const std::uint64_t file = tree.AllocatedBytes("drive/big/data.bin");
  const std::uint64_t rootBefore = root->treeBytes, bigBefore = big->treeBytes, ownBefore = big->ownBytes;
  ASSERT_EQ(big->largestName, "data.bin");

  // Another link keeps the blocks: nothing is freed, though the name has gone from here.
  controller.FileTrashed({drive, "/big/", "data.bin", file, false, "", 0, ""});
  EXPECT_EQ(root->treeBytes, rootBefore);
  EXPECT_EQ(big->treeBytes, bigBefore);
  EXPECT_EQ(big->largestName, "");
  controller.ScanTree();  // the file is still on disk: the refresh brings it back
  ASSERT_EQ(big->largestName, "data.bin");
  // A folder the retained tree does not hold changes nothing.
  controller.FileTrashed({drive, "/elsewhere/", "data.bin", file, true, "", 0, ""});
  controller.FileTrashed({drive + "x", "/big/", "data.bin", file, true, "", 0, ""});
  EXPECT_EQ(root->treeBytes, rootBefore);

  controller.FileTrashed({drive, "/big/", "data.bin", file, true, "", 0, ""});
  EXPECT_EQ(big->ownBytes, ownBefore - file);
  EXPECT_EQ(big->treeBytes, bigBefore - file);
  EXPECT_EQ(root->treeBytes, rootBefore - file);
  EXPECT_EQ(big->largestName, "");
  EXPECT_EQ(OrderOf(controller.View()).size(), 2u);  // shown again, ordered
  EXPECT_TRUE(controller.State().refresh);            // and refreshed behind the display
  controller.ScanTree();
  EXPECT_EQ(controller.View().shown->treeBytes, bigBefore);  // the file is still on disk here
}

// The first scan stopped by the user leaves nothing on display: each rescan command then
// starts a full scan again, and its tree is shown.
TEST_F(ControllerTest, AStopWithNothingToKeepLetsEachRescanStartAgain) {
  const struct {
    const char* how;
    std::function<std::unique_ptr<RebuildJob>(MainController&)> rescan;
  } cases[] = {
      {"Directory",
       [](MainController& c) {
         EXPECT_EQ(c.BeginRescanDirectory(), nullptr);  // marks the place for a full scan
         return c.BeginScanTree();
       }},
      {"Disk",
       [](MainController& c) {
         c.RescanDisk();
         return c.BeginScanTree();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    RecordingPort port;
    Settings settings;
    MainController fresh(settings, port);
    fresh.SetStartPlace(drive, "/");
    std::unique_ptr<RebuildJob> first = fresh.BeginScanTree();
    ASSERT_NE(first, nullptr);
    fresh.StopRebuild();
    MainController::RunRebuild(*first, fresh.Control());
    EXPECT_EQ(first->status, OpStatus::Cancelled);
    fresh.FinishRebuild(std::move(first));
    EXPECT_TRUE(fresh.StoppedEmpty());
    EXPECT_EQ(fresh.View().shown, nullptr);

    std::unique_ptr<RebuildJob> again = c.rescan(fresh);
    ASSERT_NE(again, nullptr);
    MainController::RunRebuild(*again, fresh.Control());
    fresh.FinishRebuild(std::move(again));
    EXPECT_FALSE(fresh.StoppedEmpty());
    ASSERT_NE(fresh.View().shown, nullptr);
    EXPECT_EQ(fresh.View().shown->treeBytes, test::ScanPath(drive, {})->view.root->treeBytes);
  }
}

}  // namespace
}  // namespace sorvane
