#pragma once
// Angles of the pie in radians, counterclockwise from 3 o'clock with screen y growing
// downward. These fixed values, not exact multiples of pi, decide which slices are drawn
// and where clicks land; the drawing and the hit test must use the very same numbers.

namespace sorvane {

inline constexpr double kFullTurn = 6.2831852;
inline constexpr double kQuarterTurn = 1.5707963;        // straight up
inline constexpr double kHalfTurn = 3.1415926;
inline constexpr double kThreeQuarterTurn = 4.7123889;   // straight down
// Every slice boundary sits this far past the slice's end angle.
inline constexpr double kBoundaryOffset = 0.05;

}  // namespace sorvane
