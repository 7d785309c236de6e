#pragma once
// The window tests' shared helpers: waiting for scans and events on the offscreen platform,
// the menus' commands, and the entries on display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "shell/chart_area.h"
#include "shell/main_window.h"

namespace sorvane::test {

// Runs the event loop until done() holds or a minute has passed; false on the timeout.
inline bool RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return done();
}

// Runs the event loop until the window has adopted `count` rebuilds and runs none, then
// paints the chart, which refills the legend.
inline void WaitForRebuilds(MainWindow& window, int count) {
  RunEventsUntil([&] { return window.RebuildsDone() >= count && !window.Controller().Rebuilding(); });
  ASSERT_GE(window.RebuildsDone(), count) << "no rebuild came";
  window.Chart()->repaint();
  QApplication::processEvents();
}

// A main window of 700 x 500 on show, once its first rebuild is adopted.
inline std::unique_ptr<MainWindow> OpenAfterFirstRebuild(const MainWindowSetup& setup, Settings& settings) {
  auto window = std::make_unique<MainWindow>(setup, settings);
  window->resize(700, 500);
  window->show();
  WaitForRebuilds(*window, 1);
  return window;
}

// Runs the event loop until done() holds; fails the test after a minute.
inline void WaitUntil(const std::function<bool()>& done) { ASSERT_TRUE(RunEventsUntil(done)) << "timed out"; }

// The order-index position of the shown directory's entry called name ("<files>": the self
// entry), or -1.
inline int FindPosition(const UsageView& view, const std::string& name) {
  for (std::size_t i = 0; i < view.shown->order.size(); ++i) {
    const DirNode* entry = view.shown->order[i];
    if (name == "<files>" ? entry == view.self : entry != view.self && entry->name == name)
      return static_cast<int>(i);
  }
  return -1;
}

// The same in the main window, for an entry that must be there.
inline int PositionOf(MainWindow& window, const std::string& name) {
  const int position = FindPosition(window.Controller().View(), name);
  if (position < 0) ADD_FAILURE() << "no entry " << name;
  return position;
}

// The command of the window's menus whose text is text.
inline QAction* MenuCommand(QMainWindow& window, const QString& text) {
  for (QAction* popup : window.menuBar()->actions())
    for (QAction* item : popup->menu()->actions())
      if (item->text() == text) return item;
  ADD_FAILURE() << "no menu command " << text.toStdString();
  return nullptr;
}

}  // namespace sorvane::test
