// The main window on the offscreen platform, over real trees served as drives.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QThread>

#include "chart/legend_sink.h"
#include "chart/pie_chart.h"
#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/drive_pictures.h"
#include "shell/legend_list.h"
#include "shell/progress_window.h"
#include "settings/settings_sections.h"
#include "support/quiet_port.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

using test::PositionOf;

using test::WaitForRebuilds;

std::vector<std::int32_t> LegendCodes(MainWindow& window) {
  std::vector<std::int32_t> codes;
  for (int row = 0; row < window.LegendCodes()->rowCount(); ++row) codes.push_back(window.LegendCodes()->CodeAt(row));
  return codes;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // big takes most of the drive, small a sliver, and the drive's own files a little.
    tree.WriteFile("drive/big/inner/a.bin", 3 * 1024 * 1024);
    tree.WriteFile("drive/small/b.bin", 200 * 1024);
    tree.WriteFile("drive/top.bin", 100 * 1024);
    tree.WriteFile("other/x.bin", 4096);
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
    drives.AddDrive(tree.Abs("other"), kDriveRemovable, "Stick");
  }

  std::unique_ptr<MainWindow> Open(const std::string& currentPath = "/") {
    MainWindowSetup setup{{tree.Abs("drive"), currentPath}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    WaitForRebuilds(*window, 1);
    return window;
  }

  // A point inside the slice of the entry at position, halfway out along its middle angle.
  static QPoint InsideSlice(const MainWindow& window, int position, double radiusShare = 0.5) {
    const PieGeometry& g = window.Chart()->Geometry();
    const UsageView& view = const_cast<MainWindow&>(window).Controller().View();
    const PiePlan plan = PlanPie(view, PieArea{}, 1, 1, kDefaultLabelSettings);
    for (const PieSlice& s : plan.slices) {
      if (s.position != position) continue;
      const double mid = (s.startAngle + s.endAngle) / 2;
      return QPoint(g.centreX + static_cast<int>(std::cos(mid) * g.radius * radiusShare),
                    g.centreY - static_cast<int>(std::sin(mid) * g.radius * radiusShare));
    }
    ADD_FAILURE() << "no slice " << position;
    return {};
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

void ClickLegendItem(MainWindow& window, int row) {
  const QRect item = window.Legend()->visualRect(window.LegendCodes()->index(row));
  QTest::mouseClick(window.Legend()->viewport(), Qt::LeftButton, {}, item.center());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST_F(MainWindowTest, ClickOnASliceDescendsAndTheLegendThenLeadsBack) {
  auto window = Open();
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + tree.Abs("drive"));
  const std::vector<std::int32_t> atRoot = LegendCodes(*window);
  ASSERT_FALSE(atRoot.empty());
  EXPECT_EQ(atRoot[0], 0);  // no navigation items at the drive's root

  const int big = PositionOf(*window, "big");
  QTest::mouseClick(window->Chart(), Qt::LeftButton, {}, InsideSlice(*window, big));
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");
  WaitForRebuilds(*window, 2);
  const std::vector<std::int32_t> below = LegendCodes(*window);
  ASSERT_GE(below.size(), 3u);
  EXPECT_EQ(below[0], kRootItemCode);
  EXPECT_EQ(below[1], kParentItemCode);

  // The parent item leads back up, the root item to the drive's root.
  ClickLegendItem(*window, 1);
  EXPECT_EQ(window->Controller().State().currentPath, "/");
  WaitForRebuilds(*window, 3);

  // A second click at the same place within the double-click interval would be the
  // second click of a double-click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(window->Chart(), Qt::LeftButton, {}, InsideSlice(*window, PositionOf(*window, "big")));
  WaitForRebuilds(*window, 4);
  ClickLegendItem(*window, 0);
  EXPECT_EQ(window->Controller().State().currentPath, "/");
}

TEST_F(MainWindowTest, ClickInTheSquareOutsideTheCircleSelectsInThatDirection) {
  auto window = Open();
  const PieGeometry g = window->Chart()->Geometry();
  ASSERT_GT(g.radius, 20);
  // The upper right corner of the square: beyond the circle, at 45 degrees, where big's
  // slice (most of the drive, starting at 3 o'clock) lies.
  const QPoint corner(g.centreX + g.radius * 9 / 10, g.centreY - g.radius * 9 / 10);
  const PiePlan plan = PlanPie(window->Controller().View(), PieArea{}, 1, 1, kDefaultLabelSettings);
  ASSERT_FALSE(plan.slices.empty());
  ASSERT_EQ(plan.slices[0].position, PositionOf(*window, "big"));
  ASSERT_GT(plan.slices[0].endAngle, 0.8);
  QTest::mouseClick(window->Chart(), Qt::LeftButton, {}, corner);
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");

  // Outside the square nothing is selected.
  auto second = Open();
  QTest::mouseClick(second->Chart(), Qt::LeftButton, {}, QPoint(g.centreX, g.centreY - g.radius - 2));
  EXPECT_EQ(second->Controller().State().currentPath, "/");
}

// Arrow keys only move the selection, which the pie marks; Enter or Space navigates.
TEST_F(MainWindowTest, ArrowKeysMarkASliceAndEnterNavigates) {
  auto window = Open("/big/");
  EXPECT_TRUE(window->Legend()->hasFocus() || !window->DriveCombo()->hasFocus());
  const int before = window->RebuildsDone();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home,
                      Qt::Key_PageDown, Qt::Key_PageUp}) {
    QTest::keyClick(window->Legend(), key);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(window->Controller().State().currentPath, "/big/") << key;
    EXPECT_FALSE(window->Controller().State().refresh) << key;
  }
  EXPECT_EQ(window->RebuildsDone(), before);

  // The root item, then the parent item, then big's own first entry, which the pie marks.
  window->Legend()->setCurrentIndex(window->LegendCodes()->index(0));
  QTest::keyClick(window->Legend(), Qt::Key_Down);
  QTest::keyClick(window->Legend(), Qt::Key_Down);
  EXPECT_EQ(window->Chart()->MarkedPosition(), window->LegendCodes()->CodeAt(2));
  QTest::keyClick(window->Legend(), Qt::Key_Up);  // the parent item has no slice
  EXPECT_EQ(window->Chart()->MarkedPosition(), -1);

  QTest::keyClick(window->Legend(), Qt::Key_Return);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(window->Controller().State().currentPath, "/");
  WaitForRebuilds(*window, before + 1);
  EXPECT_EQ(window->Chart()->MarkedPosition(), -1);  // a new tree, no mark

  window->Legend()->setCurrentIndex(window->LegendCodes()->index(PositionOf(*window, "big")));
  QTest::keyClick(window->Legend(), Qt::Key_Space);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");
}

// A double-click goes one level down, on the legend and on the pie, however fast the
// rebuild between its two clicks.
TEST_F(MainWindowTest, ADoubleClickDescendsOneLevel) {
  tree.WriteFile("drive/big/inner/deeper/c.bin", 4096);
  auto window = Open();
  const QRect item = window->Legend()->visualRect(window->LegendCodes()->index(PositionOf(*window, "big")));
  QTest::mouseClick(window->Legend()->viewport(), Qt::LeftButton, {}, item.center());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  WaitForRebuilds(*window, 2);  // the rebuild ends before the second click
  // The window system sends the second click as a press of its own, then a double-click.
  QTest::mouseClick(window->Legend()->viewport(), Qt::LeftButton, {}, item.center());
  QTest::mouseDClick(window->Legend()->viewport(), Qt::LeftButton, {}, item.center());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");
  EXPECT_FALSE(window->Controller().State().refresh);

  auto second = Open();
  const QPoint inBig = InsideSlice(*second, PositionOf(*second, "big"));
  QTest::mouseClick(second->Chart(), Qt::LeftButton, {}, inBig);
  WaitForRebuilds(*second, 2);
  QTest::mouseClick(second->Chart(), Qt::LeftButton, {}, inBig);
  QTest::mouseDClick(second->Chart(), Qt::LeftButton, {}, inBig);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(second->Controller().State().currentPath, "/big/");
  EXPECT_FALSE(second->Controller().State().refresh);
}

// In the drive box a drive changes only when the user picks one from the open list.
TEST_F(MainWindowTest, ArrowKeysAndTheWheelInTheDriveBoxChangeNoDrive) {
  auto window = Open();
  DriveBoxWidget* box = window->DriveCombo();
  const int index = box->currentIndex();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_PageDown}) {
    QTest::keyClick(box, key);
    box->hidePopup();
    QApplication::processEvents();
  }
  QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box, &wheel);
  EXPECT_EQ(box->currentIndex(), index);
  EXPECT_EQ(window->Controller().State().driveString, tree.Abs("drive"));
  EXPECT_FALSE(window->Controller().State().refresh);
}

TEST_F(MainWindowTest, LowerCaseLowersTheTitle) {
  settings.labels.flags |= kLowerCase;
  store.WriteString("Labels", "SegmentLabel", "Percentage");  // not a first run: the flags stay
  store.WriteString("Labels", "LowerCase", "1");
  auto window = Open();
  std::string lowered = tree.Abs("drive");
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + lowered);
}

TEST_F(MainWindowTest, DriveChangeRewritesTheTitleAndResetsThePath) {
  auto window = Open("/big/");
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");
  const int other = window->DriveCombo()->findData(QByteArray::fromStdString(tree.Abs("other")), kMountPointRole);
  ASSERT_GE(other, 0);
  window->DriveCombo()->setCurrentIndex(other);
  window->DriveChosen(other);
  EXPECT_EQ(window->Controller().State().currentPath, "/");
  EXPECT_EQ(window->Controller().State().driveString, tree.Abs("other"));
  EXPECT_EQ(window->windowTitle().toStdString(), "Sorvane V1.4 " + tree.Abs("other"));
  WaitForRebuilds(*window, 2);
  EXPECT_EQ(window->Controller().View().root->entryCount, 1u);
}

TEST_F(MainWindowTest, FontChangeSetsTheLegendItemHeightAndTheBaseWidth) {
  auto window = Open();
  const int before = window->Legend()->sizeHintForRow(0);
  settings.chartLogFont.height = -40;
  window->ApplyFont();
  EXPECT_GT(window->Metrics().lineHeight, before);
  WaitForRebuilds(*window, 2);
  EXPECT_EQ(window->Legend()->sizeHintForRow(0), window->Metrics().lineHeight);
  EXPECT_EQ(window->Legend()->width(), BaseLegendWidth(window->Metrics()));
  // The drive box's items grow with the font: none is clipped.
  EXPECT_EQ(window->DriveCombo()->view()->sizeHintForRow(0), window->Metrics().lineHeight);
  EXPECT_GE(window->DriveCombo()->height(), window->Metrics().lineHeight);
  EXPECT_NE(test::RunCommand("cat " + test::ShellQuote(store.Path())).find("Size=-40"), std::string::npos);
}

TEST_F(MainWindowTest, SaveWindowsPositionStoresTheOuterRectangle) {
  auto window = Open();
  window->move(40, 50);
  window->resize(640, 480);
  QApplication::processEvents();
  window->SaveWindowPosition();
  LabelSettings labels = kDefaultLabelSettings;
  const WindowPlacement saved = ReadWindowPlacement(store, labels);
  const QRect outer = window->frameGeometry();
  EXPECT_EQ(saved, (WindowPlacement{outer.x(), outer.y(), outer.width(), outer.height()}));
}

TEST_F(MainWindowTest, CannotBeMadeSmallerThan500By400) {
  auto window = Open();
  window->resize(200, 100);
  QApplication::processEvents();
  EXPECT_GE(window->width(), 500);
  EXPECT_GE(window->height(), 400);
}

TEST_F(MainWindowTest, ProgressWindowAndWaitCursorLastExactlyAsLongAsTheScan) {
  auto window = Open();
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  window->Controller().RescanDisk();
  QApplication::processEvents();  // the queued rebuild starts
  ASSERT_TRUE(window->Controller().Rebuilding());
  ASSERT_NE(window->Progress(), nullptr);
  EXPECT_TRUE(window->Progress()->isVisible());
  EXPECT_EQ(window->Progress()->windowTitle(), "Sorvane: Status");
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  WaitForRebuilds(*window, 2);
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, StopDuringALongScanKeepsThePreviousDisplay) {
  auto window = Open();
  DirNode* const shown = window->Controller().View().shown;
  for (int i = 0; i < 3000; ++i) tree.MakeDir("drive/many/d" + std::to_string(i) + "/e");
  window->Controller().RescanDisk();
  test::RunEventsUntil([&] { return window->Progress() != nullptr; });
  ASSERT_NE(window->Progress(), nullptr);
  QTest::keyClick(window->Progress(), Qt::Key_Escape);
  test::RunEventsUntil([&] { return !window->Controller().Rebuilding(); });
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_EQ(window->Controller().View().shown, shown);
  EXPECT_FALSE(window->Controller().State().refresh);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_FALSE(window->Controller().Rebuilding());  // no rebuild starts again by itself
}

TEST_F(MainWindowTest, ClosingDuringALongScanCancelsItPromptly) {
  // Enough directories that the scan is still running when the window closes.
  for (int i = 0; i < 3000; ++i) tree.MakeDir("drive/many/d" + std::to_string(i) + "/e");
  MainWindowSetup setup{{tree.Abs("drive"), "/"}, 1, &drives, &store};
  auto window = std::make_unique<MainWindow>(setup, settings);
  window->show();
  QApplication::processEvents();
  ASSERT_TRUE(window->Controller().Rebuilding());
  window->close();
  EXPECT_TRUE(window->Controller().Control().Cancelled());
  window.reset();  // joins the worker, which stops at its next entry
}

// A move that comes while the refresh of the move before still runs is shown in the very
// turn of the event loop that takes it: the refresh is abandoned, not waited for. Many such
// moves end on the last place, with the totals the disk has.
TEST_F(MainWindowTest, MovesDuringARefreshShowAtOnceAndEndOnTheDisksTotals) {
  // Enough folders that a refresh of big is still running when the next move comes.
  for (int i = 0; i < 1500; ++i) tree.MakeDir("drive/big/many/d" + std::to_string(i));
  auto window = Open();
  MainController& c = window->Controller();
  for (int round = 0; round < 4; ++round) {
    c.SelectEntry(static_cast<std::uint32_t>(PositionOf(*window, "big")));
    QApplication::processEvents();
    EXPECT_EQ(c.State().shownPath, "/big/") << "round " << round;
    EXPECT_FALSE(c.Rebuilding());
    c.GoToParent();
    QApplication::processEvents();
    EXPECT_EQ(c.State().shownPath, "/") << "round " << round;
    EXPECT_FALSE(c.Rebuilding());  // served from memory: no scan with the progress window
  }
  tree.WriteFile("drive/big/late.bin", 700 * 1024);
  c.SelectEntry(static_cast<std::uint32_t>(PositionOf(*window, "big")));
  ASSERT_TRUE(test::RunEventsUntil([&] { return c.State().shownPath == "/big/" && !c.Refreshing(); }));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  test::QuietPort port;
  MainController fresh(settings, port);
  fresh.SetStartPlace(tree.Abs("drive"), "/big/");
  fresh.ScanTree();
  EXPECT_EQ(c.View().shown->treeBytes, fresh.View().shown->treeBytes);
  EXPECT_EQ(c.View().shown->entryCount, fresh.View().shown->entryCount);
}

// Closing right after a move that abandoned a refresh: the abandoned worker and the one
// that replaced it both stop, and the window goes at once.
TEST_F(MainWindowTest, ClosingRightAfterAnAbandonedRefreshEndsPromptly) {
  for (int i = 0; i < 1500; ++i) tree.MakeDir("drive/big/many/d" + std::to_string(i));
  auto window = Open();
  MainController& c = window->Controller();
  c.SelectEntry(static_cast<std::uint32_t>(PositionOf(*window, "big")));
  QApplication::processEvents();
  c.GoToParent();
  QApplication::processEvents();
  ASSERT_EQ(c.State().shownPath, "/");
  window->close();
  EXPECT_TRUE(c.Control().Cancelled());
  window.reset();  // joins whichever worker still runs; each stops at its next entry
}

TEST(DriveBoxPicture, BlueCornersTakeTheHighlightColour) {
  DrivePictures pictures;
  ASSERT_FALSE(pictures.For(kDriveFixed).isNull());
  DriveBoxWidget box(pictures, 20, nullptr);
  DriveBox drivesInBox;
  drivesInBox.items.push_back(DriveInfo{"/", kDriveFixed, "/dev/x", "", "/: "});
  drivesInBox.selected = 0;
  box.Fill(drivesInBox);

  DriveItemDelegate delegate(pictures, 20, nullptr);
  QImage image(200, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 200, 20);
  option.palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
  option.palette.setColor(QPalette::Base, QColor(250, 250, 240));
  option.state = QStyle::State_Selected;
  delegate.paint(&painter, option, box.model()->index(0, 0));
  option.rect = QRect(0, 0, 200, 20);
  painter.end();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 200, 30));     // row 0 of the picture is blue
  EXPECT_EQ(image.pixelColor(15, 15), QColor(10, 200, 30));   // and so is row 15
  EXPECT_EQ(image.pixelColor(0, 3), QColor(0, 0, 0));         // the outline stays black

  QImage plain(200, 20, QImage::Format_RGB32);
  QPainter painter2(&plain);
  option.state = {};
  delegate.paint(&painter2, option, box.model()->index(0, 0));
  painter2.end();
  EXPECT_EQ(plain.pixelColor(0, 0), QColor(250, 250, 240));
}

TEST(DriveBoxPicture, ItemHeightIsThePictureOrTheLineWhicheverIsTaller) {
  DrivePictures pictures;
  EXPECT_EQ(DriveItemHeight(pictures, 12), 16);
  EXPECT_EQ(DriveItemHeight(pictures, 30), 30);
}

}  // namespace
}  // namespace sorvane
