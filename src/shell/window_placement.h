#pragma once
// Where the main window opens: the saved outer rectangle, kept on a screen.

#include <QRect>
#include <vector>

namespace sorvane {

// The rectangle as it is when it overlaps one of the screens' available areas and fits in
// it; otherwise moved onto the nearest such area (by the distance of the centres) and
// shrunk to fit it. No areas: the rectangle as it is.
QRect FitOnScreens(const QRect& outer, const std::vector<QRect>& areas);

}  // namespace sorvane
