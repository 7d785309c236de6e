#pragma once
// The canvas on a QPainter: the window, a QImage, a PDF page or the printer. Draws in the
// painter's current font; the painter's other state is left as it was after each call.

#include <QPainter>

#include "chart/canvas.h"

namespace sorvane {

class QPainterCanvas : public Canvas {
 public:
  explicit QPainterCanvas(QPainter& painter) : painter_(painter) {}

  int AverageCharWidth() const override;
  int LineHeight() const override;
  int TextWidth(std::string_view text) const override;
  void DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to, Rgb fill) override;
  void DrawRectangle(const CanvasRect& box, Rgb fill) override;
  void DrawText(CanvasPoint at, TextAlign align, std::string_view text,
                const CanvasRect* clip = nullptr) override;

 private:
  QPainter& painter_;
};

}  // namespace sorvane
