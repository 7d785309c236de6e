#pragma once
// Dialog units: window templates give positions and sizes in quarters of the dialog
// font's average character width and eighths of its height, so a window keeps its
// proportions in any font.

#include <QFontMetrics>
#include <QRect>

namespace sorvane {

struct DialogUnitRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The average width of the 52 Latin letters, rounded, and the font's height: the base
// units that dialog units are measured in.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

inline DialogBaseUnits MeasureDialogBaseUnits(const QFontMetrics& font) {
  const int letters = font.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, font.height()};
}

inline QRect ToPixels(const DialogUnitRect& r, const DialogBaseUnits& base) {
  return QRect(r.x * base.x / 4, r.y * base.y / 8, r.width * base.x / 4, r.height * base.y / 8);
}

}  // namespace sorvane
