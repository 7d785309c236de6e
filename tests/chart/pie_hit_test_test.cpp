#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/pie_angles.h"
#include "chart/pie_hit_test.h"
#include "chart/test_views.h"

namespace sorvane {
namespace {

constexpr int kCx = 200;
constexpr int kCy = 200;
constexpr int kRadius = 100;

TEST(HitTestPie, ClickAngleCountsCounterclockwiseFromThreeOClock) {
  EXPECT_DOUBLE_EQ(ClickAngle(250, 200, kCx, kCy), 0.0);
  EXPECT_EQ(ClickAngle(200, 150, kCx, kCy), 1.5707963);
  EXPECT_EQ(ClickAngle(200, 250, kCx, kCy), 4.7123889);
  // The centre itself counts as straight down.
  EXPECT_EQ(ClickAngle(200, 200, kCx, kCy), 4.7123889);
  EXPECT_DOUBLE_EQ(ClickAngle(150, 200, kCx, kCy), std::atan2(0.0, -50.0));
  // Below 3 o'clock the angle is lifted by the fixed full turn, not by 2 pi.
  EXPECT_DOUBLE_EQ(ClickAngle(299, 201, kCx, kCy), std::atan2(-1.0, 99.0) + 6.2831852);
}

TEST(HitTestPie, BoundaryBelongsToTheLaterSlice) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 7500}, {"b", 2500}});
  const double boundary = 6.2831852 * 0.75 + 0.05;
  EXPECT_EQ(HitTestAngle(boundary, view), 1);
  EXPECT_EQ(HitTestAngle(std::nextafter(boundary, 0.0), view), 0);
  EXPECT_EQ(HitTestAngle(0.0, view), 0);
  // Slice 1 ends at a full turn plus 0.05, past every click angle; the empty self
  // entry after it owns nothing.
  EXPECT_EQ(HitTestAngle(6.2831851, view), 1);
}

TEST(HitTestPie, CentreClickTakesTheSliceAtSixOClock) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 7500}, {"b", 2500}});
  EXPECT_EQ(HitTestPie(kCx, kCy, kCx, kCy, kRadius, view), 0);
  test::BuildMainView(view, {0}, {{"a", 5000}, {"b", 5000}});
  EXPECT_EQ(HitTestPie(kCx, kCy, kCx, kCy, kRadius, view), 1);
}

TEST(HitTestPie, PreTestIsASquareWithoutItsEdges) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 5000}, {"b", 5000}});
  const struct {
    int x;
    int y;
    int result;
  } cases[] = {
      {299, 101, 0},   // corner of the square, outside the circle: 45 degrees
      {101, 299, 1},   // 225 degrees
      {101, 101, 0},   // 135 degrees
      {299, 299, 1},   // 315 degrees
      {300, 200, -1},  // on the square's edge
      {200, 100, -1},
      {100, 250, -1},
      {250, 300, -1},
      {400, 400, -1},
      {200, 150, 0},   // straight up
      {200, 250, 1},   // straight down
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitTestPie(c.x, c.y, kCx, kCy, kRadius, view), c.result) << c.x << "," << c.y;
}

TEST(HitTestPie, NoRadiusNoHit) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 5000}, {"b", 5000}});
  EXPECT_EQ(HitTestPie(kCx, kCy, kCx, kCy, 0, view), -1);
  EXPECT_EQ(HitTestPie(kCx + 1, kCy, kCx, kCy, 0, view), -1);
  EXPECT_EQ(HitTestPie(kCx, kCy, kCx, kCy, -5, view), -1);
}

// DrawPie leaves the last 0.02 rad unpainted when one slice closes the circle; a click
// there still returns that slice.
TEST(HitTestPie, UnpaintedWedgeBeforeThreeOClockBelongsToTheClosingSlice) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"big", 10000}});
  EXPECT_EQ(HitTestPie(299, 201, kCx, kCy, kRadius, view), 0);  // 0.0101 rad below 3 o'clock
  EXPECT_EQ(HitTestPie(250, 201, kCx, kCy, kRadius, view), 0);
}

TEST(HitTestPie, WedgeAfterASliceBeyondTheStopAngleSelectsNothing) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 9700}, {"b", 100}, {"c", 100}, {"d", 100}});
  EXPECT_EQ(HitTestPie(299, 210, kCx, kCy, kRadius, view), 1);   // 6.1826 rad: slice b
  EXPECT_EQ(HitTestPie(299, 206, kCx, kCy, kRadius, view), -1);  // 6.2226 rad: empty wedge
}

TEST(HitTestPie, UndrawnEntriesOwnTheirSpanUntilTheWalkGivesUp) {
  UsageView view;
  // Shares of 1/300 are too small to draw but not to hit.
  test::BuildMainView(view, {0}, test::EqualChildren(300, 4096));
  EXPECT_EQ(HitTestAngle(0.03, view), 0);
  EXPECT_EQ(HitTestAngle(1.0, view), 45);
  EXPECT_EQ(HitTestPie(kCx, kCy - 50, kCx, kCy, kRadius, view), 72);

  // A share of 0.001 owns its span, but the walk stops at it.
  std::vector<test::ChildEntry> children = {{"a", 9000}};
  for (int i = 0; i < 100; ++i) children.push_back({"s" + std::to_string(i), 10});
  test::BuildMainView(view, {0}, children);
  EXPECT_EQ(HitTestAngle(5.70, view), 0);
  EXPECT_EQ(HitTestAngle(5.705, view), 1);
  EXPECT_EQ(HitTestAngle(5.72, view), -1);
}

TEST(HitTestPie, AllZeroDirectoryHasNoSliceToHit) {
  UsageView view;
  test::BuildMainView(view, {0}, test::EqualChildren(4, 0));
  for (double angle : {0.5, 1.31, 3.5, 6.0}) EXPECT_EQ(HitTestAngle(angle, view), -1) << angle;
  EXPECT_EQ(view.root->treeBytes, 0u);
  EXPECT_EQ(view.root->ownBytes, 0u);
}

}  // namespace
}  // namespace sorvane
