#include "shell/legend_list.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "chart/legend_sink.h"
#include "usage/tree/alloc_node.h"

namespace sorvane {
namespace {

// A shown root with its own files (self), a directory with subdirectories, one without,
// and the free space, ordered in that sequence.
struct LegendFixture {
  LegendFixture() {
    view.root = view.shown = view.self = AllocNode();
    view.root->name = kRootName;
    DirNode* free = AllocNode();
    free->name = kFreeSpaceName;
    free->freeSpace = true;
    DirNode* branch = AllocNode();
    branch->name = "utils";
    branch->entryCount = 3;
    DirNode* leaf = AllocNode();
    leaf->name = "docs";
    leaf->entryCount = 1;
    for (DirNode* c : {free, branch, leaf}) AppendChild(*view.root, *c);
    view.root->entryCount = 4;
    view.root->order = {view.self, branch, leaf, free};
  }
  UsageView view;
};

TEST(LegendItemText, FromCodesAndLabelSettings) {
  LegendFixture f;
  LabelSettings plain = kDefaultLabelSettings;
  LabelSettings branches = kDefaultLabelSettings;
  branches.flags |= kShowExpBranch;
  LabelSettings shortLabels = kDefaultLabelSettings;
  shortLabels.rootLabel = kRootShort;
  shortLabels.upLabel = kUpShort;
  LabelSettings mediumLabels = kDefaultLabelSettings;
  mediumLabels.rootLabel = kRootMedium;
  mediumLabels.upLabel = kUpMedium;

  struct Case {
    std::int32_t code;
    const LabelSettings* labels;
    std::optional<std::string> text;
  } cases[] = {
      {kRootItemCode, &plain, "Root Directory"},
      {kParentItemCode, &plain, "Parent Directory"},
      {kRootItemCode, &mediumLabels, "Root"},
      {kParentItemCode, &mediumLabels, "Up"},
      {kRootItemCode, &shortLabels, "/"},
      {kParentItemCode, &shortLabels, ".."},
      {0, &plain, "<files>"},
      {0, &branches, "<files>"},          // the self entry never gets a "+"
      {1, &plain, "utils"},
      {1, &branches, "+utils"},
      {2, &branches, "docs"},             // no subdirectories: no "+"
      {3, &plain, "<free space>"},
      {UndrawnCode(3), &plain, "<free space>"},
      {UndrawnCode(1), &branches, "+utils"},
      {4, &plain, std::nullopt},          // beyond the order index: nothing is read
      {UndrawnCode(9), &plain, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LegendItemText(c.code, f.view, *c.labels), c.text) << "code " << c.code;
}

TEST(LegendDelegate, SwatchIsTwentyPixelsInThePaletteColourOrWhite) {
  LegendFixture f;
  LabelSettings labels = kDefaultLabelSettings;
  LegendModel model;
  model.Append(0);
  model.Append(UndrawnCode(1));
  LegendDelegate delegate(LegendContext{&f.view, &labels, [] { return false; }}, nullptr);
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.palette.setColor(QPalette::Text, Qt::black);
  option.rect = QRect(0, 0, 120, 20);
  delegate.paint(&painter, option, model.index(0));
  option.rect = QRect(0, 20, 120, 20);
  delegate.paint(&painter, option, model.index(1));  // not selected: no highlight
  painter.end();

  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::gray));   // the row above the swatch
  EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::black));  // outline
  EXPECT_EQ(image.pixelColor(19, 10), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));  // palette colour 0
  EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::gray));   // 20 pixels wide, no more
  EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::white));  // no slice: white
  EXPECT_EQ(image.pixelColor(100, 30), QColor(Qt::gray));  // no highlight behind the text
}

// The keyboard's item shows: the selected one on the platform's highlight with its text in
// the highlighted-text colour (navigation items and entries without a slice too, swatch
// colours kept), and the focused one framed.
TEST(LegendDelegate, SelectionIsHighlightedAndFocusFramed) {
  LegendFixture f;
  LabelSettings labels = kDefaultLabelSettings;
  LegendModel model;
  for (std::int32_t code : {kRootItemCode, 0, UndrawnCode(1)}) model.Append(code);
  LegendDelegate delegate(LegendContext{&f.view, &labels, [] { return false; }}, nullptr);
  const QColor highlight(0, 0, 160), highlightedText(Qt::white), background(Qt::gray);
  struct Case {
    int row;
    QStyle::State state;
    bool highlighted, framed;
    int swatchRed;  // red of the swatch's inside, -1 without a swatch
  } cases[] = {
      {0, QStyle::State_Selected, true, false, -1},  // the root item, no swatch
      {0, QStyle::State_Selected | QStyle::State_HasFocus, true, true, -1},
      {1, QStyle::State_Selected | QStyle::State_HasFocus, true, true, 255},  // palette colour 0
      {2, QStyle::State_Selected, true, false, 255},                          // white: no slice
      {2, QStyle::State_HasFocus, false, true, 255},  // focused, not selected: a frame only
      {1, QStyle::State_None, false, false, 255},
  };
  for (const Case& c : cases) {
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, Qt::black);
    option.palette.setColor(QPalette::Highlight, highlight);
    option.palette.setColor(QPalette::HighlightedText, highlightedText);
    option.rect = QRect(0, 0, 200, 20);
    option.state = c.state | QStyle::State_Enabled | QStyle::State_Active;
    delegate.paint(&painter, option, model.index(c.row));
    painter.end();
    const std::string what = "row " + std::to_string(c.row) + " state " + std::to_string(int(c.state));
    // Well right of the text, inside the item.
    EXPECT_EQ(image.pixelColor(190, 10), c.highlighted ? highlight : background) << what;
    // Text in the highlighted-text colour: some pixel of it is whitish (the highlight and
    // black text have no red, the gray background and black text blended into it less).
    bool whiteText = false;
    for (int x = 22; x < 150; ++x)
      for (int y = 2; y < 18; ++y) {
        const QColor p = image.pixelColor(x, y);
        whiteText |= p.red() > 170;
      }
    EXPECT_EQ(whiteText, c.highlighted) << what;
    // The frame runs along the item's edges in dots: some of the bottom row's pixels right
    // of the swatch differ from the fill.
    int framePixels = 0;
    for (int x = 30; x < 200; ++x) framePixels += image.pixelColor(x, 19) != image.pixelColor(190, 10);
    EXPECT_EQ(framePixels > 20, c.framed) << what;
    if (c.swatchRed >= 0) {
      EXPECT_EQ(image.pixelColor(10, 10).red(), c.swatchRed) << what;
    }
  }
}

TEST(LegendDelegate, DrawsNothingWhileARebuildReplacesTheEntries) {
  LegendFixture f;
  LabelSettings labels = kDefaultLabelSettings;
  LegendModel model;
  model.Append(0);
  LegendDelegate delegate(LegendContext{&f.view, &labels, [] { return true; }}, nullptr);
  QImage image(120, 20, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 120, 20);
  delegate.paint(&painter, option, model.index(0));
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::gray));
}

// The items speak for themselves: display text for views and screen readers, and a tool tip
// with the entry's size, share and subdirectories.
TEST(LegendModel, ItemsAnswerDisplayToolTipAndAccessibleText) {
  LegendFixture f;
  f.view.root->ownBytes = 1000;
  f.view.root->order[1]->treeBytes = 3000;  // utils
  f.view.root->order[2]->treeBytes = 1000;  // docs
  f.view.root->order[3]->treeBytes = 5000;  // free space
  f.view.root->treeBytes = 10000;
  LabelSettings labels = kDefaultLabelSettings;
  labels.spaceLabel = kSpaceKilobytes;
  LegendModel model;
  model.SetContext(LegendContext{&f.view, &labels, [] { return false; }});
  for (std::int32_t code : {kRootItemCode, 0, 1, UndrawnCode(3)}) model.Append(code);

  EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Root Directory"));
  EXPECT_FALSE(model.data(model.index(0), Qt::ToolTipRole).isValid() &&
               !model.data(model.index(0), Qt::ToolTipRole).toString().isEmpty());
  EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("utils"));
  EXPECT_EQ(model.data(model.index(2), Qt::ToolTipRole).toString(),
            QStringLiteral("utils\n3,000 bytes (2.93K)\n30.0% of 10,000 bytes\n2 subdirectories"));
  EXPECT_EQ(model.data(model.index(2), Qt::AccessibleTextRole).toString(),
            QStringLiteral("utils, 3,000 bytes (2.93K), 30.0% of 10,000 bytes, 2 subdirectories"));
  EXPECT_TRUE(model.data(model.index(1), Qt::ToolTipRole).toString().startsWith(QStringLiteral("<files>")));
  EXPECT_EQ(model.data(model.index(3), Qt::ToolTipRole).toString(),
            QStringLiteral("<free space>\n5,000 bytes (4.88K)\n50.0% of 10,000 bytes"));
  EXPECT_EQ(model.data(model.index(3), Qt::UserRole).toInt(), UndrawnCode(3));
}

}  // namespace
}  // namespace sorvane
