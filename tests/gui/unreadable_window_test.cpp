// Directories that could not be read, as the window shows them: marked legend items, their
// tool tips and accessible texts, and their paths in the tree-size line's tool tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <fstream>
#include <set>

#include "chart/legend_sink.h"
#include "shell/chart_area.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

class UnreadableWindowTest : public ::testing::Test {
 protected:
  // A dump of /srv: "locked" could not be read, "many" holds twelve folders that could not
  // be, "fine" was read whole.
  void SetUp() override {
    std::string json = "[1,2,{},[{\"name\":\"/srv\",\"dsize\":4096},"
                       "[{\"name\":\"locked\",\"dsize\":4096,\"read_error\":true}],"
                       "[{\"name\":\"fine\",\"dsize\":4096},{\"name\":\"f\",\"dsize\":900000}],"
                       "[{\"name\":\"many\",\"dsize\":4096},{\"name\":\"g\",\"dsize\":500000}";
    for (int i = 0; i < 12; ++i)
      json += ",[{\"name\":\"d" + std::to_string(i) + "\",\"dsize\":4096,\"read_error\":true}]";
    json += "]]]";
    std::ofstream(tree.Abs("srv.json")) << json;
    tree.MakeDir("local");
    drives.AddDrive(tree.Abs("local"), kDriveFixed, "Data");
    dump = std::make_shared<DumpSource>(tree.Abs("srv.json"), false);
    dump->SetRootName("/srv");
  }

  std::unique_ptr<MainWindow> Open() {
    MainWindowSetup setup{{"/srv", "/"}, 2, &drives, &store};
    setup.dump = dump;
    setup.messagesToStderr = true;
    return test::OpenAfterFirstRebuild(setup, settings);
  }

  static int RowOf(MainWindow& window, const std::string& text) {
    for (int row = 0; row < window.LegendCodes()->rowCount(); ++row)
      if (window.LegendCodes()->index(row).data(Qt::DisplayRole).toString().toStdString() == text) return row;
    ADD_FAILURE() << "no legend item " << text;
    return 0;
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
  std::shared_ptr<DumpSource> dump;
};

TEST_F(UnreadableWindowTest, TheTreeSizeTipNamesTheFirstTenAndCountsTheRest) {
  auto window = Open();
  const QStringList lines = window->Chart()->TreeSizeLineToolTip().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 12) << window->Chart()->TreeSizeLineToolTip().toStdString();
  EXPECT_EQ(lines[0], "13 directories could not be read");
  // In listing order: locked first, then the folders of many.
  EXPECT_EQ(lines[1], "  /srv/locked");
  EXPECT_EQ(lines[2], "  /srv/many/d0");
  EXPECT_EQ(lines[10], "  /srv/many/d8");
  EXPECT_EQ(lines[11], "  and 3 more");

  // Below, the tip speaks of the shown directory's tree only.
  window->Controller().SelectEntry(static_cast<std::uint32_t>(CodePosition(
      window->LegendCodes()->CodeAt(RowOf(*window, "many")))));
  test::WaitForRebuilds(*window, 2);
  EXPECT_EQ(window->Chart()->TreeSizeLineToolTip().section(QLatin1Char('\n'), 0, 0), "12 directories could not be read");
}

TEST_F(UnreadableWindowTest, LegendItemsSayWhatCouldNotBeRead) {
  auto window = Open();
  const struct {
    const char* item;
    const char* says;     // in the tool tip and the accessible text
    const char* saysNot;
  } cases[] = {
      {"locked", "\ncould not be read", "folders below"},
      {"many", "\n12 folders below could not be read", "\ncould not be read"},
      {"fine", nullptr, "could not be read"},
      {"<files>", nullptr, "could not be read"},
  };
  for (const auto& c : cases) {
    const QModelIndex index = window->LegendCodes()->index(RowOf(*window, c.item));
    const std::string tip = index.data(Qt::ToolTipRole).toString().toStdString();
    const std::string spoken = index.data(Qt::AccessibleTextRole).toString().toStdString();
    EXPECT_EQ(index.data(Qt::DisplayRole).toString().toStdString(), c.item);
    if (c.says != nullptr) {
      EXPECT_NE(tip.find(c.says), std::string::npos) << c.item << ": " << tip;
      EXPECT_NE(spoken.find(std::string(c.says).substr(1)), std::string::npos) << c.item << ": " << spoken;
    }
    EXPECT_EQ(tip.find(c.saysNot), std::string::npos) << c.item << ": " << tip;
  }
}

TEST_F(UnreadableWindowTest, AnUnreadableItemsSwatchIsHatchedAndItsTextStays) {
  auto window = Open();
  LegendView& legend = *window->Legend();
  const QImage picture = legend.viewport()->grab().toImage();
  // Inside the swatch's outline: one colour when read, two (colour and hatching) when not.
  const auto swatchColours = [&](const std::string& item) {
    const QRect r = legend.visualRect(window->LegendCodes()->index(RowOf(*window, item)));
    std::set<QRgb> colours;
    for (int y = r.top() + 3; y < r.bottom() - 1; ++y)
      for (int x = r.left() + 2; x < r.left() + 18; ++x) colours.insert(picture.pixel(x, y));
    return colours.size();
  };
  EXPECT_EQ(swatchColours("fine"), 1u);
  EXPECT_GE(swatchColours("locked"), 2u);
  // The text beside it is drawn as for any other item: dark pixels right of the swatch.
  const QRect r = legend.visualRect(window->LegendCodes()->index(RowOf(*window, "locked")));
  int dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left() + 22; x < r.left() + 80 && x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 10);
}

}  // namespace
}  // namespace sorvane
