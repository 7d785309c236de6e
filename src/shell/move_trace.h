#pragma once
// A timeline of the window's moves on stderr, for measuring where a click's time goes:
// with SORVANE_MOVE_TRACE set, each mouse press and key press starts a line of marks, and
// every paint of the window and every step of a rebuild adds one, in milliseconds since
// that input event.
//   sorvane-trace   12.4 ms  repaint on screen
// Off (the default) it installs nothing and every mark is one test of a flag.

#include <QElapsedTimer>
#include <QObject>

namespace sorvane {

class MoveTrace : public QObject {
 public:
  // Reads SORVANE_MOVE_TRACE; watches the application's events when it is set.
  explicit MoveTrace(QObject* parent);

  void Mark(const char* what);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool on_ = false;
  bool flushQueued_ = false;  // a mark for the end of the current repaint is on its way
  QElapsedTimer sinceInput_;
};

}  // namespace sorvane
