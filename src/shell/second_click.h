#pragma once
// Tells the second click of a double-click from a click of its own: a display that a
// first click replaces must not take the second one as a choice.

#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QStyleHints>

namespace sorvane {

class SecondClickFilter {
 public:
  // True when a press at pos follows the previous press within the double-click
  // interval and distance; every press is remembered.
  bool IsSecondClick(QPoint pos) {
    const bool second = last_.isValid() && last_.elapsed() < QApplication::doubleClickInterval() &&
                        (pos - lastPos_).manhattanLength() <= QApplication::startDragDistance();
    last_.start();
    lastPos_ = pos;
    if (second) last_.invalidate();  // a third click starts afresh
    return second;
  }

 private:
  QElapsedTimer last_;
  QPoint lastPos_;
};

}  // namespace sorvane
