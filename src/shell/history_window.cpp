#include "shell/history_window.h"

#include <QPainter>
#include <ctime>

#include "chart/change_text.h"
#include "chart/history_plot.h"

namespace sorvane {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

HistoryWindow::HistoryWindow(const std::string& path, std::vector<HistoryScan> scans, const QFont& font, QWidget* parent)
    : QWidget(parent, Qt::Window), scans_(std::move(scans)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Sorvane: History of ") + FromUtf8(path));
  setFont(font);
  resize(520, 300);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // A screen reader gets the points as text.
  const std::int64_t now = std::time(nullptr);
  QStringList lines;
  for (const HistoryScan& scan : scans_)
    lines << FromUtf8(ScanDayText(scan.time, now) + ": " + ChangeSizeText(scan.bytes));
  setAccessibleName(windowTitle());
  setAccessibleDescription(lines.isEmpty() ? QStringLiteral("No stored scans of this directory") : lines.join(QStringLiteral(", ")));
}

void HistoryWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(font());
  if (scans_.empty()) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No stored scans of this directory"));
    return;
  }
  std::vector<PlotSample> samples;
  for (const HistoryScan& scan : scans_) samples.push_back({scan.time, scan.bytes});
  const int margin = metrics.horizontalAdvance(QStringLiteral("1023.9 MB ")) + 8;
  const HistoryPlot plot = PlanHistoryPlot(samples, width(), height(), std::max(margin, 3 * metrics.height()),
                                           metrics.horizontalAdvance(QStringLiteral("30 Sep 2026 ")), std::time(nullptr));
  painter.setPen(Qt::black);
  painter.drawLine(plot.left, plot.top, plot.left, plot.bottom);
  painter.drawLine(plot.left, plot.bottom, plot.right, plot.bottom);
  painter.drawText(QRect(0, plot.top - metrics.height() / 2, plot.left - 4, metrics.height()), Qt::AlignRight,
                   FromUtf8(plot.topLabel));
  painter.drawText(QRect(0, plot.bottom - metrics.height() / 2, plot.left - 4, metrics.height()), Qt::AlignRight,
                   QStringLiteral("0"));
  painter.setPen(QPen(QColor(0, 0, 170), 2));
  for (std::size_t i = 1; i < plot.xs.size(); ++i) painter.drawLine(plot.xs[i - 1], plot.ys[i - 1], plot.xs[i], plot.ys[i]);
  painter.setBrush(QColor(0, 0, 170));
  for (std::size_t i = 0; i < plot.xs.size(); ++i) painter.drawEllipse(QPoint(plot.xs[i], plot.ys[i]), 3, 3);
  painter.setPen(Qt::black);
  for (const PlotLabel& label : plot.dates) {
    const QString text = FromUtf8(label.text);
    const int w = metrics.horizontalAdvance(text);
    painter.drawText(QRect(label.x - w / 2, plot.bottom + 4, w + 1, metrics.height()), Qt::AlignCenter, text);
  }
}

}  // namespace sorvane
