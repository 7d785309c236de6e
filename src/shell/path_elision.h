#pragma once
// Paths cut to the width of a line, for labels that show where a scan is.

#include <QFontMetrics>
#include <QString>

namespace sorvane {

// path as it fits width pixels in metrics' font: whole when it fits, else its head and its
// tail with "…" between them. Only the characters that can show are laid out, so a path a
// hundred thousand folders deep costs what a short one does (laying out all of it took
// 100 to 300 ms on the GUI thread).
QString ElideMiddle(const QString& path, const QFontMetrics& metrics, int width);

}  // namespace sorvane
