/*
 * Turns font metrics and client size into pixel positions for the legend, drive box, pie and three
 * status lines.
 */
#include "shell/main_layout.h"

#include "settings/settings_records.h"

namespace sorvane {

int BaseLegendWidth(const LayoutMetrics& m) { return m.scrollBarWidth + 9 * m.capitalWidth + 25; }

int LegendExtent(const LayoutMetrics& m) { return m.scrollBarWidth + 12 * m.capitalWidth + m.charWidth + 25; }

int LabelMargin(const LayoutMetrics& m, std::uint16_t segmentLabel) {
  // Kilobyte labels reserve 17 characters, megabyte labels 12 and any other unit 8, each plus 5
  // pixels.
  switch (segmentLabel) {
    case kSegmentKilobytes: return 17 * m.charWidth + 5;
    case kSegmentMegabytes: return 12 * m.charWidth + 5;
    default: return 8 * m.charWidth + 5;
  }
}

MainLayout ComputeMainLayout(const LayoutMetrics& m, int clientWidth, int clientHeight, int driveFieldHeight,
                             std::uint16_t segmentLabel, bool widenLegend) {
  MainLayout l;
  const int base = BaseLegendWidth(m);
  l.legendWidth = base;
  if (widenLegend) {
    // h is the width the pie could have beside the base legend and its labels, and v is the height
    // left above the status lines. With charWidth 8, capitalWidth 12, scrollBarWidth 16,
    // lineHeight 16, the default unit and a 1000x600 client: base 149, h 777, v 510, so the legend
    // grows by 267 to 416.
    const int h = clientWidth - base - LabelMargin(m, segmentLabel) - 5;
    const int v = clientHeight - 5 * m.lineHeight - 10;
    // A window wide for its height gives the surplus to the legend: the height limits the pie.
    if (v < h) l.legendWidth = base + (h - v);
  }
  l.driveBox = {5, 2, l.legendWidth, 6 * m.lineHeight};
  // The legend starts below the drive box's field height, not below its six-line drop-down extent.
  l.legend = {5, driveFieldHeight + 7, l.legendWidth, clientHeight - 5 * m.lineHeight - 5};
  l.pieLeft = l.legendWidth + 5;
  l.pieTop = 0;
  l.pieRight = clientWidth;
  // The bottom three line heights are kept for the path, tree size and free space lines.
  l.pieBottom = clientHeight - 3 * m.lineHeight;
  l.pathLineY = clientHeight - 3 * m.lineHeight - 5;
  l.treeSizeLineY = clientHeight - 2 * m.lineHeight - 5;
  l.freeSpaceLineY = clientHeight - m.lineHeight - 5;
  return l;
}

}  // namespace sorvane
