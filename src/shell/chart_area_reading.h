#pragma once
// What the chart area's accessible nodes read of it, the way its paint and its clicks read
// it: the status lines' texts and places, the pie's name, a slice's box and legend row.

#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class ChartArea;
class LegendModel;

enum StatusLine { kPathLine, kTreeSizeLine, kFreeSpaceLine, kStatusLineCount };

// A status line's text as the area paints it, or nothing where it paints none.
std::optional<std::string> StatusLineText(const ChartArea& chart, int line);

// The top of a status line in the area.
int StatusLineY(const ChartArea& chart, int line);

// "Pie of /home/user/; 12 entries; largest src 45%"; empty before the first tree.
QString PieName(const ChartArea& chart);

// The box of the slice at position in the area's coordinates; empty where none is drawn.
QRect SliceRect(const ChartArea& chart, int position);

// A box of the area on the screen; an empty one stays empty.
QRect OnScreen(const ChartArea& chart, const QRect& local);

// The legend row of the slice at position, or -1. The drawn slices' codes come first, after
// the navigation items; the undrawn entries' codes follow them.
int LegendRow(const LegendModel& legend, int position);

// The positions of the drawn slices, in the legend's order.
std::vector<int> DrawnPositions(const LegendModel& legend);

// Does what a click on the slice does.
void PressSlice(ChartArea& chart, int position);

}  // namespace sorvane
