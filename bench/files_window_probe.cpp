// Opens the Files window on a directory on the offscreen platform and reports how long the
// listing, the ordering and the first paint took, and the process's peak memory:
//   bench_files_window_probe DIR [PICTURE.png]
// Prints "seconds<TAB>peak-kB<TAB>files".
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "chart/legend_sink.h"
#include "settings/chart_font_qt.h"
#include "shell/files_window.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"

namespace {

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [PICTURE.png]\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  using namespace sorvane;
  Settings settings;
  sorvane::FilesWindowSetup setup;
  setup.settings = &settings;
  setup.chartFont = QApplication::font();
  setup.metrics = ToLayoutMetrics(MeasureChartFont(setup.chartFont));
  QElapsedTimer timer;
  timer.start();
  auto* window = new FilesWindow(setup, nullptr);
  window->show();
  // The folder as a drive of its own, at its top.
  window->ListDirectory(argv[1], "/");
  while (window->ScansDone() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The first paint after the listing draws the pie and fills the list.
  window->grab();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  QApplication::processEvents();
  if (argc > 2) window->grab().save(QString::fromLocal8Bit(argv[2]));
  std::printf("%.3f\t%ld\t%d\n", seconds, PeakKb(), window->LegendCodes()->rowCount());
  delete window;
  return 0;
}
