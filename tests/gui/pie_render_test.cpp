// The pie drawn through the QPainter canvas onto a real image.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "chart/palette.h"
#include "chart/pie_chart.h"
#include "chart/qpainter_canvas_qt.h"
#include "chart/recording_canvas.h"
#include "chart/test_views.h"

namespace sorvane {
namespace {

QColor ToQColor(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

TEST(PieRender, SlicesCarryThePaletteColours) {
  UsageView view;
  test::BuildMainView(view, {500}, {{"a", 6000}, {"b", 2000}, {"c", 1500}});
  QImage image(500, 348, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  RecordingLegend legend;
  PieGeometry geometry;
  const PieArea area{100, 0, 500, 300};
  DrawPie(canvas, &legend, area, false, view, kDefaultLabelSettings, geometry);
  const PiePlan plan =
      PlanPie(view, area, canvas.AverageCharWidth(), canvas.LineHeight(), kDefaultLabelSettings);
  painter.end();

  ASSERT_GT(geometry.radius, 50);
  ASSERT_EQ(plan.slices.size(), 4u);
  for (const PieSlice& slice : plan.slices) {
    const double middle = (slice.startAngle + slice.endAngle) / 2 + 0.05;
    for (const double reach : {0.3, 0.6, 0.9}) {
      const int x = geometry.centreX + static_cast<int>(std::cos(middle) * geometry.radius * reach);
      const int y = geometry.centreY - static_cast<int>(std::sin(middle) * geometry.radius * reach);
      EXPECT_EQ(image.pixelColor(x, y), ToQColor(kPalette[slice.position]))
          << "slice " << slice.position << " at " << x << "," << y;
    }
  }
  // Outside the circle, in the corners of its box, the background stays.
  EXPECT_EQ(image.pixelColor(plan.box.left + 3, plan.box.top + 3), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(plan.box.right - 3, plan.box.bottom - 3), QColor(Qt::white));
  // The outline is black: the boundary between slices 0 and 1, half way out.
  const PieSlice& first = plan.slices[0];
  const double boundary = first.endAngle + 0.05;
  int dark = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const int x = geometry.centreX + static_cast<int>(std::cos(boundary) * geometry.radius / 2) + dx;
      const int y = geometry.centreY - static_cast<int>(std::sin(boundary) * geometry.radius / 2) + dy;
      if (image.pixelColor(x, y) == QColor(Qt::black)) ++dark;
    }
  EXPECT_GT(dark, 0);
}

TEST(PieRender, OneSliceFillsTheCircleButItsLastWedge) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"big", 10000}});
  QImage image(500, 348, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  PieGeometry geometry;
  LabelSettings labels = kDefaultLabelSettings;
  labels.flags = 0;
  DrawPie(canvas, nullptr, {100, 0, 500, 300}, false, view, labels, geometry);
  painter.end();
  const QColor red = ToQColor(kPalette[0]);
  for (const double angle : {0.5, 1.6, 3.2, 4.8, 6.0}) {
    const int x = geometry.centreX + static_cast<int>(std::cos(angle) * geometry.radius * 0.7);
    const int y = geometry.centreY - static_cast<int>(std::sin(angle) * geometry.radius * 0.7);
    EXPECT_EQ(image.pixelColor(x, y), red) << angle;
  }
}

TEST(PieRender, CanvasMetricsComeFromThePaintersFont) {
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(20);
  painter.setFont(font);
  QPainterCanvas canvas(painter);
  const QFontMetrics metrics(font, &image);
  EXPECT_EQ(canvas.AverageCharWidth(), metrics.averageCharWidth());
  EXPECT_EQ(canvas.LineHeight(), metrics.height() + std::max(0, metrics.leading()));
  EXPECT_GE(canvas.LineHeight(), 20);
}

TEST(PieRender, TextStandsOnWhiteAtItsAlignedCorner) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 255));
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  const int height = QFontMetrics(painter.font(), &image).height();
  canvas.DrawText({100, 100}, TextAlign::RightBottom, "WWW");
  painter.end();
  // The box ends at the anchor: left of it and above it is white, right and below stays blue.
  EXPECT_EQ(image.pixelColor(99, 100 - height), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(100, 99), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(99, 100), QColor(0, 0, 255));
  bool black = false;
  for (int x = 60; x < 100; ++x)
    for (int y = 100 - height; y < 100; ++y) black = black || image.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_TRUE(black);
}

TEST(PieRender, ClippedTextStaysInsideItsRectangle) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 255));
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  const int height = QFontMetrics(painter.font(), &image).height();
  const CanvasRect clip{10, 10, 30, 10 + height};
  canvas.DrawText({10, 10}, TextAlign::LeftTop, "WWWWWWWWWW", &clip);
  canvas.DrawRectangle({100, 100, 120, 120}, Rgb{0, 255, 0});
  painter.end();
  EXPECT_EQ(image.pixelColor(29, 10), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(30, 10), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(60, 10 + height / 2), QColor(0, 0, 255));
  // A rectangle covers its left and top edges, not its right and bottom ones.
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(119, 119), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(110, 110), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(120, 110), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(110, 120), QColor(0, 0, 255));
}

}  // namespace
}  // namespace sorvane
