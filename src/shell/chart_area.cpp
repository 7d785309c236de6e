/*
 * Paints the chart area and answers the pointer and the keyboard over it. paintEvent draws one of
 * two things: the path on its way plus a stopped-scan notice, or the pie, the outline of the
 * marked slice and the three status lines. Either way it stores the pie's radius and centre in
 * geometry_. Presses, context menus and tool tips hit-test against that stored geometry, so they
 * see the pie as last painted. A press selects through the controller, while MarkPosition only
 * outlines and announces; every completed paint ends by announcing accessible changes.
 */
#include "shell/chart_area.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>
#include <ctime>

#include "chart/change_text.h"
#include "chart/pie_hit_test.h"
#include "chart/qpainter_canvas_qt.h"
#include "chart/status_lines.h"
#include "shell/chart_accessible.h"
#include "chart/tree_size_tip.h"
#include "shell/drive_box.h"
#include "shell/legend_list.h"
#include "usage/control/current_path.h"
#include "usage/control/main_controller.h"

namespace sorvane {

// Fills only the two counts; the exclusion patterns and cache flag stay at TreeSizeNotes'
// defaults, unlike in TreeSizeLineToolTip.
QString TreeSizeToolTip(std::uint64_t unreadable, std::uint64_t excluded) {
  TreeSizeNotes notes;
  notes.unreadable = unreadable;
  notes.excluded = excluded;
  return QString::fromStdString(TreeSizeTipText(notes));
}

ChartArea::ChartArea(ChartAreaContext context, QWidget* parent) : QWidget(parent), context_(context) {
  // Auto-fill with a white Window colour paints the background white before each paintEvent draws
  // on it.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  InstallChartAccessibility();
}

void ChartArea::paintEvent(QPaintEvent*) {
  // A paint that starts while painting_ is set draws nothing and announces nothing.
  if (painting_) return;
  painting_ = true;
  QPainter painter(this);
  painter.setFont(chartFont_);
  QPainterCanvas canvas(painter);
  MainController& controller = *context_.controller;
  const MainState& state = controller.State();
  const LabelSettings& labels = context_.settings->labels;

  // Until the first tree is adopted there is nothing to describe but the place on its way.
  if (controller.View().shown == nullptr) {
    // Zeroing the geometry makes every hit test fail: with radius 0, |dx| >= 0 always holds, so
    // presses, context menus and pie tool tips return early.
    geometry_ = {};
    // Shows driveString and currentPath, the place being scanned, rather than the shown drive and
    // path used once a tree exists.
    DrawPathLine(canvas, 5, layout_.pathLineY, ShownText(state.driveString, labels), ShownText(state.currentPath, labels));
    if (const QString notice = Notice(); !notice.isEmpty())
      painter.drawText(QRect(QPoint(layout_.pieLeft, layout_.pieTop), QPoint(layout_.pieRight - 1, layout_.pieBottom - 1)),
                       Qt::AlignCenter | Qt::TextWordWrap, notice);
    painting_ = false;
    AnnounceChartChanges(*this);
    return;
  }
  const PieArea area{layout_.pieLeft, layout_.pieTop, layout_.pieRight, layout_.pieBottom};
  // The legend is handed over only after RequestLegendFill, so it is refilled from this paint's
  // pie alone; geometry_ receives the drawn pie's radius and centre.
  DrawPie(canvas, fillLegend_ ? context_.legend : nullptr, area, state.shownPath != "/", controller.View(), labels,
          geometry_);
  // Cleared so later paints leave the legend as it is.
  fillLegend_ = false;
  if (markedPosition_ >= 0) {
    // Plans the pie again on the same canvas and area to find the marked slice's angles; a
    // position with no drawn slice gets no outline.
    const PiePlan plan = PlanPieOn(canvas, controller.View(), area, labels);
    for (const PieSlice& slice : plan.slices)
      if (slice.position == markedPosition_ && plan.geometry.radius > 0)
        canvas.OutlinePieSlice(plan.box, slice.from, slice.to);
  }

  DrawPathLine(canvas, 5, layout_.pathLineY, ShownText(state.shownDrive, labels), ShownText(state.shownPath, labels));
  DrawTreeSizeLine(canvas, 5, layout_.treeSizeLineY, controller.View(), labels);
  // The free space is measured with each rebuild; a new drive's shows once it is adopted.
  if (state.freeSpaceDrive == state.shownDrive) {
    FreeSpaceInfo drive = DriveOnDisplay(state, context_.driveBox);
    drive.driveString = ShownText(drive.driveString, labels);
    DrawFreeSpaceLine(canvas, 5, layout_.freeSpaceLineY, drive, labels);
  }
  painting_ = false;
  AnnounceChartChanges(*this);
}

void ChartArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // A press that the filter reports as a second click is dropped.
  if (clicks_.IsSecondClick(p)) return;
  const PieGeometry& g = geometry_;
  // Only the square around the pie is hit-tested; elsewhere a click selects nothing.
  if (std::abs(p.x() - g.centreX) >= g.radius || std::abs(p.y() - g.centreY) >= g.radius) return;
  MainController& controller = *context_.controller;
  const UsageView& view = controller.View();
  if (view.shown == nullptr) return;
  const int position = HitTestPie(p.x(), p.y(), g.centreX, g.centreY, g.radius, view);
  // Checked against entryCount before the cast, so a negative or out-of-range position selects
  // nothing.
  if (position < 0 || static_cast<std::uint32_t>(position) >= view.shown->entryCount) return;
  controller.SelectEntry(static_cast<std::uint32_t>(position));
}

void ChartArea::contextMenuEvent(QContextMenuEvent* event) {
  const PieGeometry& g = geometry_;
  const UsageView& view = context_.controller->View();
  // Without a callback, a tree or a drawn pie, the event is left unaccepted.
  if (!contextMenu || view.shown == nullptr || g.radius <= 0) return;
  // From the keyboard, the slice the legend marks; from the mouse, the slice under it.
  int position = markedPosition_;
  // The keyboard's menu opens at the pie's centre, mapped to global coordinates.
  QPoint at = mapToGlobal(QPoint(g.centreX, g.centreY));
  if (event->reason() == QContextMenuEvent::Mouse) {
    const QPoint p = event->pos();
    if (std::abs(p.x() - g.centreX) >= g.radius || std::abs(p.y() - g.centreY) >= g.radius) return;
    position = HitTestPie(p.x(), p.y(), g.centreX, g.centreY, g.radius, view);
    at = event->globalPos();
  }
  // No marked slice (-1) or a miss leaves the event unaccepted.
  if (position < 0) return;
  contextMenu(position, at);
  event->accept();
}

QString ChartArea::Notice() const {
  const MainController& controller = *context_.controller;
  // Empty whenever a tree is shown or the controller does not report a stop with nothing scanned.
  if (controller.State().view.shown != nullptr || !controller.StoppedEmpty()) return {};
  return QStringLiteral("Scan stopped. Press F5 to scan again.");
}

QString ChartArea::TreeSizeLineToolTip() const {
  const MainController& controller = *context_.controller;
  const MainState& state = controller.State();
  TreeSizeNotes notes;
  // Unreadable directories are collected below the shown drive and path joined together.
  if (state.view.shown != nullptr) FindUnreadable(*state.view.shown, JoinDrivePath(state.shownDrive, state.shownPath), notes);
  notes.excluded = controller.Control().ExcludedEntries();
  notes.patterns = context_.settings->excludePatterns;
  notes.excludeCaches = context_.settings->excludeCaches;
  QString tip = QString::fromStdString(TreeSizeTipText(notes));
  // The history line goes after a newline only when the tip already has text.
  if (const std::string line = HistoryLine(Changes(), std::time(nullptr)); !line.empty())
    tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  return tip;
}

void ChartArea::MarkPosition(int position) {
  // Marking the same position again neither repaints nor announces.
  if (position == markedPosition_) return;
  const int before = markedPosition_;
  markedPosition_ = position;
  update();
  // Tells the accessibility layer the old and new positions after the repaint is requested.
  AnnounceChartSelection(*this, before, position);
}

// The second click of a double-click would land on the display the first one replaces.
void ChartArea::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ChartArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (resized) resized(size());
}

bool ChartArea::event(QEvent* event) {
  // A slice tells its entry's size on hover; the tree-size line how many directories
  // could not be read.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint p = help->pos();
    MainController& controller = *context_.controller;
    const UsageView& view = controller.View();
    const PieGeometry& g = geometry_;
    if (view.shown != nullptr && g.radius > 0 && std::abs(p.x() - g.centreX) < g.radius &&
        std::abs(p.y() - g.centreY) < g.radius) {
      const int position = HitTestPie(p.x(), p.y(), g.centreX, g.centreY, g.radius, view);
      // When EntryToolTip gives no text, control falls through to the tree-size line check below.
      if (std::optional<std::string> tip = EntryToolTip(position, view, context_.settings->labels, false)) {
        if (const auto line = EntryChangeLine(position, view, Changes(), std::time(nullptr))) *tip += "\n" + *line;
        QToolTip::showText(help->globalPos(), QString::fromUtf8(tip->data(), static_cast<qsizetype>(tip->size())), this);
        return true;
      }
    }
    // The line's height is taken as the gap to the free-space line. With treeSizeLineY 300 and
    // freeSpaceLineY 318, the tip shows for y from 300 to 317.
    const int lineHeight = layout_.freeSpaceLineY - layout_.treeSizeLineY;
    const QString tip = TreeSizeLineToolTip();
    if (!tip.isEmpty() && p.y() >= layout_.treeSizeLineY && p.y() < layout_.treeSizeLineY + lineHeight) {
      QToolTip::showText(help->globalPos(), tip, this);
    } else {
      QToolTip::hideText();
    }
    // Tool-tip events are always consumed here and never reach QWidget::event.
    return true;
  }
  return QWidget::event(event);
}

}  // namespace sorvane
