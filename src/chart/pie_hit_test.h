#pragma once
// Which entry of the pie lies under a click: the same shares, start angle and boundaries
// as the drawing.

#include "usage/tree/dir_node.h"

namespace sorvane {

// Angle of (x, y) seen from the centre, in [0, full turn); straight down for the centre.
double ClickAngle(int x, int y, int centreX, int centreY);

// Position of the entry whose span holds angle, or -1. Entries too small to be drawn
// still own their span, until a share below 0.0015 or less than 0.15 of the turn left
// ends the walk.
int HitTestAngle(double angle, const UsageView& view);

// Position of the entry under (x, y), or -1. Only points inside the square of side
// 2 * radius around the centre (edges excluded) are considered.
int HitTestPie(int x, int y, int centreX, int centreY, int radius, const UsageView& view);

}  // namespace sorvane
