#pragma once
// What a screen reader learns of the chart area. The pie and the status lines are painted,
// not widgets, so they get accessible interfaces of their own: beside the drive box and the
// legend stand a pie node ("Pie of PATH; N entries; largest NAME P%") with one list item
// per drawn slice, named as its legend item, and the path, tree-size and free-space lines
// as static text. Each such interface holds a QPointer to the area and reads it afresh:
// the interfaces live in Qt's cache and may be asked after the area is gone.

namespace sorvane {

class ChartArea;

// Makes the chart area's interface come from here; installing it again changes nothing.
void InstallChartAccessibility();

// The legend's selection moved from the slice at one position to another (-1: none).
void AnnounceChartSelection(ChartArea& chart, int from, int to);

// After a paint: tells which names and descriptions changed since the last paint.
void AnnounceChartChanges(ChartArea& chart);

}  // namespace sorvane
