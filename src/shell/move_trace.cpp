#include "shell/move_trace.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace sorvane {

MoveTrace::MoveTrace(QObject* parent) : QObject(parent) {
  const char* env = std::getenv("SORVANE_MOVE_TRACE");
  on_ = env != nullptr && *env != '\0' && *env != '0';
  if (!on_) return;
  sinceInput_.start();
  qApp->installEventFilter(this);
}

void MoveTrace::Mark(const char* what) {
  if (!on_) return;
  std::fprintf(stderr, "sorvane-trace %7.1f ms  %s\n", static_cast<double>(sinceInput_.nsecsElapsed()) / 1e6, what);
}

bool MoveTrace::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:  // a key bound to a shortcut comes as this alone
      // Qt hands one press to each widget up the chain: the first one starts the line.
      if (sinceInput_.nsecsElapsed() > 5'000'000) {
        sinceInput_.restart();
        // An X server stamps its events with its monotonic clock in milliseconds: the
        // difference is how long the event took to reach this handler.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
        const long long stamp = static_cast<long long>(static_cast<QInputEvent*>(event)->timestamp());
        const QByteArray line = QByteArray(event->type() == QEvent::MouseButtonPress ? "mouse press" : "key press") +
                                ", stamped " + QByteArray::number(nowMs - stamp) + " ms ago";
        Mark(line.constData());
      }
      break;
    case QEvent::UpdateRequest:
      // A top-level window paints its dirty widgets and copies them to the screen while it
      // handles this event; the first turn of the loop after it is the end of that paint.
      if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->isWindow() && !flushQueued_) {
        flushQueued_ = true;
        Mark("repaint begins");
        QTimer::singleShot(0, this, [this] {
          flushQueued_ = false;
          Mark("repaint on screen");
        });
      }
      break;
    case QEvent::Paint:
      if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr) {
        QByteArray line = QByteArray("paint ") + widget->metaObject()->className();
        if (const QObject* parent = widget->parent()) line += QByteArray(" in ") + parent->metaObject()->className();
        Mark(line.constData());
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace sorvane
