#include "shell/path_elision.h"

#include <algorithm>

namespace sorvane {

QString ElideMiddle(const QString& path, const QFontMetrics& metrics, int width) {
  // A visible character is at least a pixel wide, so no more than width characters of
  // either end can show; twice that leaves room for marks that take no width.
  const qsizetype keep = 2 * static_cast<qsizetype>(std::max(width, 1)) + 16;
  if (path.size() <= 2 * keep + 1) return metrics.elidedText(path, Qt::ElideMiddle, width);
  qsizetype headEnd = keep;
  qsizetype tailStart = path.size() - keep;
  if (path.at(headEnd - 1).isHighSurrogate()) --headEnd;  // never half a character
  if (path.at(tailStart).isLowSurrogate()) ++tailStart;
  // The middle elision below cuts deeper than this, taking this ellipsis with the middle.
  const QString cut = path.left(headEnd) + QChar(0x2026) + path.mid(tailStart);
  return metrics.elidedText(cut, Qt::ElideMiddle, width);
}

}  // namespace sorvane
