#include "chart/pie_hit_test.h"

#include <cmath>
#include <cstdlib>

#include "chart/pie_angles.h"
#include "chart/pie_shares.h"

namespace sorvane {
namespace {

constexpr double kGiveUpTurn = 0.15;
constexpr double kGiveUpShare = 0.0015;

}  // namespace

double ClickAngle(int x, int y, int centreX, int centreY) {
  if (x == centreX) return y < centreY ? kQuarterTurn : kThreeQuarterTurn;
  double angle = std::atan2(static_cast<double>(centreY - y), static_cast<double>(x - centreX));
  if (angle < 0) angle += kFullTurn;
  return angle;
}

int HitTestAngle(double angle, const UsageView& view) {
  const std::size_t count = PieEntryCount(view);
  double covered = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double share = SliceShare(view, i);
    covered = covered + kFullTurn * share;
    if (covered + kBoundaryOffset > angle) return static_cast<int>(i);
    if (kFullTurn - covered < kGiveUpTurn) return -1;
    if (share < kGiveUpShare) return -1;
  }
  return -1;
}

int HitTestPie(int x, int y, int centreX, int centreY, int radius, const UsageView& view) {
  if (std::abs(x - centreX) >= radius || std::abs(y - centreY) >= radius) return -1;
  return HitTestAngle(ClickAngle(x, y, centreX, centreY), view);
}

}  // namespace sorvane
