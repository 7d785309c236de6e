#include "chart/pie_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/palette.h"
#include "chart/pie_angles.h"
#include "chart/pie_shares.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"

namespace sorvane {
namespace {

// Pixel offsets from angles are truncated toward zero, never rounded.
int Truncate(double value) { return static_cast<int>(value); }

struct Margins {
  int pieLeft;       // from the area's left edge
  int rightReserve;  // kept free right of the circle
};

// Room for the labels left and right of the circle, by what the labels show. The fixed
// margins assume digits as wide as the average character; in a proportional font they
// are wider, so a measured label widens its side.
Margins LabelMargins(const LabelSettings& labels, int charWidth, int widestLabel) {
  if (!HasFlag(labels.flags, kLabelPie)) return {5, 5};
  Margins m;
  switch (labels.segmentLabel) {
    case kSegmentKilobytes:
      m = {9 * charWidth + 5, 8 * charWidth};
      break;
    case kSegmentMegabytes:
      m = {6 * charWidth + 5, 6 * charWidth};
      break;
    default:
      m = {4 * charWidth + 5, 3 * charWidth};
  }
  return {std::max(m.pieLeft, widestLabel + 5), std::max(m.rightReserve, widestLabel + 2)};
}

// Labels lie outside the circle: the quadrant of the label angle picks the corner of the
// text that touches the anchor.
TextAlign LabelAlign(double angle) {
  if (angle < kQuarterTurn) return TextAlign::LeftBottom;
  if (angle < kHalfTurn) return TextAlign::RightBottom;
  if (angle < kThreeQuarterTurn) return TextAlign::RightTop;
  return TextAlign::LeftTop;
}

}  // namespace

std::string SliceLabelText(std::uint16_t segmentLabel, double share, std::uint64_t size) {
  switch (segmentLabel) {
    case kSegmentKilobytes:
      return PrintfText("%-4.1fK", Kilobytes(size));
    case kSegmentMegabytes:
      if (size >= kBytesPerMegabyte) return PrintfText("%-2.1fM", Megabytes(size));
      return PrintfText("%-4.1fK", Kilobytes(size));
    default:
      return PrintfText("%2.0f%%", 100 * share);
  }
}

int WidestSliceLabel(const Canvas& canvas, const UsageView& view, const LabelSettings& labels) {
  if (!HasFlag(labels.flags, kLabelPie) || view.shown == nullptr) return 0;
  int widest = 0;
  const std::size_t count = PieEntryCount(view);
  for (std::size_t i = 0; i < count; ++i) {
    const double share = SliceShare(view, i);
    if (share < kSmallestDrawnShare) break;  // no slice, no label, from here on
    const std::string text = SliceLabelText(labels.segmentLabel, share, EntrySize(view, *view.shown->order[i]));
    widest = std::max(widest, canvas.TextWidth(text));
  }
  return widest;
}

PiePlan PlanPieOn(const Canvas& canvas, const UsageView& view, const PieArea& area, const LabelSettings& labels) {
  return PlanPie(view, area, canvas.AverageCharWidth(), canvas.LineHeight(), labels,
                 WidestSliceLabel(canvas, view, labels));
}

PiePlan PlanPie(const UsageView& view, const PieArea& area, int charWidth, int lineHeight,
                const LabelSettings& labels, int widestLabel) {
  PiePlan plan;
  const Margins margins = LabelMargins(labels, charWidth, widestLabel);
  const int pieLeft = area.left + margins.pieLeft;
  const int availableHeight = area.bottom - area.top - 2 * lineHeight - 10;
  const int availableWidth = area.right - margins.rightReserve - pieLeft;
  const int r = std::min(availableHeight, availableWidth) / 2;
  const int top = area.top + lineHeight + 5;
  plan.box = {pieLeft, top, pieLeft + 2 * r, top + 2 * r};
  plan.geometry = {r, pieLeft + r, top + r};
  const int cx = plan.geometry.centreX;
  const int cy = plan.geometry.centreY;

  const std::size_t count = PieEntryCount(view);
  plan.entryCount = static_cast<int>(count);
  const bool labelPie = HasFlag(labels.flags, kLabelPie);
  double start = 0.0;
  CanvasPoint previousEnd{r, 0};
  CanvasPoint previousAnchor{0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const double share = SliceShare(view, i);
    if (share < kSmallestDrawnShare) break;
    const double end = start + kFullTurn * share;
    const CanvasPoint endPoint = RadialOffset(DrawnBoundary(end), r);

    PieSlice slice;
    slice.position = static_cast<int>(i);
    slice.startAngle = start;
    slice.endAngle = end;
    // Screen y grows downward, so the offsets from the centre go up by subtracting.
    slice.from = {cx + previousEnd.x, cy - previousEnd.y};
    slice.to = {cx + endPoint.x, cy - endPoint.y};
    slice.fill = PaletteColour(i);

    if (labelPie) {
      const double angle = start + kBoundaryOffset + (end - start + kBoundaryOffset) * 0.5;
      const CanvasPoint anchor{Truncate(std::cos(angle) * r), Truncate(std::sin(angle) * r)};
      // Thin slices gather between 6 and 3 o'clock; there a label too close to the
      // previous slice's anchor is dropped, and the next one is measured from it anyway.
      const bool crowded = angle > kThreeQuarterTurn &&
                           std::abs(anchor.y - previousAnchor.y) < lineHeight &&
                           std::abs(anchor.x - previousAnchor.x) < charWidth;
      if (!crowded) {
        slice.labelled = true;
        slice.label = SliceLabelText(labels.segmentLabel, share, EntrySize(view, *view.shown->order[i]));
        slice.labelAt = {cx + anchor.x, cy - anchor.y};
        slice.labelAlign = LabelAlign(angle);
      }
      previousAnchor = anchor;
    }
    plan.slices.push_back(std::move(slice));
    start = end;
    previousEnd = endPoint;
    if (end > kStopAngle) break;
  }
  return plan;
}

CanvasPoint RadialOffset(double angle, int radius) {
  return {Truncate(std::cos(angle) * radius), Truncate(std::sin(angle) * radius)};
}

double DrawnBoundary(double endAngle) { return std::min(endAngle + kBoundaryOffset, kLastDrawnAngle); }

CanvasRect SliceBounds(const PieGeometry& pie, double startAngle, double endAngle) {
  const int r = pie.radius;
  if (r <= 0) return {};
  const int cx = pie.centreX;
  const int cy = pie.centreY;
  // The first slice starts at 3 o'clock itself; every later one at the boundary drawn
  // after its predecessor.
  const double from = startAngle > 0 ? DrawnBoundary(startAngle) : 0.0;
  const double to = DrawnBoundary(endAngle);
  int left = cx, top = cy, right = cx, bottom = cy;
  const auto take = [&](CanvasPoint offset) {
    left = std::min(left, cx + offset.x);
    right = std::max(right, cx + offset.x);
    top = std::min(top, cy - offset.y);
    bottom = std::max(bottom, cy - offset.y);
  };
  take(RadialOffset(from, r));
  take(RadialOffset(to, r));
  // The arc bulges furthest where it crosses an axis; those points are exact, not truncated.
  const struct {
    double angle;
    CanvasPoint offset;
  } axes[] = {{kQuarterTurn, {0, r}}, {kHalfTurn, {-r, 0}}, {kThreeQuarterTurn, {0, -r}}};
  for (const auto& axis : axes)
    if (from < axis.angle && axis.angle < to) take(axis.offset);
  return {std::max(left, cx - r), std::max(top, cy - r), std::min(right + 1, cx + r), std::min(bottom + 1, cy + r)};
}

void DrawPie(Canvas& canvas, LegendSink* legend, const PieArea& area, bool navigationItems,
             const UsageView& view, const LabelSettings& labels, PieGeometry& geometry) {
  if (legend != nullptr) {
    legend->Clear();
    legend->SuspendRedraw();
    if (navigationItems) {
      legend->Append(kRootItemCode);
      legend->Append(kParentItemCode);
    }
  }
  const PiePlan plan = PlanPieOn(canvas, view, area, labels);
  geometry = plan.geometry;
  // A window too small for a circle shows nothing of it, not a heap of labels at one
  // point; the legend still lists the slices, which depend on the tree alone.
  const bool visible = plan.geometry.radius > 0;
  for (const PieSlice& slice : plan.slices) {
    if (visible) {
      canvas.DrawPieSlice(plan.box, slice.from, slice.to, slice.fill);
      if (slice.labelled) canvas.DrawText(slice.labelAt, slice.labelAlign, slice.label);
    }
    if (legend != nullptr) legend->Append(slice.position);
  }
  if (legend != nullptr) {
    for (int p = static_cast<int>(plan.slices.size()); p < plan.entryCount; ++p)
      legend->Append(UndrawnCode(p));
    legend->ResumeRedraw();
  }
}

}  // namespace sorvane
