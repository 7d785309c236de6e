// The window's rebuilds as a user meets them: a Stop that leaves nothing to show says so and
// a rescan command starts again; Labelling and Font rebuild behind the display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <thread>

#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/label_options_dialog.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "shell/progress_window.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

QAction* MenuAction(MainWindow& window, const QString& menu, const QString& item) {
  for (QAction* top : window.menuBar()->actions())
    if (top->text() == menu && top->menu() != nullptr)
      for (QAction* action : top->menu()->actions())
        if (action->text() == item) return action;
  ADD_FAILURE() << "no menu item " << item.toStdString();
  return nullptr;
}

// The first scan reads a dump through a FIFO, so it waits for the test: a Stop made while
// it waits is seen before any entry is read.
class StoppedScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader may close the FIFO, stopped, before the test's write reaches it.
    ::signal(SIGPIPE, SIG_IGN);
    fifo = tree.Abs("srv.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tree.MakeDir("local");
    drives.AddDrive(tree.Abs("local"), kDriveFixed, "Data");
    dump = std::make_shared<DumpSource>(fifo, false);
    dump->SetRootName("/srv");
  }

  // Feeds the dump once, to the next reader that comes within half a minute.
  static void Feed(const std::string& path, const std::string& text) {
    int fd = -1;
    for (int i = 0; i < 3000 && fd < 0; ++i) {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until a reader opens
      if (fd < 0) ::usleep(10000);
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }

  test::TempTree tree;
  std::string fifo;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
  std::shared_ptr<DumpSource> dump;
};

TEST_F(StoppedScanTest, AStopWithNothingToKeepSaysSoAndEachRescanTriesAgain) {
  const std::string whole = "[1,2,{},[{\"name\":\"/srv\",\"dsize\":4096},[{\"name\":\"a\",\"dsize\":8192}]]]";
  const struct {
    const char* how;
    std::function<void(MainWindow&)> rescan;
  } cases[] = {
      {"F5", [](MainWindow& w) {
         w.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
         QTest::keyClick(w.Legend(), Qt::Key_F5);
       }},
      {"Rescan > Directory", [](MainWindow& w) { MenuAction(w, "&Rescan", "&Directory")->trigger(); }},
      {"Rescan > Disk", [](MainWindow& w) { MenuAction(w, "&Rescan", "Dis&k")->trigger(); }},
  };
  for (const auto& c : cases) {
    MainWindowSetup setup{{"/srv", "/"}, 2, &drives, &store};
    setup.dump = std::make_shared<DumpSource>(fifo, false);  // a FIFO is read once: one each
    setup.messagesToStderr = true;
    MainWindow window(setup, settings);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(test::RunEventsUntil([&] { return window.Progress() != nullptr; })) << c.how;
    window.Progress()->stop();
    // The scan waits at the FIFO: now it may go on, and finds itself stopped.
    std::thread(Feed, fifo, whole.substr(0, 20)).join();
    ASSERT_TRUE(test::RunEventsUntil([&] { return !window.Controller().Rebuilding(); })) << c.how;
    window.Chart()->repaint();
    EXPECT_EQ(window.Controller().View().shown, nullptr);
    EXPECT_EQ(window.Chart()->Notice().toStdString(), "Scan stopped. Press F5 to scan again.") << c.how;

    // A dump on a FIFO is read once: each rescan command tries again, and is refused
    // (the controller's own test shows a rescan from the disk after such a Stop).
    c.rescan(window);
    ASSERT_TRUE(test::RunEventsUntil([&] { return window.RebuildsRefused() >= 1; })) << c.how;
  }
}

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/Big/Inner/a.bin", 2 * 1024 * 1024);
    tree.WriteFile("drive/Small/b.bin", 200 * 1024);
    tree.WriteFile("drive/top.bin", 100 * 1024);
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  std::unique_ptr<MainWindow> Open(const std::string& currentPath) {
    MainWindowSetup setup{{tree.Abs("drive"), currentPath}, 2, &drives, &store};
    return test::OpenAfterFirstRebuild(setup, settings);
  }

  // Runs the event loop until the refresh behind the display is done; false when a
  // progress window showed meanwhile or the display went empty.
  static bool RefreshedBehind(MainWindow& window, int rebuildsBefore) {
    bool behind = true;
    test::RunEventsUntil([&] {
      behind = behind && window.Progress() == nullptr && window.Controller().View().shown != nullptr;
      return window.RebuildsDone() > rebuildsBefore + 1 && !window.Controller().Refreshing() &&
             !window.Controller().Rebuilding() && !window.Controller().State().refresh;
    });
    return behind;
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

// At the drive's root a full rebuild would scan the whole disk under a progress window.
TEST_F(RefreshTest, LabellingAndFontRescanBehindTheDisplay) {
  for (const std::string place : {"/", "/Big/"}) {
    settings = Settings{};
    settings.refreshOnMove = false;  // the commands rescan whatever the moves do
    auto window = Open(place);
    const DirNode* shown = window->Controller().View().shown;

    int before = window->RebuildsDone();
    MenuAction(*window, "&Options", "&Labelling...")->trigger();
    EXPECT_TRUE(RefreshedBehind(*window, before)) << place;
    EXPECT_EQ(window->Controller().View().shown, shown) << "the retained record stays on display";
    ASSERT_NE(window->OptionsDialog(), nullptr);
    window->OptionsDialog()->close();

    // Lower case is made by the scan: the refresh brings it.
    before = window->RebuildsDone();
    settings.labels.flags |= kLowerCase;
    window->Controller().RequestRefresh();
    EXPECT_TRUE(RefreshedBehind(*window, before)) << place;
    const DirNode* first = window->Controller().View().shown->order[0];
    EXPECT_EQ(first->name, place == "/" ? "big" : "inner");
    EXPECT_EQ(FsName(*first), place == "/" ? "Big" : "Inner");

    before = window->RebuildsDone();
    settings.chartLogFont.height = -22;
    window->ApplyFont();
    EXPECT_TRUE(RefreshedBehind(*window, before)) << place;
  }
}

TEST_F(RefreshTest, AFontChangeLaysTheLegendOutAtOnce) {
  auto window = Open("/");
  window->resize(1000, 500);  // wide for its height: the legend takes the surplus
  QApplication::processEvents();
  const int wideBefore = window->Legend()->width();
  settings.chartLogFont.height = -26;
  window->ApplyFont();
  const MainLayout expected =
      ComputeMainLayout(window->Metrics(), window->Chart()->width(), window->Chart()->height(),
                        window->DriveCombo()->height(), settings.labels.segmentLabel, true);
  EXPECT_EQ(window->Legend()->width(), expected.legend.width);
  EXPECT_NE(window->Legend()->width(), BaseLegendWidth(window->Metrics())) << "laid out with the surplus, as a resize would";
  EXPECT_GT(wideBefore, 0);
}

}  // namespace
}  // namespace sorvane
