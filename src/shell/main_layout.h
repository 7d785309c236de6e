#pragma once
// Where the main window's controls, pie and status lines go, from the chart font's
// metrics and the client size. Plain arithmetic so it can be checked without a display.

#include <cstdint>

namespace sorvane {

struct LayoutMetrics {
  int charWidth = 0;      // average character width
  int lineHeight = 0;     // character height plus external leading
  int capitalWidth = 0;   // 3/2 of charWidth for a proportional font, charWidth otherwise
  int scrollBarWidth = 0; // width of a vertical scroll bar
};

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

struct MainLayout {
  int legendWidth = 0;
  Box driveBox;     // its height is the drop-down list's extent
  Box legend;
  int pieLeft = 0, pieTop = 0, pieRight = 0, pieBottom = 0;
  int pathLineY = 0, treeSizeLineY = 0, freeSpaceLineY = 0;  // all at x 5
};

// Width of the legend and the drive box before a wide window widens them.
int BaseLegendWidth(const LayoutMetrics& m);
// How far the legend scrolls sideways.
int LegendExtent(const LayoutMetrics& m);
// Room the pie labels need to the right of the pie, by the slice label unit.
int LabelMargin(const LayoutMetrics& m, std::uint16_t segmentLabel);

// widenLegend: a size change gives a wide window's surplus width to the legend; the Font
// command lays out with the base width until the next size change.
MainLayout ComputeMainLayout(const LayoutMetrics& m, int clientWidth, int clientHeight, int driveFieldHeight,
                             std::uint16_t segmentLabel, bool widenLegend);

}  // namespace sorvane
