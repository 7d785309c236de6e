#include "shell/window_placement.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(FitOnScreens, KeepsWhatIsOnAScreenAndBringsTheRestOnto) {
  const std::vector<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct Case {
    QRect saved;
    QRect opened;
  } cases[] = {
      {QRect(100, 50, 702, 525), QRect(100, 50, 702, 525)},          // on the first screen
      {QRect(2000, 100, 500, 400), QRect(2000, 100, 500, 400)},      // on the second
      {QRect(1700, 100, 500, 400), QRect(1920, 100, 500, 400)},      // astride: onto the one it is most on
      {QRect(99999, 99999, 99999, 99999), QRect(1920, 0, 1280, 1024)},  // off every screen, huge
      {QRect(-5000, 200, 500, 400), QRect(0, 200, 500, 400)},        // far to the left
      {QRect(100, 1000, 500, 400), QRect(100, 680, 500, 400)},       // hanging below
  };
  for (const Case& c : cases) EXPECT_EQ(FitOnScreens(c.saved, two), c.opened) << c.saved.x() << "," << c.saved.y();
  EXPECT_EQ(FitOnScreens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}

}  // namespace
}  // namespace sorvane
