// The chart font on Qt's offscreen platform: the system font on a first run, the metrics of
// fixed and proportional faces, the font dialog, and the font handed to controls.
#include "settings/chart_font_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <functional>

#include "settings/chart_font_section.h"
#include "support/text_files.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

ChartLogFont Description(const char* face, int weight, int height) {
  ChartLogFont description;
  description.faceName = face;
  description.weight = weight;
  description.height = static_cast<std::int16_t>(height);
  return description;
}

// Sets the application font for one test and puts the old one back.
class AppFont {
 public:
  explicit AppFont(const QFont& font) : saved_(QApplication::font()) {
    QApplication::setFont(font);
  }
  ~AppFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST(ChartFontTest, SystemFontGivesFamilyWeightAndNegativePixelHeight) {
  QFont app("DejaVu Sans");
  app.setPixelSize(15);
  app.setWeight(QFont::Bold);
  const AppFont scoped(app);
  ChartLogFont description;
  ChartFont chartFont;
  UseSystemFont(description, chartFont);
  EXPECT_EQ(description, Description("DejaVu Sans", 700, -15));
  ASSERT_TRUE(chartFont.has_value());
  EXPECT_EQ(QFontInfo(*chartFont).family(), "DejaVu Sans");
  EXPECT_EQ(chartFont->pixelSize(), 15);

  // A font given in points is described by the pixel height it is drawn at.
  QFont points("DejaVu Sans");
  points.setPointSize(12);
  const AppFont inPoints(points);
  UseSystemFont(description, chartFont);
  EXPECT_EQ(description.height, -QFontInfo(points).pixelSize());
  EXPECT_LT(description.height, 0);
}

TEST(ChartFontTest, CapitalWidthFollowsThePitch) {
  const QFont fixed = MakeChartFont(Description("DejaVu Sans Mono", 400, -16));
  const QFont proportional = MakeChartFont(Description("DejaVu Sans", 400, -16));
  ASSERT_TRUE(QFontInfo(fixed).fixedPitch()) << QFontInfo(fixed).family().toStdString();
  ASSERT_FALSE(QFontInfo(proportional).fixedPitch());

  const ChartFontMetrics mono = MeasureChartFont(fixed);
  EXPECT_GT(mono.charWidth, 0);
  EXPECT_EQ(mono.capitalWidth, mono.charWidth);

  const ChartFontMetrics sans = MeasureChartFont(proportional);
  EXPECT_GT(sans.charWidth, 0);
  EXPECT_EQ(sans.capitalWidth, sans.charWidth * 3 / 2);
  const QFontMetrics fm(proportional);
  EXPECT_EQ(sans.lineHeight, fm.height() + std::max(0, fm.leading()));
}

TEST(ChartFontTest, DescriptionBecomesTheFont) {
  ChartLogFont description = Description("DejaVu Serif", 700, -20);
  description.italic = true;
  description.strikeOut = true;
  const QFont font = MakeChartFont(description);
  EXPECT_EQ(QFontInfo(font).family(), "DejaVu Serif");
  EXPECT_EQ(font.weight(), QFont::Bold);
  EXPECT_EQ(font.pixelSize(), 20);
  EXPECT_TRUE(font.italic());
  EXPECT_TRUE(font.strikeOut());
  EXPECT_FALSE(font.underline());
  EXPECT_EQ(DescribeFont(font), description);

  // No height, no weight, or a Size that held no number: the application font's.
  const QFont unset = MakeChartFont(Description("DejaVu Serif", 0, 0));
  EXPECT_EQ(unset.weight(), QApplication::font().weight());
  EXPECT_EQ(QFontInfo(unset).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
}

// Runs action on the font dialog once it is open and modal.
void OnFontDialog(const std::function<void(QFontDialog&)>& action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      action(*dialog);
    }
  });
  poll->start(10);
}

TEST(ChartFontTest, FontDialogStartsOnTheDescriptionAndWritesItBackWhenConfirmed) {
  ChartLogFont description = Description("DejaVu Sans Mono", 400, -16);
  QString startFamily;
  OnFontDialog([&](QFontDialog& dialog) {
    startFamily = QFontInfo(dialog.currentFont()).family();
    QFont choice("DejaVu Serif");
    choice.setPixelSize(18);
    choice.setBold(true);
    choice.setItalic(true);
    dialog.setCurrentFont(choice);
    dialog.accept();
  });
  ASSERT_TRUE(ChooseChartFont(nullptr, description));
  EXPECT_EQ(startFamily, "DejaVu Sans Mono");
  EXPECT_EQ(description.faceName, "DejaVu Serif");
  EXPECT_EQ(description.weight, 700);
  EXPECT_TRUE(description.italic);
  EXPECT_LT(description.height, 0);

  const ChartLogFont before = description;
  OnFontDialog([](QFontDialog& dialog) {
    dialog.setCurrentFont(QFont("DejaVu Sans Mono"));
    dialog.reject();
  });
  EXPECT_FALSE(ChooseChartFont(nullptr, description));
  EXPECT_EQ(description, before);
}

TEST(ChartFontTest, ApplyMeasuresOnTheWindowAndHandsTheFontToTheLegend) {
  QWidget window;
  window.resize(500, 400);
  auto* legend = new QListWidget(&window);
  ChartFont chartFont = MakeChartFont(Description("DejaVu Sans", 400, -12));
  const ChartFontMetrics metrics =
      ApplyChartFont(&window, legend, Description("DejaVu Sans Mono", 700, -18), chartFont);
  ASSERT_TRUE(chartFont.has_value());
  EXPECT_EQ(QFontInfo(*chartFont).family(), "DejaVu Sans Mono");
  EXPECT_EQ(chartFont->pixelSize(), 18);
  EXPECT_EQ(legend->font(), *chartFont);
  EXPECT_EQ(metrics, MeasureChartFont(*chartFont, &window));
  EXPECT_EQ(metrics.capitalWidth, metrics.charWidth);

  QComboBox driveBox;
  SetChartFont(&driveBox, chartFont);
  EXPECT_EQ(driveBox.font(), *chartFont);
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  SelectChartFont(painter, chartFont);
  EXPECT_EQ(painter.font().family(), chartFont->family());
  DeleteChartFont(chartFont);
  EXPECT_FALSE(chartFont.has_value());
}

TEST(ChartFontTest, StartUpAdoptsTheSystemFontOnceAndReloadsItAfterwards) {
  QFont app("DejaVu Sans");
  app.setPixelSize(14);
  const AppFont scoped(app);
  TempTree tree;
  const std::string path = tree.Abs("sorvane/sorvane.ini");
  ProfileStore store(path);
  Settings first;
  ChartFont firstFont;
  EXPECT_TRUE(StartUpSettingsAndFont(store, first, firstFont));
  ASSERT_TRUE(firstFont.has_value());
  EXPECT_EQ(first.chartLogFont, Description("DejaVu Sans", 400, -14));
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("[Font]\nFace=DejaVu Sans\nWeight=400\nSize=-14\n[Print]\n"),
            std::string::npos)
      << text;

  // A later run takes the font from the file, not from the application.
  ASSERT_TRUE(SaveChartFont(store, Description("DejaVu Sans Mono", 700, -11)));
  Settings later;
  ChartFont laterFont;
  EXPECT_FALSE(StartUpSettingsAndFont(store, later, laterFont));
  ASSERT_TRUE(laterFont.has_value());
  EXPECT_EQ(QFontInfo(*laterFont).family(), "DejaVu Sans Mono");
  EXPECT_EQ(laterFont->weight(), 700);
  EXPECT_EQ(laterFont->pixelSize(), 11);

  ReloadChartFont(store, later.chartLogFont, laterFont);
  EXPECT_EQ(later.chartLogFont, Description("DejaVu Sans Mono", 700, -11));
}

}  // namespace
}  // namespace sorvane
