#pragma once
// The pie of the shown directory: one slice per entry of its order index, largest first,
// counterclockwise from 3 o'clock, optionally labelled, and the legend codes that go with it.
// Layout and slices are computed once (PlanPie); DrawPie draws that plan; HitTestPie
// walks the same shares.

#include <cstdint>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "chart/legend_sink.h"
#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// Largest drawn end angle (a full turn less 0.02).
inline constexpr double kLastDrawnAngle = 6.2631852;
// Drawing stops after a slice whose end angle exceeds this (a full turn less 0.15).
inline constexpr double kStopAngle = 6.1331852;
// A share below this is not drawn, and no later one either.
inline constexpr double kSmallestDrawnShare = 0.0049;

// The rectangle the pie may use.
struct PieArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What the hit test needs of the last drawing.
struct PieGeometry {
  int radius = 0;
  int centreX = 0;
  int centreY = 0;

  friend bool operator==(const PieGeometry&, const PieGeometry&) = default;
};

struct PieSlice {
  int position = 0;       // in the order index; also the legend code and the colour index
  double startAngle = 0;  // where the previous slice's share ended (0 for the first)
  double endAngle = 0;    // startAngle plus this share of the full turn
  CanvasPoint from;       // the radials the slice runs between, in canvas coordinates
  CanvasPoint to;
  Rgb fill;
  bool labelled = false;  // a label was drawn; a suppressed one leaves this false
  std::string label;
  CanvasPoint labelAt;
  TextAlign labelAlign = TextAlign::LeftTop;
};

struct PiePlan {
  PieGeometry geometry;
  CanvasRect box;                // bounding box of the circle
  std::vector<PieSlice> slices;  // drawn slices; the entries after them get no slice
  int entryCount = 0;            // entries that get a legend item
};

// Slice label text by segmentLabel: "25%", "1.5 K", "117.7M" (kilobytes below 1,048,576).
std::string SliceLabelText(std::uint16_t segmentLabel, double share, std::uint64_t size);

// The pie for the view's shown node in area, for a font of the given metrics. The room
// kept for labels beside the circle is the fixed margins for the label unit, widened to
// widestLabel (pixels) where a label is wider.
PiePlan PlanPie(const UsageView& view, const PieArea& area, int charWidth, int lineHeight,
                const LabelSettings& labels, int widestLabel = 0);

// The width on canvas of the widest label the view's pie can show (0 without labels).
int WidestSliceLabel(const Canvas& canvas, const UsageView& view, const LabelSettings& labels);

// PlanPie with the canvas's metrics and its widest label: the plan DrawPie draws.
PiePlan PlanPieOn(const Canvas& canvas, const UsageView& view, const PieArea& area, const LabelSettings& labels);

// Where the radial at angle meets a circle of radius, as an offset from the centre with y
// growing upward, truncated toward zero as the drawing does.
CanvasPoint RadialOffset(double angle, int radius);

// The angle of the boundary drawn after a slice that ends at endAngle.
double DrawnBoundary(double endAngle);

// The box around the slice from startAngle to endAngle of the pie of this geometry: its
// centre, the ends of its two drawn radials and the outermost points of its arc, within
// the circle's box. Empty without a radius.
CanvasRect SliceBounds(const PieGeometry& pie, double startAngle, double endAngle);

// Draws the pie on canvas in its current font. geometry receives radius and centre before
// anything is drawn. With a legend, the legend is emptied and refilled with the root and
// parent items (when navigationItems), a code per drawn slice and an undrawn code for every
// entry after them; without one, it is left as it is. A radius of 0 or less draws nothing.
// The tree is only read.
void DrawPie(Canvas& canvas, LegendSink* legend, const PieArea& area, bool navigationItems,
             const UsageView& view, const LabelSettings& labels, PieGeometry& geometry);

}  // namespace sorvane
