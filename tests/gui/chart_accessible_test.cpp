// What a screen reader reads of the main window's chart area, through Qt's accessibility
// interfaces, on the offscreen platform over a real tree.
#include "shell/chart_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <cmath>
#include <vector>

#include "chart/legend_sink.h"
#include "chart/pie_chart.h"
#include "chart/pie_shares.h"
#include "settings/profile_store.h"
#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/legend_list.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

using test::PositionOf;

using test::RunEventsUntil;
using test::WaitForRebuilds;

// The children of that role that are shown (the hidden label that names the drive box is
// static text too).
std::vector<QAccessibleInterface*> ChildrenWithRole(QAccessibleInterface* parent, QAccessible::Role role) {
  std::vector<QAccessibleInterface*> found;
  for (int i = 0; i < parent->childCount(); ++i)
    if (QAccessibleInterface* c = parent->child(i); c != nullptr && c->role() == role && !c->state().invisible)
      found.push_back(c);
  return found;
}

class ChartAccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // big takes most of the drive, small a sliver, the drive's own files a little; one
    // file is excluded, so the tree-size line has a tool tip.
    tree.WriteFile("drive/big/inner/a.bin", 3 * 1024 * 1024);
    tree.WriteFile("drive/small/b.bin", 200 * 1024);
    tree.WriteFile("drive/top.bin", 100 * 1024);
    tree.WriteFile("drive/left.skip", 1024);
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
    store.WriteString("Scan", "Exclude", "*.skip");
  }

  std::unique_ptr<MainWindow> Open() {
    MainWindowSetup setup{{tree.Abs("drive"), "/"}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    WaitForRebuilds(*window, 1);
    return window;
  }

  static QAccessibleInterface* Pie(MainWindow& window) {
    const std::vector<QAccessibleInterface*> pies =
        ChildrenWithRole(QAccessible::queryAccessibleInterface(window.Chart()), QAccessible::Chart);
    return pies.size() == 1 ? pies[0] : nullptr;
  }

  // A point inside the slice of the entry at position, halfway out along its middle angle,
  // in screen coordinates.
  static QPoint InsideSlice(MainWindow& window, int position) {
    const PieGeometry& g = window.Chart()->Geometry();
    const PiePlan plan = PlanPie(window.Controller().View(), PieArea{}, 1, 1, kDefaultLabelSettings);
    for (const PieSlice& s : plan.slices) {
      if (s.position != position) continue;
      const double mid = (s.startAngle + s.endAngle) / 2;
      return window.Chart()->mapToGlobal(QPoint(g.centreX + static_cast<int>(std::cos(mid) * g.radius / 2),
                                                g.centreY - static_cast<int>(std::sin(mid) * g.radius / 2)));
    }
    ADD_FAILURE() << "no slice " << position;
    return {};
  }

  static int LegendRowOf(MainWindow& window, int position) {
    for (int row = 0; row < window.LegendCodes()->rowCount(); ++row)
      if (window.LegendCodes()->CodeAt(row) == position) return row;
    return -1;
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(ChartAccessibleTest, TheAreaShowsItsWidgetsThePieAndTheThreeLines) {
  auto window = Open();
  QAccessibleInterface* area = QAccessible::queryAccessibleInterface(window->Chart());
  ASSERT_NE(area, nullptr);
  const std::vector<QAccessibleInterface*> boxes = ChildrenWithRole(area, QAccessible::ComboBox);
  ASSERT_EQ(boxes.size(), 1u);
  // On Linux Qt names a combo box by its current item; the widget keeps its own name.
  EXPECT_EQ(boxes[0]->object(), window->DriveCombo());
  EXPECT_EQ(window->DriveCombo()->accessibleName(), "Drive");
  const auto labels = boxes[0]->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].first->text(QAccessible::Name), "Drive");
  const std::vector<QAccessibleInterface*> lists = ChildrenWithRole(area, QAccessible::List);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->text(QAccessible::Name), "Legend");

  // Every child knows its place among its parent's children.
  for (int i = 0; i < area->childCount(); ++i) {
    EXPECT_EQ(area->indexOfChild(area->child(i)), i);
    EXPECT_EQ(area->child(i)->parent(), area) << i;
  }

  const QString drive = QString::fromStdString(tree.Abs("drive"));
  const std::vector<QAccessibleInterface*> lines = ChildrenWithRole(area, QAccessible::StaticText);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->text(QAccessible::Name), "Path: " + drive + "/");
  const std::uint64_t treeBytes = window->Controller().View().shown->treeBytes;
  EXPECT_EQ(lines[1]->text(QAccessible::Name).remove(','), "Size of tree: " + QString::number(treeBytes) + " bytes");
  EXPECT_TRUE(lines[2]->text(QAccessible::Name).startsWith(drive + " [data] ", Qt::CaseInsensitive))
      << lines[2]->text(QAccessible::Name).toStdString();
  EXPECT_TRUE(lines[2]->text(QAccessible::Name).endsWith(" free"));
  // The tool tips are the descriptions: only the tree-size line has one.
  EXPECT_FALSE(window->Chart()->TreeSizeLineToolTip().isEmpty());
  EXPECT_EQ(lines[1]->text(QAccessible::Description), window->Chart()->TreeSizeLineToolTip());
  EXPECT_EQ(lines[0]->text(QAccessible::Description), "");

  // The lines stand where they are painted, left-aligned at x 5, one below the other.
  const QPoint origin = window->Chart()->mapToGlobal(QPoint(0, 0));
  const MainLayout& layout = window->Chart()->Layout();
  const int tops[] = {layout.pathLineY, layout.treeSizeLineY, layout.freeSpaceLineY};
  for (int i = 0; i < 3; ++i) {
    const QRect r = lines[static_cast<std::size_t>(i)]->rect();
    EXPECT_EQ(r.topLeft(), origin + QPoint(5, tops[i])) << i;
    EXPECT_GT(r.width(), 50) << i;
    EXPECT_EQ(r.height(), layout.freeSpaceLineY - layout.treeSizeLineY) << i;
    EXPECT_EQ(area->childAt(r.center().x(), r.center().y()), lines[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(ChartAccessibleTest, ThePieNamesItsPlaceAndLargestEntryAndListsItsSlices) {
  auto window = Open();
  QAccessibleInterface* pie = Pie(*window);
  ASSERT_NE(pie, nullptr);
  const UsageView& view = window->Controller().View();
  const int big = PositionOf(*window, "big");
  ASSERT_EQ(big, 0);
  const long percent = std::lround(100.0 * static_cast<double>(view.shown->order[0]->treeBytes) /
                                   static_cast<double>(view.shown->treeBytes));
  EXPECT_EQ(pie->text(QAccessible::Name).toStdString(),
            "Pie of " + tree.Abs("drive") + "/; 3 entries; largest big " + std::to_string(percent) + "%");

  // The pie's rectangle is the square around the circle.
  const PieGeometry& g = window->Chart()->Geometry();
  const QPoint origin = window->Chart()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(pie->rect(), QRect(origin.x() + g.centreX - g.radius, origin.y() + g.centreY - g.radius, 2 * g.radius,
                               2 * g.radius));

  // One list item per slice the legend lists, named as its legend item.
  std::vector<int> slicePositions;
  for (int row = 0; row < window->LegendCodes()->rowCount(); ++row)
    if (window->LegendCodes()->CodeAt(row) >= 0) slicePositions.push_back(window->LegendCodes()->CodeAt(row));
  ASSERT_EQ(pie->childCount(), static_cast<int>(slicePositions.size()));
  ASSERT_EQ(pie->childCount(), 3);
  for (int i = 0; i < pie->childCount(); ++i) {
    QAccessibleInterface* slice = pie->child(i);
    const int position = slicePositions[static_cast<std::size_t>(i)];
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->role(), QAccessible::ListItem);
    EXPECT_EQ(slice->parent(), pie);
    EXPECT_EQ(pie->indexOfChild(slice), i);
    const QModelIndex item = window->LegendCodes()->index(LegendRowOf(*window, position));
    EXPECT_EQ(slice->text(QAccessible::Name), item.data(Qt::AccessibleTextRole).toString());
    EXPECT_FALSE(slice->text(QAccessible::Name).isEmpty());
    // Its box lies in the pie's square and holds the middle of the slice, where a click
    // (and so the hit test) picks it.
    const QPoint inside = InsideSlice(*window, position);
    EXPECT_TRUE(pie->rect().contains(slice->rect())) << i;
    EXPECT_TRUE(slice->rect().contains(inside)) << i;
    EXPECT_EQ(pie->childAt(inside.x(), inside.y()), slice) << i;
    EXPECT_FALSE(slice->state().invisible);
    ASSERT_NE(slice->actionInterface(), nullptr);
    EXPECT_EQ(slice->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}));
  }
  // big's slice runs from 3 o'clock past 12 and 9: its box takes the square's whole top.
  const QRect bigBox = pie->child(0)->rect();
  EXPECT_EQ(bigBox.top(), pie->rect().top());
  EXPECT_EQ(bigBox.left(), pie->rect().left());
  EXPECT_EQ(bigBox.right(), pie->rect().right());
}

TEST_F(ChartAccessibleTest, SliceSelectedWithTheLegendItem) {
  auto window = Open();
  QAccessibleInterface* pie = Pie(*window);
  ASSERT_NE(pie, nullptr);
  const int small = PositionOf(*window, "small");
  const int big = PositionOf(*window, "big");
  // At the drive's root the legend has no navigation items: slice i is entry i.
  QAccessibleInterface* smallSlice = pie->child(small);
  QAccessibleInterface* bigSlice = pie->child(big);
  ASSERT_NE(smallSlice, nullptr);
  ASSERT_NE(bigSlice, nullptr);
  for (int i = 0; i < pie->childCount(); ++i) EXPECT_FALSE(pie->child(i)->state().selected);
  EXPECT_TRUE(smallSlice->state().selectable);

  window->Legend()->setCurrentIndex(window->LegendCodes()->index(LegendRowOf(*window, small)));
  EXPECT_TRUE(smallSlice->state().selected);
  EXPECT_FALSE(bigSlice->state().selected);

  window->Legend()->setCurrentIndex(window->LegendCodes()->index(LegendRowOf(*window, big)));
  EXPECT_FALSE(smallSlice->state().selected);
  EXPECT_TRUE(bigSlice->state().selected);
}

TEST_F(ChartAccessibleTest, PressDescendsAndARebuildReplacesTheSlices) {
  auto window = Open();
  QAccessibleInterface* pie = Pie(*window);
  ASSERT_NE(pie, nullptr);
  QAccessibleInterface* path = ChildrenWithRole(QAccessible::queryAccessibleInterface(window->Chart()),
                                                QAccessible::StaticText)[0];
  std::vector<QAccessible::Id> before;
  for (int i = 0; i < pie->childCount(); ++i) before.push_back(QAccessible::uniqueId(pie->child(i)));
  ASSERT_EQ(before.size(), 3u);
  QAccessibleInterface* bigSlice = pie->child(PositionOf(*window, "big"));

  // Show Menu asks for the slice's menu at its middle; the window runs it.
  std::vector<std::pair<int, QPoint>> menus;
  window->Chart()->contextMenu = [&](int position, QPoint at) { menus.emplace_back(position, at); };
  bigSlice->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(menus.empty()) << "the menu waits until the caller has its answer";
  RunEventsUntil([&] { return !menus.empty(); });
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, PositionOf(*window, "big"));
  EXPECT_TRUE(bigSlice->rect().contains(menus[0].second));

  bigSlice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  RunEventsUntil([&] { return window->Controller().State().currentPath == "/big/"; });
  EXPECT_EQ(window->Controller().State().currentPath, "/big/");
  WaitForRebuilds(*window, 2);

  // The old slices are gone from Qt's cache; the pie lists the new directory's.
  for (QAccessible::Id id : before) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
  EXPECT_TRUE(pie->text(QAccessible::Name).startsWith(QString::fromStdString("Pie of " + tree.Abs("drive") + "/big/; ")))
      << pie->text(QAccessible::Name).toStdString();
  EXPECT_EQ(path->text(QAccessible::Name), QString::fromStdString("Path: " + tree.Abs("drive") + "/big/"));
  ASSERT_GE(pie->childCount(), 1);
  const QModelIndex first = window->LegendCodes()->index(LegendRowOf(*window, 0));
  EXPECT_EQ(pie->child(0)->text(QAccessible::Name), first.data(Qt::AccessibleTextRole).toString());
  EXPECT_TRUE(pie->child(0)->text(QAccessible::Name).startsWith("inner"));

  // Selecting in the new legend selects in the new pie.
  window->Legend()->setCurrentIndex(first);
  EXPECT_TRUE(pie->child(0)->state().selected);
}

TEST_F(ChartAccessibleTest, BeforeTheFirstTreeOnlyThePathIsRead) {
  // The first scan starts once the event loop runs; until then nothing but the place on
  // its way is painted, and nothing else is read.
  MainWindowSetup setup{{tree.Abs("drive"), "/"}, 2, &drives, &store};
  MainWindow window(setup, settings);
  window.resize(700, 500);
  window.show();
  QAccessibleInterface* area = QAccessible::queryAccessibleInterface(window.Chart());
  ASSERT_EQ(window.Controller().View().shown, nullptr);
  const std::vector<QAccessibleInterface*> lines = ChildrenWithRole(area, QAccessible::StaticText);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->text(QAccessible::Name), QString::fromStdString("Path: " + tree.Abs("drive") + "/"));
  EXPECT_TRUE(ChildrenWithRole(area, QAccessible::Chart).empty());
  window.close();
}

TEST_F(ChartAccessibleTest, EntriesTooSmallForASliceAreInTheLegendOnly) {
  for (int i = 0; i < 6; ++i) tree.WriteFile("drive/tiny" + std::to_string(i) + "/t.bin", 1024);
  tree.WriteFile("drive/big/huge.bin", 8 * 1024 * 1024);
  auto window = Open();
  QAccessibleInterface* pie = Pie(*window);
  ASSERT_NE(pie, nullptr);
  int drawn = 0;
  int undrawn = 0;
  for (int row = 0; row < window->LegendCodes()->rowCount(); ++row)
    (window->LegendCodes()->CodeAt(row) >= 0 ? drawn : undrawn) += 1;
  EXPECT_GE(undrawn, 6);
  ASSERT_EQ(pie->childCount(), drawn);
  for (int i = 0; i < pie->childCount(); ++i) EXPECT_FALSE(pie->child(i)->text(QAccessible::Name).startsWith("tiny"));
  EXPECT_TRUE(pie->text(QAccessible::Name).contains(QString("; %1 entries; largest big ").arg(drawn + undrawn)))
      << pie->text(QAccessible::Name).toStdString();
}

TEST_F(ChartAccessibleTest, PaintedNodesGoWithTheWindow) {
  auto window = Open();
  QAccessibleInterface* pie = Pie(*window);
  ASSERT_NE(pie, nullptr);
  ASSERT_GT(pie->childCount(), 0);
  const QAccessible::Id pieId = QAccessible::uniqueId(pie);
  const QAccessible::Id sliceId = QAccessible::uniqueId(pie->child(0));
  window.reset();
  EXPECT_EQ(QAccessible::accessibleInterface(pieId), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(sliceId), nullptr);
}

}  // namespace
}  // namespace sorvane
