// The main window showing a dump in place of a drive, on the offscreen platform.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/files_window.h"
#include "shell/main_window.h"
#include "shell/progress_window.h"
#include "support/fifo_writer.h"
#include "support/temp_tree.h"
#include "usage/dump/dump_writer.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

using test::WaitForRebuilds;

class DumpWindowTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so a failed export or commit stops the test
  // before any window opens.
  void SetUp() override {
    tree.WriteFile("server/big/inner/a.bin", 3 * 1024 * 1024);
    tree.WriteFile("server/small/b.bin", 200 * 1024);
    tree.WriteFile("server/top.bin", 100 * 1024);
    tree.WriteFile("local/x.bin", 4096);
    drives.AddDrive(tree.Abs("local"), kDriveFixed, "Data");
    OutputFile out(tree.Abs("server.json"));
    ASSERT_TRUE(out.Open());
    ScanControl control;
    std::string error;
    ASSERT_TRUE(ExportTree(tree.Abs("server"), out, ExportOptions{}, control, error)) << error;
    ASSERT_TRUE(out.Commit());
    dump = std::make_shared<DumpSource>(tree.Abs("server.json"), false);
    // Setting the root name to the server directory is what makes the drive's text "server.json:
    // <server path>", as checked in the title and combo.
    dump->SetRootName(tree.Abs("server"));
  }

  // Builds the main window over the dump at "/", shows it and returns once the first rebuild is
  // done. Tests that need a FIFO dump replace dump before calling this.
  std::unique_ptr<MainWindow> Open() {
    MainWindowSetup setup{{dump->RootName(), "/"}, 2, &drives, &store};
    setup.dump = dump;
    setup.messagesToStderr = true;
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    WaitForRebuilds(*window, 1);
    return window;
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
  std::shared_ptr<DumpSource> dump;
};

std::string ItemText(MainWindow& window, int row) {
  return window.DriveCombo()->itemText(row).toStdString();
}

TEST_F(DumpWindowTest, TheDumpIsTheDriveAndTheRealDrivesStayToGoBackTo) {
  // The free-space slice is turned on, so its absence below shows that a dump gets no free-space
  // entry.
  settings.labels.flags |= kFreeSpaceSlice;
  auto window = Open();
  const std::string driveText = tree.Abs("server.json") + ": " + tree.Abs("server");
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + driveText);
  ASSERT_EQ(window->DriveCombo()->count(), 2);
  EXPECT_EQ(window->DriveCombo()->currentIndex(), 0);
  EXPECT_EQ(ItemText(*window, 0), driveText);
  // rfind with position 0 is a starts-with test: the local drive's item begins with its path and
  // may carry more text after it.
  EXPECT_EQ(ItemText(*window, 1).rfind(tree.Abs("local"), 0), 0u);

  // No free space: neither the entry nor the line.
  const MainState& state = window->Controller().State();
  const DirNode& root = *window->Controller().View().root;
  for (const DirNode* c = root.firstChild; c != nullptr; c = c->next) EXPECT_FALSE(IsFreeSpaceEntry(*c));
  EXPECT_NE(state.freeSpaceDrive, state.shownDrive);
  EXPECT_EQ(state.shownDrive, tree.Abs("server"));
  // du -sxB1 prints allocated bytes in one-byte blocks without crossing file systems, and cut
  // keeps only the number. The dump was exported from this tree in SetUp and nothing changed
  // since, so the totals must agree.
  EXPECT_EQ(root.treeBytes, std::stoull(test::RunCommand("du -sxB1 " + test::ShellQuote(tree.Abs("server")) + " | cut -f1")));

  // A real drive, then the dump again.
  window->DriveChosen(1);
  WaitForRebuilds(*window, 2);
  EXPECT_EQ(window->Controller().Dump(), nullptr);
  EXPECT_EQ(state.shownDrive, tree.Abs("local"));
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + tree.Abs("local"));
  window->DriveChosen(0);
  WaitForRebuilds(*window, 3);
  EXPECT_EQ(window->Controller().Dump(), dump);
  EXPECT_EQ(state.shownDrive, tree.Abs("server"));
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + driveText);
}

TEST_F(DumpWindowTest, TheFilesWindowListsTheDumpsFilesAndTheToolTipCountsExclusions) {
  auto window = Open();
  // The disk below the dump's path gains a file the dump does not hold.
  tree.WriteFile("server/later.bin", 4096);
  const UsageView& view = window->Controller().View();
  std::uint32_t self = 0;
  while (view.shown->order[self] != view.self) ++self;
  window->Controller().SelectEntry(self);
  FilesWindow* files = window->Files();
  ASSERT_NE(files, nullptr);
  test::RunEventsUntil([&] { return files->ScansDone() >= 1; });
  const DirNode* listed = files->Controller().View().shown;
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->entryCount, 1u);
  ASSERT_NE(listed->firstChild, nullptr);
  EXPECT_EQ(FsName(*listed->firstChild), "top.bin");

  // The first count is unreadable directories and the second excluded entries. Zero for both gives
  // no tip, and each line takes singular or plural from its own count.
  EXPECT_EQ(TreeSizeToolTip(0, 0).toStdString(), "");
  EXPECT_EQ(TreeSizeToolTip(1, 1).toStdString(), "1 directory could not be read\n1 entry was excluded");
  EXPECT_EQ(TreeSizeToolTip(0, 12).toStdString(), "12 entries were excluded");
}

TEST_F(DumpWindowTest, MovesComeFromTheDumpAndABadRereadKeepsTheDisplay) {
  auto window = Open();
  MainController& controller = window->Controller();
  // The disk below the dump's path changes; the dump does not.
  tree.WriteFile("server/big/inner/more.bin", 5 * 1024 * 1024);
  const DirNode* big = nullptr;
  for (const DirNode* c = controller.View().root->firstChild; c != nullptr; c = c->next)
    if (c->name == "big") big = c;
  ASSERT_NE(big, nullptr);
  const std::uint64_t bigBytes = big->treeBytes;
  // View() hands out const nodes while DescendInto takes a mutable one.
  controller.DescendInto(const_cast<DirNode&>(*big));
  // Waits until the descent and any refresh behind it have ended. big still shows bigBytes
  // although 5 MiB were added on disk, so the move was answered from the dump.
  test::RunEventsUntil([&] { return !controller.State().refresh && !controller.Rebuilding() && !controller.Refreshing(); });
  EXPECT_EQ(controller.State().shownPath, "/big/");
  EXPECT_EQ(controller.View().shown->treeBytes, bigBytes);

  // The file is replaced by a bad one: the rescan says so and the display stays.
  std::ofstream(tree.Abs("server.json"), std::ios::trunc) << "[1,2,{},[{\"name\":\"/x\"},";
  const int before = window->RebuildsDone();
  controller.RescanDisk();
  test::RunEventsUntil([&] { return !controller.State().refresh && !controller.Rebuilding(); });
  // A refused rebuild is not counted as done; it raises RebuildsRefused instead, and the previous
  // display stays in place.
  EXPECT_EQ(window->RebuildsDone(), before);
  EXPECT_EQ(window->RebuildsRefused(), 1);  // what ends --screenshot with 2
  EXPECT_EQ(controller.State().shownPath, "/big/");
  EXPECT_EQ(controller.View().shown->treeBytes, bigBytes);
  EXPECT_EQ(controller.Dump(), dump);
}

using test::FifoWriter;

// Runs the event loop until done() holds or ten seconds have passed; false on the timeout.
bool RunEventsFor10s(const std::function<bool()>& done) {
  // Processes events for at most 20 ms per pass and sleeps 2 ms between passes. The final done()
  // call means a condition met right at the deadline still counts as success.
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return done();
}

// Ends a read still blocked on the FIFO, so that a failure does not hang the test.
void Unblock(const std::string& fifo, FifoWriter& writer) {
  // Opening the FIFO for writing lets a reader blocked in open proceed, and the immediate close
  // then gives it end of file. A non-blocking write-only open fails when no reader has the FIFO
  // open, hence the check on fd.
  writer.Release();
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

TEST_F(DumpWindowTest, AFifoDumpIsReadOnceAndRescansReadTheCopy) {
  const std::string fifo = tree.Abs("server.fifo");
  // Mode 0600 makes a named pipe that only the owner can open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::stringstream text;
  text << std::ifstream(tree.Abs("server.json"), std::ios::binary).rdbuf();
  FifoWriter writer(fifo, text.str(), false);
  dump = std::make_shared<DumpSource>(fifo, true);
  dump->SetRootName(tree.Abs("server"));
  auto window = Open();
  MainController& controller = window->Controller();
  const std::uint64_t total = controller.View().root->treeBytes;
  // a.bin alone is 3 MiB, so a total above that shows the whole dump came through the pipe.
  EXPECT_GT(total, 3u * 1024 * 1024);
  // The writer is gone: opening the FIFO again would wait for another.
  controller.RescanDisk();
  // The writer has already finished. A rescan that opened the FIFO again would block with no
  // writer, so Unblock frees it and the test reports a failure instead of hanging.
  const bool ended = RunEventsFor10s([&] { return window->RebuildsDone() >= 2 && !controller.Rebuilding(); });
  if (!ended) Unblock(fifo, writer);
  EXPECT_TRUE(ended) << "the rescan waits on the FIFO";
  EXPECT_EQ(window->RebuildsRefused(), 0);
  EXPECT_EQ(controller.View().root->treeBytes, total);
}

TEST_F(DumpWindowTest, StopAndClosingTheWindowEndAReadBlockedOnAFifo) {
  const std::string fifo = tree.Abs("server.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One pass stops the read with Stop and the next closes the window. Each pass makes its own
  // writer, dump and window over the same FIFO.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closing the window" : "Stop");
    // A writer that began the dump and went silent.
    FifoWriter writer(fifo, "[1,2,{},[{\"name\":\"/x\"},", true);
    dump = std::make_shared<DumpSource>(fifo, true);
    dump->SetRootName(tree.Abs("server"));
    MainWindowSetup setup{{dump->RootName(), "/"}, 2, &drives, &store};
    setup.dump = dump;
    setup.messagesToStderr = true;
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->show();
    MainController& controller = window->Controller();
    ASSERT_TRUE(RunEventsFor10s([&] { return controller.Rebuilding(); }));
    // Gives the read time to reach the point where it waits on the pipe.
    QThread::msleep(300);  // the read is under way, waiting on the FIFO
    ASSERT_TRUE(controller.Rebuilding());
    if (!close) {
      ASSERT_NE(window->Progress(), nullptr);
      window->Progress()->stop();  // the Stop button
      const bool ended = RunEventsFor10s([&] { return !controller.Rebuilding(); });
      if (!ended) Unblock(fifo, writer);
      EXPECT_TRUE(ended) << "Stop leaves the read waiting";
      // A stopped read yields no rebuild at all.
      EXPECT_EQ(window->RebuildsDone(), 0);
      continue;
    }
    // Closing the window stops the read; the window's end waits for it, briefly.
    std::promise<void> closed;
    // A watchdog thread. If the close has not finished within ten seconds, it unblocks the FIFO so
    // that window.reset() can return. The promise is set after reset, so a prompt close lets the
    // thread exit at once.
    std::thread release([&fifo, &writer, gone = closed.get_future()] {
      if (gone.wait_for(std::chrono::seconds(10)) != std::future_status::ready) Unblock(fifo, writer);
    });
    QElapsedTimer clock;
    clock.start();
    window->close();
    window.reset();
    // The measured time covers both close() and the window's destruction.
    const qint64 took = clock.elapsed();
    closed.set_value();
    release.join();
    EXPECT_LT(took, 5000) << "closing waits for the FIFO";
  }
}

}  // namespace
}  // namespace sorvane
