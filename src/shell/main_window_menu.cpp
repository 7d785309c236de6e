// The main window's menu and the commands behind it.
#include <QMenuBar>

#include "shell/main_window.h"
#include "shell/rebuild_runner.h"

namespace sorvane {

void MainWindow::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Print..."));
  file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });

  QMenu* rescan = menuBar()->addMenu(QStringLiteral("&Rescan"));
  rescan->addAction(QStringLiteral("Dri&ves"), this, [this] {
    const std::string before = controller_.State().driveString;
    FillDrives();
    // The drive on display went away: show the drive that took its place.
    if (driveList_.selected >= 0 && driveList_.items[driveList_.selected].mountPoint != before) {
      controller_.ChangeDrive(driveList_.items[driveList_.selected].mountPoint);
      UpdateTitle();
    }
  });
  rescan->addAction(QStringLiteral("Dis&k"), this, [this] { controller_.RescanDisk(); });
  rescan->addAction(QStringLiteral("&Directory"), this, [this] {
    if (closing_) return;
    if (std::unique_ptr<RebuildJob> job = controller_.BeginRescanDirectory()) runner_->Start(std::move(job));
  });

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->addAction(QStringLiteral("&Labelling..."));
  options->addAction(QStringLiteral("&Font..."), this, [this] {
    if (ChooseChartFont(this, settings_.chartLogFont)) ApplyFont();
  });
  options->addAction(QStringLiteral("Printing..."));
  options->addAction(QStringLiteral("&Save Windows Position!"), this, [this] { SaveWindowPosition(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&Contents"));
  help->addAction(QStringLiteral("&About..."));
}

}  // namespace sorvane
