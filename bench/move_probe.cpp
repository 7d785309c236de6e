// Times the moves of the main window on a tree scanned once, on the offscreen platform:
// from the click to the painted chart, for a descend into the largest subdirectory and for
// the move back to the root, served from the retained tree; and beside them what the same
// moves cost as full rescans, as every move did before the tree was retained.
//   bench_move_probe DIR
// Prints "descend<TAB>root<TAB>descend-rescan<TAB>root-rescan" in seconds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/profile_store.h"
#include "shell/main_window.h"
#include "usage/drives/drives.h"

namespace {

using namespace sorvane;

void RunUntil(const std::function<bool()>& done) {
  while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString();
  FixtureDriveSource drives;
  drives.AddDrive(dir, kDriveFixed, "bench");
  ProfileStore store(QDir::tempPath().toStdString() + "/sorvane-move-probe.ini");
  Settings settings;
  MainWindowSetup setup{{dir, "/"}, 0, &drives, &store};
  MainWindow window(setup, settings);
  window.resize(800, 600);
  window.show();
  MainController& c = window.Controller();
  RunUntil([&] { return window.RebuildsDone() >= 1 && !c.Rebuilding(); });
  window.repaint();
  const auto largest = [&] {
    const UsageView& view = c.View();
    for (std::uint32_t i = 0; i < view.shown->order.size(); ++i)
      if (view.shown->order[i] != view.self) return i;
    return 0u;
  };
  const auto move = [&](const std::function<void()>& act, const std::string& to) {
    QElapsedTimer t;
    t.start();
    act();
    RunUntil([&] { return c.State().shownPath == to && !c.Rebuilding(); });
    window.repaint();  // the chart painted with the legend refilled
    return Seconds(t);
  };
  const std::uint32_t first = largest();
  const std::string target = "/" + FsName(*c.View().shown->order[first]) + "/";
  const double descend = move([&] { c.SelectEntry(first); }, target);
  RunUntil([&] { return !c.Refreshing(); });
  const double root = move([&] { c.GoToRoot(); }, "/");
  RunUntil([&] { return !c.Refreshing(); });
  // The same moves as full rescans.
  const double descendRescan = move([&] {
    c.SelectEntry(first);
    c.RequestRefresh();
  }, target);
  RunUntil([&] { return window.RebuildsDone() > 0 && !c.Rebuilding() && !c.Refreshing(); });
  const double rootRescan = move([&] { c.RescanDisk(); }, "/");
  std::printf("%.4f\t%.4f\t%.3f\t%.3f\n", descend, root, descendRescan, rootRescan);
  return 0;
}
