#pragma once
// Driving the print command's windows from a test on the offscreen platform.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <functional>

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "shell/main_window.h"
#include "shell/print_cancel_window.h"

namespace sorvane::test {

inline QAction* PrintMenuAction(MainWindow& window) {
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* action : menu->menu()->actions())
      if (action->text() == "&Print...") return action;
  ADD_FAILURE() << "no File, Print";
  return nullptr;
}

// Hands the next Print dialog to answer once it is up and modal (within a minute), which
// must accept or reject it.
inline void AnswerPrintDialog(std::function<void(QPrintDialog&)> answer) {
  auto* poll = new QTimer;
  int rounds = 0;
  QObject::connect(poll, &QTimer::timeout, [poll, rounds, answer = std::move(answer)]() mutable {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr && ++rounds < 6000) return;
    poll->stop();
    poll->deleteLater();
    if (dialog != nullptr) answer(*dialog);
  });
  poll->start(10);
}

// Runs react with the print-cancel window each time one is shown, from the event loop
// right after the show: the job's next look at its messages.
class OnCancelWindowShown : public QObject {
 public:
  explicit OnCancelWindowShown(std::function<void(PrintCancelWindow&)> react) : react_(std::move(react)) {
    qApp->installEventFilter(this);
  }
  ~OnCancelWindowShown() override { qApp->removeEventFilter(this); }
  int Shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = dynamic_cast<PrintCancelWindow*>(watched);
    if (window != nullptr && event->type() == QEvent::Show) {
      ++shown_;
      QPointer<PrintCancelWindow> guard(window);
      QTimer::singleShot(0, this, [this, guard] {
        if (guard) react_(*guard);
      });
    }
    return false;
  }

 private:
  std::function<void(PrintCancelWindow&)> react_;
  int shown_ = 0;
};

}  // namespace sorvane::test
