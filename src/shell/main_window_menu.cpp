// The main window's menu and the commands behind it.
#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "chart/status_lines.h"
#include "shell/about_box.h"
#include "shell/chart_area.h"
#include "shell/drive_account_window.h"
#include "shell/file_types_window.h"
#include "shell/files_window.h"
#include "shell/help_window.h"
#include "shell/history_options_dialog.h"
#include "shell/history_window.h"
#include "shell/label_options_dialog.h"
#include "shell/largest_files_window.h"
#include "shell/main_window.h"
#include "shell/print_job.h"
#include "shell/print_options_dialog.h"
#include "shell/rebuild_runner.h"
#include "shell/scan_history.h"

namespace sorvane {

void MainWindow::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Print..."), this, [this] { Printing().PrintReport(); });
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
  QAction* directory = rescan->addAction(QStringLiteral("&Directory"), this, [this] {
    if (closing_) return;
    if (std::unique_ptr<RebuildJob> job = controller_.BeginRescanDirectory()) runner_->Start(std::move(job));
  });
  directory->setShortcut(QKeySequence(Qt::Key_F5));

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->addAction(QStringLiteral("&Labelling..."), this, [this] { OpenLabellingOptions(); });
  options->addAction(QStringLiteral("&Font..."), this, [this] {
    if (ChooseChartFont(this, settings_.chartLogFont)) ApplyFont();
  });
  options->addAction(QStringLiteral("Printing..."), this, [this] { OpenPrintOptions(); });
  options->addAction(QStringLiteral("&History..."), this, [this] { OpenHistoryOptions(); });
  options->addAction(QStringLiteral("&Save Windows Position!"), this, [this] { SaveWindowPosition(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addAction(QStringLiteral("&Largest Files..."), QKeySequence(Qt::CTRL | Qt::Key_L), this,
                  [this] { OpenLargestFiles(); });
  view->addAction(QStringLiteral("File &Types..."), QKeySequence(Qt::CTRL | Qt::Key_T), this, [this] { OpenFileTypes(); });
  view->addAction(QStringLiteral("Drive &Accounting..."), this, [this] { OpenDriveAccount(); });
  view->addAction(QStringLiteral("&History..."), QKeySequence(Qt::CTRL | Qt::Key_H), this, [this] { OpenHistoryChart(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&Contents"), this, [this] { ShowHelp(); });
  help->addAction(QStringLiteral("&About..."), this, [this] { ShowAboutBox(this); });
}

void MainWindow::AddShortcuts() {
  const auto add = [this](QList<QKeySequence> keys, std::function<void()> act) {
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, std::move(act));
    addAction(action);
  };
  add({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}, [this] { controller_.GoToParent(); });
  add({QKeySequence(Qt::ALT | Qt::Key_Home)}, [this] { controller_.GoToRoot(); });
  // The entry the legend has selected.
  add({QKeySequence::Delete}, [this] {
    if (const std::optional<EntryTarget> target = EntryAt(controller_, ChosenPosition()); target && !target->self)
      TrashEntry(*target, controller_, entryDialogs_);
  });
  add({QKeySequence::Copy}, [this] {
    if (const std::optional<EntryTarget> target = EntryAt(controller_, ChosenPosition())) CopyEntryPath(*target);
  });
}

// An open dialog is brought to the front rather than opened twice. A closed one may still
// wait for its deletion.
template <typename Window>
static bool RaiseIfOpen(const QPointer<Window>& window) {
  if (!window || !window->isVisible()) return false;
  window->raise();
  window->activateWindow();
  return true;
}

void MainWindow::OpenLabellingOptions() {
  if (!RaiseIfOpen(optionsDialog_)) {
    optionsDialog_ = new LabelOptionsDialog(settings_.labels, store_, this);
    optionsDialog_->applied = [this](const LabelSettings& before) { LabelsApplied(before); };
    optionsDialog_->show();
  }
  // Whether or not it was open already, the command rebuilds the chart.
  controller_.RequestRefresh();
}

void MainWindow::LabelsApplied(const LabelSettings& before) {
  // The window paints from its backing store: without a repaint the old labels would stay
  // until something else covers it. Names in lower case and the free-space slice are
  // made by the scan, so those two need a rebuild.
  UpdateTitle();
  if (filesWindow_) filesWindow_->LabelsChanged();
  // The sizes take the new unit.
  if (largestWindow_) largestWindow_->Refill();
  if (typesWindow_) typesWindow_->Refill();
  const std::uint16_t scanFlags = kLowerCase | kFreeSpaceSlice;
  if ((before.flags & scanFlags) != (settings_.labels.flags & scanFlags)) {
    controller_.RequestRefresh();
  } else {
    chart_->RequestLegendFill();
    chart_->update();
  }
}

void MainWindow::OpenPrintOptions() {
  if (RaiseIfOpen(printOptionsDialog_)) return;
  printOptionsDialog_ = new PrintOptionsDialog(settings_.print, store_, this);
  printOptionsDialog_->show();
}

void MainWindow::OpenDriveAccount() {
  if (RaiseIfOpen(accountWindow_)) return;
  if (controller_.Dump()) {
    QMessageBox::information(this, QStringLiteral("Sorvane: Drive Accounting"),
                             QStringLiteral("A dump is on display: drive accounting looks at a mounted drive."));
    return;
  }
  // The retained tree answers when it is the whole drive's, counted in blocks and settled;
  // otherwise the window scans the drive's root itself.
  const MainState& state = controller_.State();
  std::optional<ScanTotals> totals;
  const UsageView& view = controller_.View();
  if (view.root != nullptr && state.retainedDrive == state.driveString && state.retainedPath == "/" &&
      !settings_.apparentSize && !controller_.Rebuilding() && !controller_.Refreshing())
    totals = ScanTotals{view.root->treeBytes, controller_.Control().UnreadableDirs(),
                        controller_.Control().ExcludedEntries()};
  accountWindow_ = new DriveAccountWindow(state.driveString, totals, *chartFont_, this);
  // Centred over the main window, but whole on its screen: a window manager centres a
  // dialog on its parent even where that runs off the screen's edge.
  QRect frame(QPoint(), accountWindow_->size());
  frame.moveCenter(geometry().center());
  const QRect area = screen()->availableGeometry();
  frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
  frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  accountWindow_->move(frame.topLeft());
  accountWindow_->show();
}

void MainWindow::OpenHistoryOptions() {
  if (RaiseIfOpen(historyOptions_)) return;
  historyOptions_ = new HistoryOptionsDialog(history_->ScansOfShown(controller_.State()), history_->ChosenScan(),
                                             [this](std::int64_t id) {
                                               history_->ChooseScan(id);
                                               history_->Compare(controller_.State(), controller_.Dump() != nullptr);
                                               chart_->RequestLegendFill();
                                               chart_->update();
                                             },
                                             this);
  historyOptions_->show();
}

void MainWindow::OpenHistoryChart() {
  if (historyChart_) historyChart_->close();
  const MainState& state = controller_.State();
  historyChart_ = new HistoryWindow(DisplayPath(state.shownDrive, state.shownPath), history_->ScansOfShown(state),
                                    *chartFont_, this);
  historyChart_->show();
}

void MainWindow::OpenLargestFiles(std::optional<std::string> extension) {
  if (!RaiseIfOpen(largestWindow_)) {
    largestWindow_ = new LargestFilesWindow(controller_, settings_, this);
    largestWindow_->show();
  }
  largestWindow_->ShowType(std::move(extension));
}

void MainWindow::OpenFileTypes() {
  if (RaiseIfOpen(typesWindow_)) return;
  typesWindow_ = new FileTypesWindow(controller_, settings_, *chartFont_, metrics_, this);
  typesWindow_->chosen = [this](const std::string& extension) { OpenLargestFiles(extension); };
  typesWindow_->show();
}

LargestFilesWindow* MainWindow::LargestFiles() const { return largestWindow_; }
FileTypesWindow* MainWindow::FileTypes() const { return typesWindow_; }

HistoryOptionsDialog* MainWindow::HistoryOptions() const { return historyOptions_; }
HistoryWindow* MainWindow::HistoryChart() const { return historyChart_; }

void MainWindow::ShowHelp() {
  if (RaiseIfOpen(helpWindow_)) return;
  helpWindow_ = new HelpWindow(this);
  helpWindow_->show();
}

LabelOptionsDialog* MainWindow::OptionsDialog() const { return optionsDialog_; }
PrintOptionsDialog* MainWindow::PrintOptions() const { return printOptionsDialog_; }
HelpWindow* MainWindow::Help() const { return helpWindow_; }
DriveAccountWindow* MainWindow::AccountWindow() const { return accountWindow_; }

PrintJob& MainWindow::Printing() {
  if (printJob_ == nullptr) printJob_ = new PrintJob(*this, controller_, settings_, driveBox_);
  return *printJob_;
}

}  // namespace sorvane
