#include "shell/window_placement.h"

#include <algorithm>
#include <limits>

namespace sorvane {

QRect FitOnScreens(const QRect& outer, const std::vector<QRect>& areas) {
  if (areas.empty()) return outer;
  // The area that holds most of the window, or the nearest one when none holds any.
  const QRect* best = nullptr;
  long long bestOverlap = 0;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const QRect& area : areas) {
    if (area.contains(outer)) return outer;
    const QRect overlap = area.intersected(outer);
    const long long shared = static_cast<long long>(overlap.width()) * overlap.height();
    const long long dx = static_cast<long long>(area.center().x()) - outer.center().x();
    const long long dy = static_cast<long long>(area.center().y()) - outer.center().y();
    const long long distance = dx * dx + dy * dy;
    if (shared > bestOverlap || (bestOverlap == 0 && shared == 0 && distance < bestDistance)) {
      best = &area;
      bestOverlap = shared;
      bestDistance = distance;
    }
  }
  const QRect& area = *best;
  QRect fitted(outer.topLeft(), outer.size().boundedTo(area.size()));
  fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
  fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
  return fitted;
}

}  // namespace sorvane
