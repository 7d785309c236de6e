#include "chart/qpainter_canvas_qt.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

// A box covers right and bottom exclusive; an outlined QRect covers them inclusive.
QRectF OutlineRect(const CanvasRect& box) {
  return QRectF(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1);
}

bool IsEmpty(const CanvasRect& box) { return box.right - box.left < 2 || box.bottom - box.top < 2; }

// Degrees counterclockwise from 3 o'clock of the radial through point, seen from the
// box's centre (screen y grows downward).
double RadialDegrees(const CanvasRect& box, CanvasPoint point) {
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  return std::atan2(cy - point.y, point.x - cx) * (180.0 / M_PI);
}

}  // namespace

int QPainterCanvas::AverageCharWidth() const { return painter_.fontMetrics().averageCharWidth(); }

int QPainterCanvas::LineHeight() const {
  const QFontMetrics metrics = painter_.fontMetrics();
  return metrics.height() + std::max(0, metrics.leading());
}

int QPainterCanvas::TextWidth(std::string_view text) const {
  // Rounded up: a line measured to fit must not reach past the edge by a fraction.
  const QFontMetricsF metrics(painter_.font(), painter_.device());
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(ToQString(text))));
}

namespace {

// Counterclockwise from one radial to the other; the same radial twice is the whole circle.
QPainterPath SlicePath(const CanvasRect& box, CanvasPoint from, CanvasPoint to) {
  const double start = RadialDegrees(box, from);
  double sweep = RadialDegrees(box, to) - start;
  if (sweep <= 0) sweep += 360.0;
  const QRectF rect = OutlineRect(box);
  QPainterPath path;
  path.moveTo(rect.center());
  path.arcTo(rect, start, sweep);
  path.closeSubpath();
  return path;
}

}  // namespace

void QPainterCanvas::OutlinePieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to) {
  if (IsEmpty(box)) return;
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setBrush(Qt::NoBrush);
  painter_.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPainterPath path = SlicePath(box, from, to);
  painter_.drawPath(path);
  painter_.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.drawPath(path);
  painter_.restore();
}

void QPainterCanvas::DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to, Rgb fill) {
  if (IsEmpty(box)) return;
  const QPainterPath path = SlicePath(box, from, to);
  painter_.save();
  painter_.setPen(QPen(Qt::black, 0));
  painter_.setBrush(ToQColor(fill));
  painter_.drawPath(path);
  painter_.restore();
}

void QPainterCanvas::DrawRectangle(const CanvasRect& box, Rgb fill) {
  if (IsEmpty(box)) return;
  painter_.save();
  painter_.setPen(QPen(Qt::black, 0));
  painter_.setBrush(ToQColor(fill));
  painter_.drawRect(OutlineRect(box));
  painter_.restore();
}

void QPainterCanvas::DrawText(CanvasPoint at, TextAlign align, std::string_view text,
                              const CanvasRect* clip) {
  const QString string = ToQString(text);
  const QFontMetrics metrics = painter_.fontMetrics();
  const int width = metrics.horizontalAdvance(string);
  const int height = metrics.height();
  const bool right = align == TextAlign::RightTop || align == TextAlign::RightBottom;
  const bool bottom = align == TextAlign::LeftBottom || align == TextAlign::RightBottom;
  const int left = right ? at.x - width : at.x;
  const int top = bottom ? at.y - height : at.y;
  painter_.save();
  if (clip != nullptr)
    painter_.setClipRect(QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top),
                         Qt::IntersectClip);
  // Text stands on an opaque white box, as the status lines and labels always have.
  painter_.fillRect(QRect(left, top, width, height), Qt::white);
  painter_.setPen(Qt::black);
  painter_.drawText(QPoint(left, top + metrics.ascent()), string);
  painter_.restore();
}

}  // namespace sorvane
