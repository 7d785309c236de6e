#include "shell/main_layout.h"

#include <gtest/gtest.h>

#include "settings/settings_records.h"

namespace sorvane {
namespace {

TEST(MainLayout, WideWindowsGiveTheSurplusToTheLegend) {
  LayoutMetrics m;
  m.charWidth = 7;
  m.lineHeight = 16;
  m.capitalWidth = 10;  // proportional: 3 * 7 / 2
  m.scrollBarWidth = 15;
  ASSERT_EQ(BaseLegendWidth(m), 15 + 90 + 25);
  EXPECT_EQ(LegendExtent(m), 15 + 120 + 7 + 25);

  struct Case {
    int width, height;
    std::uint16_t unit;
    int legendWidth;
  } cases[] = {
      // h = 800 - 130 - 61 - 5 = 604, v = 400 - 80 - 10 = 310: 294 more for the legend.
      {800, 400, kSegmentPercent, 130 + 294},
      // kilobyte labels need 17 characters of margin: h = 800 - 130 - 124 - 5 = 541.
      {800, 400, kSegmentKilobytes, 130 + 231},
      {800, 400, kSegmentMegabytes, 130 + (800 - 130 - 89 - 5 - 310)},
      // Tall: the width limits the pie, the legend keeps its base width.
      {500, 900, kSegmentPercent, 130},
      // v == h exactly: no widening.
      {506, 400, kSegmentPercent, 130},
  };
  for (const Case& c : cases) {
    const MainLayout l = ComputeMainLayout(m, c.width, c.height, 24, c.unit, true);
    EXPECT_EQ(l.legendWidth, c.legendWidth) << c.width << "x" << c.height << " unit " << c.unit;
    EXPECT_EQ(l.driveBox, (Box{5, 2, c.legendWidth, 96}));
    EXPECT_EQ(l.legend, (Box{5, 31, c.legendWidth, c.height - 85}));
    EXPECT_EQ(l.pieLeft, c.legendWidth + 5);
    EXPECT_EQ(l.pieRight, c.width);
    EXPECT_EQ(l.pieBottom, c.height - 48);
    EXPECT_EQ(l.pathLineY, c.height - 53);
    EXPECT_EQ(l.treeSizeLineY, c.height - 37);
    EXPECT_EQ(l.freeSpaceLineY, c.height - 21);
  }
  // The Font command lays out with the base width whatever the window's shape.
  EXPECT_EQ(ComputeMainLayout(m, 800, 400, 24, kSegmentPercent, false).legendWidth, 130);
}

}  // namespace
}  // namespace sorvane
