#pragma once
// Pictures from the resources, sharp at the screen's device pixel ratio: the bitmap as it is
// at one device pixel per logical pixel, above that its SVG twin rendered at the ratio, so a
// screen at 200 % gets twice the pixels rather than the bitmap scaled up and blurred.

#include <QPixmap>
#include <QSize>
#include <QString>

namespace sorvane {

// name without its ending: ":/about" loads ":/about.xpm" or renders ":/about.svg". The
// pixmap carries the ratio, so it covers the same logical size at every ratio.
QPixmap LoadCrispPicture(const QString& name, qreal devicePixelRatio);

// The size a picture covers on the screen, in logical pixels.
inline QSize LogicalSize(const QPixmap& picture) { return picture.deviceIndependentSize().toSize(); }

}  // namespace sorvane
