// Times one update of the progress window's path line for a path DEPTH folders deep, on the
// offscreen platform, beside a plain label given the whole path (what the line cost before
// it was elided):
//   bench_progress_label_probe [DEPTH]
// Prints "elided-ms<TAB>whole-ms" per update, each the median of 21 updates with a repaint.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "shell/progress_window.h"
#include "usage/scan/scan_control.h"

namespace {

double MedianMs(const std::function<void(int)>& update) {
  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    QElapsedTimer timer;
    timer.start();
    update(i);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int depth = argc > 1 ? std::atoi(argv[1]) : 100000;
  QString base = QStringLiteral("/tmp/chain");
  for (int i = 0; i < depth; ++i) base += QStringLiteral("/d");
  // Each update a new path, as a scan going deeper gives.
  auto pathFor = [&base](int i) { return base + QStringLiteral("/leaf%1/").arg(i); };

  sorvane::ScanControl control;
  sorvane::ProgressWindow window(control, nullptr);
  window.show();
  QApplication::processEvents();
  const double elided = MedianMs([&](int i) {
    window.SetPath(pathFor(i));
    window.repaint();
  });

  QLabel whole;
  whole.setTextFormat(Qt::PlainText);
  whole.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  whole.setFixedWidth(window.width());
  whole.show();
  QApplication::processEvents();
  const double unelided = MedianMs([&](int i) {
    whole.setText(pathFor(i));
    whole.repaint();
  });
  std::printf("%.3f\t%.3f\n", elided, unelided);
  return 0;
}
