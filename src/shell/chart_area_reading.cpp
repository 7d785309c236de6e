/*
 * Computes the text and rectangles that the chart's accessibility interfaces read, afresh from the
 * controller's current state on each call. StatusLineText repeats the choices paintEvent makes for
 * each status line. PieName composes the pie node's name. SliceRect and OnScreen give a slice's
 * bounds, first local and then global. LegendRow and DrawnPositions scan the legend's codes up to
 * the first undrawn marker, and PressSlice selects an entry as a pie click does.
 */
#include "shell/chart_area_reading.h"

#include "chart/display_text.h"
#include "chart/legend_sink.h"
#include "chart/legend_text.h"
#include "chart/pie_chart.h"
#include "chart/pie_shares.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/legend_list.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Returns nullopt for lines not painted. Before a tree exists that is every line but the path;
// afterwards it is the free-space line when it measures another drive. Any line value other than
// path and tree size reads as the free-space line.
std::optional<std::string> StatusLineText(const ChartArea& chart, int line) {
  MainController& controller = *chart.Context().controller;
  const MainState& state = controller.State();
  const LabelSettings& labels = chart.Context().settings->labels;
  const UsageView& view = controller.View();
  // Until the first tree is adopted only the place on its way is painted.
  if (view.shown == nullptr) {
    if (line != kPathLine) return std::nullopt;
    return PathLine(ShownText(state.driveString, labels), ShownText(state.currentPath, labels));
  }
  switch (line) {
    case kPathLine:
      return PathLine(ShownText(state.shownDrive, labels), ShownText(state.shownPath, labels));
    case kTreeSizeLine:
      return TreeSizeLine(view.shown->treeBytes, labels.spaceLabel);
    default: {
      if (state.freeSpaceDrive != state.shownDrive) return std::nullopt;
      FreeSpaceInfo drive = DriveOnDisplay(state, chart.Context().driveBox);
      drive.driveString = ShownText(drive.driveString, labels);
      return FreeSpaceLine(drive, labels.spaceLabel);
    }
  }
}

int StatusLineY(const ChartArea& chart, int line) {
  const MainLayout& layout = chart.Layout();
  if (line == kPathLine) return layout.pathLineY;
  // Any value other than kPathLine and kTreeSizeLine yields the free-space line's y.
  return line == kTreeSizeLine ? layout.treeSizeLineY : layout.freeSpaceLineY;
}

QString PieName(const ChartArea& chart) {
  MainController& controller = *chart.Context().controller;
  const UsageView& view = controller.View();
  if (view.shown == nullptr) return {};
  const MainState& state = controller.State();
  const LabelSettings& labels = chart.Context().settings->labels;
  std::string name =
      "Pie of " + DisplayText(DisplayPath(ShownText(state.shownDrive, labels), ShownText(state.shownPath, labels)));
  const std::size_t count = PieEntryCount(view);
  // A count of 1 gives the singular "1 entry"; any other count, zero included, is plural.
  name += count == 1 ? "; 1 entry" : "; " + FormatThousands(count) + " entries";
  if (count > 0) {
    // The order index holds the largest entry first. Its name is spoken without the
    // legend's "+" for a directory with subdirectories.
    LabelSettings plain = labels;
    plain.flags = static_cast<std::uint16_t>(plain.flags & ~kShowExpBranch);
    const DirNode& largest = *view.shown->order[0];
    // With 250 of 1000 tree bytes the name ends " 25%"; a zero-byte tree gives 0% instead of
    // dividing by zero.
    const double percent = view.shown->treeBytes > 0 ? 100.0 * static_cast<double>(EntrySize(view, largest)) /
                                                           static_cast<double>(view.shown->treeBytes)
                                                     : 0.0;
    // A missing legend text for position 0 leaves the name empty after "largest".
    name += "; largest " + DisplayText(LegendItemText(0, view, plain).value_or(std::string())) +
            PrintfText(" %.0f%%", percent);
  }
  return ToQString(name);
}

QRect SliceRect(const ChartArea& chart, int position) {
  const UsageView& view = chart.Context().controller->View();
  const PieGeometry& pie = chart.Geometry();
  if (view.shown == nullptr || pie.radius <= 0) return {};
  // The slices' angles depend on the shares alone, not on the area or the font.
  const PiePlan plan = PlanPie(view, PieArea{}, 1, 1, chart.Context().settings->labels);
  for (const PieSlice& slice : plan.slices) {
    if (slice.position != position) continue;
    // The angles are combined with the last painted geometry, so the rectangle matches the pie on
    // screen; an undrawn position yields an empty rectangle.
    const CanvasRect box = SliceBounds(pie, slice.startAngle, slice.endAngle);
    return QRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
  }
  return {};
}

QRect OnScreen(const ChartArea& chart, const QRect& local) {
  // An empty rectangle stays empty instead of being moved to the area's screen origin.
  return local.isEmpty() ? QRect() : local.translated(chart.mapToGlobal(QPoint(0, 0)));
}

int LegendRow(const LegendModel& legend, int position) {
  for (int row = 0; row < legend.rowCount(); ++row) {
    // Codes of zero or more are positions; a code at or below kFirstUndrawnCode ends the scan,
    // since later rows have no drawn slice.
    const std::int32_t code = legend.CodeAt(row);
    if (code == position) return row;
    if (code <= kFirstUndrawnCode) break;
  }
  return -1;
}

std::vector<int> DrawnPositions(const LegendModel& legend) {
  std::vector<int> positions;
  for (int row = 0; row < legend.rowCount(); ++row) {
    const std::int32_t code = legend.CodeAt(row);
    if (code <= kFirstUndrawnCode) break;
    // Negative codes above the undrawn marker are skipped, not listed.
    if (code >= 0) positions.push_back(code);
  }
  return positions;
}

void PressSlice(ChartArea& chart, int position) {
  MainController& controller = *chart.Context().controller;
  const UsageView& view = controller.View();
  // Same bounds check as a pie click, so an invalid position selects nothing.
  if (view.shown == nullptr || position < 0 || static_cast<std::uint32_t>(position) >= view.shown->entryCount) return;
  controller.SelectEntry(static_cast<std::uint32_t>(position));
}

}  // namespace sorvane
