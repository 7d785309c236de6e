// Slice labels stay inside the chart area in a proportional font, whatever the labelling:
// the recording canvas measured with the real font, checked against the area.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "chart/pie_chart.h"
#include "chart/recording_canvas.h"
#include "shell/main_layout.h"
#include "../chart/test_views.h"

namespace sorvane {
namespace {

// Records like the recording canvas, measures like the screen.
class MeasuringCanvas : public RecordingCanvas {
 public:
  explicit MeasuringCanvas(const QFont& font)
      : RecordingCanvas(QFontMetrics(font).averageCharWidth(), QFontMetrics(font).lineSpacing()), metrics_(font) {}
  int TextWidth(std::string_view text) const override {
    return metrics_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  QFontMetrics metrics_;
};

CanvasRect TextBox(const RecordedText& t, int width, int height) {
  switch (t.align) {
    case TextAlign::LeftTop: return {t.at.x, t.at.y, t.at.x + width, t.at.y + height};
    case TextAlign::LeftBottom: return {t.at.x, t.at.y - height, t.at.x + width, t.at.y};
    case TextAlign::RightTop: return {t.at.x - width, t.at.y, t.at.x, t.at.y + height};
    case TextAlign::RightBottom: return {t.at.x - width, t.at.y - height, t.at.x, t.at.y};
  }
  return {};
}

TEST(PieLabelsFit, NoLabelLeavesThePieAreaForAnyUnitFontOrWindow) {
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(12);
  QFont large(QStringLiteral("DejaVu Sans"));
  large.setPointSize(14);
  // One entry holding everything ("100%" at 9 o'clock), and entries of every size class:
  // the widest kilobyte and megabyte labels sit at 3 o'clock and opposite.
  std::vector<std::vector<test::ChildEntry>> trees{
      {{"all", 5'000'000'000}},
      {{"huge", 900'000'000'000}, {"mid", 400'000'000'000}, {"small", 120'000'000'000}, {"tiny", 9'000'000'000}},
      test::EqualChildren(20, 3'000'000),
  };
  for (const QFont& font : {small, large}) {
    for (std::uint16_t unit : {kSegmentPercent, kSegmentKilobytes, kSegmentMegabytes}) {
      for (const QSize window : {QSize(500, 400), QSize(900, 600), QSize(500, 900)}) {
        for (const auto& children : trees) {
          UsageView view;
          test::BuildMainView(view, {0}, children);
          LabelSettings labels = kDefaultLabelSettings;
          labels.segmentLabel = unit;
          MeasuringCanvas canvas(font);
          LayoutMetrics m{canvas.AverageCharWidth(), canvas.LineHeight(), canvas.AverageCharWidth() * 3 / 2, 15};
          const MainLayout layout = ComputeMainLayout(m, window.width(), window.height(), 24, unit, true);
          const PieArea area{layout.pieLeft, layout.pieTop, layout.pieRight, layout.pieBottom};
          PieGeometry geometry;
          DrawPie(canvas, nullptr, area, false, view, labels, geometry);
          ASSERT_GT(geometry.radius, 0);
          for (const RecordedText& t : canvas.Texts()) {
            const CanvasRect box = TextBox(t, canvas.TextWidth(t.text), canvas.LineHeight());
            const std::string where = font.family().toStdString() + " " + std::to_string(font.pixelSize()) + "px/" +
                                      std::to_string(font.pointSize()) + "pt, unit " + std::to_string(unit) + ", " +
                                      std::to_string(window.width()) + "x" + std::to_string(window.height()) +
                                      ": \"" + t.text + "\"";
            EXPECT_GE(box.left, area.left) << where;
            EXPECT_LE(box.right, area.right) << where;
            EXPECT_GE(box.top, area.top) << where;
            EXPECT_LE(box.bottom, area.bottom) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
