#include "shell/chart_area.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>

#include "chart/pie_hit_test.h"
#include "chart/qpainter_canvas_qt.h"
#include "chart/status_lines.h"
#include "shell/drive_box.h"
#include "shell/legend_list.h"
#include "usage/main_controller.h"

namespace sorvane {

ChartArea::ChartArea(ChartAreaContext context, QWidget* parent) : QWidget(parent), context_(context) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

void ChartArea::paintEvent(QPaintEvent*) {
  if (painting_) return;
  painting_ = true;
  QPainter painter(this);
  painter.setFont(chartFont_);
  QPainterCanvas canvas(painter);
  MainController& controller = *context_.controller;
  const MainState& state = controller.State();
  const LabelSettings& labels = context_.settings->labels;

  // While a full rebuild runs the view holds no tree: nothing of the pie is drawn.
  if (controller.View().shown != nullptr) {
    const PieArea area{layout_.pieLeft, layout_.pieTop, layout_.pieRight, layout_.pieBottom};
    DrawPie(canvas, fillLegend_ ? context_.legend : nullptr, area, state.currentPath != "/", controller.View(),
            labels, geometry_);
    fillLegend_ = false;
  } else {
    geometry_ = {};
  }

  DrawPathLine(canvas, 5, layout_.pathLineY, state.driveString, state.currentPath);
  DrawTreeSizeLine(canvas, 5, layout_.treeSizeLineY, controller.View(), labels);
  // The free space is measured with each rebuild; a new drive's shows once it is known.
  if (state.freeSpaceDrive == state.driveString)
    DrawFreeSpaceLine(canvas, 5, layout_.freeSpaceLineY, DriveOnDisplay(state, context_.driveBox), labels);
  painting_ = false;
}

void ChartArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  const PieGeometry& g = geometry_;
  // Only the square around the pie is hit-tested; elsewhere a click selects nothing.
  if (std::abs(p.x() - g.centreX) >= g.radius || std::abs(p.y() - g.centreY) >= g.radius) return;
  MainController& controller = *context_.controller;
  const UsageView& view = controller.View();
  if (view.shown == nullptr) return;
  const int position = HitTestPie(p.x(), p.y(), g.centreX, g.centreY, g.radius, view);
  if (position < 0 || static_cast<std::uint32_t>(position) >= view.shown->entryCount) return;
  controller.SelectEntry(static_cast<std::uint32_t>(position));
}

void ChartArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (resized) resized(size());
}

bool ChartArea::event(QEvent* event) {
  // The tree-size line tells on hover how many directories could not be read.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int lineHeight = layout_.freeSpaceLineY - layout_.treeSizeLineY;
    const std::uint64_t unreadable = context_.controller->Control().UnreadableDirs();
    if (unreadable > 0 && help->pos().y() >= layout_.treeSizeLineY &&
        help->pos().y() < layout_.treeSizeLineY + lineHeight) {
      QToolTip::showText(help->globalPos(),
                         unreadable == 1 ? QStringLiteral("1 directory could not be read")
                                         : QStringLiteral("%1 directories could not be read").arg(unreadable),
                         this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace sorvane
