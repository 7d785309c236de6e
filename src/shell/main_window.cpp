#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <QStyle>
#include <QTimer>
#include <cstdio>

#include "chart/legend_sink.h"
#include "chart/status_lines.h"
#include "settings/chart_font_section.h"
#include "settings/settings_sections.h"
#include "shell/chart_area.h"
#include "shell/drive_box.h"
#include "shell/drive_pictures.h"
#include "shell/file_types_window.h"
#include "shell/files_window.h"
#include "shell/largest_files_window.h"
#include "shell/legend_list.h"
#include "shell/move_trace.h"
#include "shell/scan_history.h"
#include "usage/control/history_location.h"
#include "shell/progress_window.h"
#include "shell/rebuild_runner.h"
#include "shell/window_placement.h"
#include "usage/control/current_path.h"

namespace sorvane {

LayoutMetrics ToLayoutMetrics(const ChartFontMetrics& font) {
  LayoutMetrics m;
  m.charWidth = font.charWidth;
  m.lineHeight = font.lineHeight;
  m.capitalWidth = font.capitalWidth;
  m.scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return m;
}

void TakeWindowOptions(const WindowOptions& options, MainWindowSetup& setup) {
  setup.scanThreads = options.threads;
  setup.apparentSize = options.apparentSize;
  setup.excludePatterns = options.excludePatterns;
  setup.excludeCaches = options.excludeCaches;
}

MainWindow::MainWindow(const MainWindowSetup& setup, Settings& settings)
    : settings_(settings),
      drives_(*setup.drives),
      store_(*setup.store),
      controller_(settings, *this),
      pictures_(std::make_unique<DrivePictures>()),
      legend_(std::make_unique<LegendModel>()),
      history_(std::make_unique<ScanHistory>(settings, DefaultHistoryPath())) {
  trace_ = new MoveTrace(this);
  messagesToStderr_ = setup.messagesToStderr;
  StartUpSettingsAndFont(store_, settings_, chartFont_);
  if (const std::optional<WindowSize> size = ReadFilesWindowSize(store_)) filesSize_ = QSize(size->width, size->height);
  if (setup.apparentSize) settings_.apparentSize = *setup.apparentSize;
  settings_.excludePatterns.insert(settings_.excludePatterns.end(), setup.excludePatterns.begin(),
                                   setup.excludePatterns.end());
  if (setup.excludeCaches) settings_.excludeCaches = true;
  metrics_ = ToLayoutMetrics(MeasureChartFont(*chartFont_, this));
  controller_.SetScanThreads(setup.scanThreads);
  scanThreads_ = setup.scanThreads;
  dump_ = setup.dump;
  controller_.SetStartPlace(setup.start.driveString, setup.start.currentPath, dump_);
  runner_ = std::make_unique<RebuildRunner>([this](std::unique_ptr<RebuildJob> job) { RebuildFinished(std::move(job)); });

  const std::function<const DirChanges*()> changes = [this] { return history_->Changes(); };
  chart_ = new ChartArea({&controller_, &settings_, legend_.get(), nullptr, changes}, this);
  chart_->SetChartFont(*chartFont_);
  setCentralWidget(chart_);

  driveBox_ = new DriveBoxWidget(*pictures_, DriveItemHeight(*pictures_, metrics_.lineHeight), chart_);
  SetChartFont(driveBox_, chartFont_);
  driveBox_->setAccessibleName(QStringLiteral("Drive"));
  // On Linux Qt names a combo box by its current item; screen readers take its label from
  // a label that has it as its buddy, shown or not.
  auto* driveLabel = new QLabel(QStringLiteral("Drive"), chart_);
  driveLabel->setBuddy(driveBox_);
  driveLabel->hide();
  chart_->SetDriveBox(driveBox_);
  FillDrives();
  driveFieldHeight_ = driveBox_->sizeHint().height();
  connect(driveBox_, &QComboBox::activated, this, [this](int index) { DriveChosen(index); });

  legendView_ = new LegendView(chart_, [this](std::int32_t code) { LegendChosen(code); });
  SetChartFont(legendView_, chartFont_);
  legendView_->setAccessibleName(QStringLiteral("Legend"));
  const LegendContext context{&controller_.View(), &settings_.labels,
                              [this] { return controller_.Rebuilding() && controller_.View().shown == nullptr; }};
  legend_->SetContext(context);
  legend_->SetChanges(changes);
  auto* delegate = new LegendDelegate(context, legendView_);
  delegate->SetChanges(changes);
  legendView_->setItemDelegate(delegate);
  legendView_->setModel(legend_.get());
  legendView_->SetItemSize(metrics_.lineHeight, LegendExtent(metrics_));
  legendView_->marked = [this](std::int32_t code) { chart_->MarkPosition(code >= 0 ? code : -1); };
  legendView_->contextMenu = [this](std::int32_t code, QPoint at) { ShowEntryMenu(CodePosition(code), at); };
  chart_->contextMenu = [this](int position, QPoint at) { ShowEntryMenu(position, at); };
  entryDialogs_ = MessageBoxDialogs(this);

  chart_->resized = [this](QSize) { Relayout(true); };
  connect(&frameWait_, &QTimer::timeout, this, [this] { SettleOuterGeometry(); });
  BuildMenu();
  AddShortcuts();
  UpdateTitle();
  setMinimumSize(500, 400);
  // Keys go to the legend first: the drive box changes drives only when one is picked.
  legendView_->setFocus();
  // The refresh flag starts set: the first rebuild begins as soon as the loop runs.
  Invalidate();
}

MainWindow::~MainWindow() {
  // The worker must be gone before the controller it reports to.
  runner_.reset();
}

void MainWindow::FillDrives() {
  const bool onDump = controller_.Dump() != nullptr;
  std::string requested = onDump ? std::string() : controller_.State().driveString;
  // A drive the list leaves out (a snap image, a second bind mount) is put in when it is
  // the one on display; one that went away gives way to another, which Rescan Drives adopts.
  driveList_ = FillDriveBox(requested, drives_);
  if (dump_) {
    // The dump stands first, as a drive of another machine, with the real drives after it.
    DriveInfo item;
    item.mountPoint = dump_->RootName();
    item.kind = kDriveRemote;
    item.itemText = dump_->DriveText();
    driveList_.items.insert(driveList_.items.begin(), item);
    driveList_.selected = onDump ? 0 : driveList_.selected + (driveList_.selected >= 0 ? 1 : 0);
  }
  driveBox_->Fill(driveList_);
}

void MainWindow::UpdateTitle() {
  const std::shared_ptr<DumpSource>& dump = controller_.Dump();
  const std::string drive = ShownText(dump ? dump->DriveText() : controller_.State().driveString, settings_.labels);
  setWindowTitle(QString::fromUtf8(kTitlePrefix) + QString::fromUtf8(drive.data(), static_cast<qsizetype>(drive.size())));
}

void MainWindow::Relayout(bool widenLegend) {
  const MainLayout layout = ComputeMainLayout(metrics_, chart_->width(), chart_->height(), driveFieldHeight_,
                                              settings_.labels.segmentLabel, widenLegend);
  chart_->SetLayout(layout);
  legendView_->setGeometry(layout.legend.x, layout.legend.y, layout.legend.width, layout.legend.height);
  // The box's own height is its selection field; the list it drops shows six lines.
  driveBox_->setGeometry(layout.driveBox.x, layout.driveBox.y, layout.driveBox.width, driveFieldHeight_);
  chart_->update();
}

void MainWindow::ApplyFont() {
  metrics_ = ToLayoutMetrics(ApplyChartFont(this, legendView_, settings_.chartLogFont, chartFont_));
  chart_->SetChartFont(*chartFont_);
  legendView_->SetItemSize(metrics_.lineHeight, LegendExtent(metrics_));
  SetChartFont(driveBox_, chartFont_);
  driveBox_->SetItemHeight(DriveItemHeight(*pictures_, metrics_.lineHeight));
  driveFieldHeight_ = driveBox_->sizeHint().height();
  if (filesWindow_) filesWindow_->SetChartFont(*chartFont_, metrics_);
  if (typesWindow_) typesWindow_->SetChartFont(*chartFont_, metrics_);
  // Laid out at once for the new font, a wide window's surplus included: a legend left at
  // its old width until the next resize cuts names it now has room for.
  Relayout(true);
  controller_.RequestRefresh();
  SaveChartFont(store_, settings_.chartLogFont);
}

void MainWindow::ShowWithOuterGeometry(const QRect& requested, bool position) {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  QRect outer = requested;
  if (!position && !areas.empty()) outer.moveCenter(areas.front().center());
  outer = FitOnScreens(outer, areas);
  wantedOuter_ = outer;
  wantedPosition_ = position;
  resize(outer.size());
  if (position) move(outer.topLeft());  // move() places the frame's corner
  show();
  frameChecks_ = 0;
  frameWait_.start(20);
}

void MainWindow::SettleOuterGeometry() {
  // Asked of the window itself: the widget's own figure follows only after a move.
  const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  // No frame after a second: a platform without one (offscreen) or a window manager that
  // draws none; the inner size is the outer one then.
  if (frame.isEmpty() && ++frameChecks_ < 50) return;
  frameWait_.stop();
  setMinimumSize(QSize(500, 400) - frame);
  resize(wantedOuter_.size() - frame);
  if (wantedPosition_) move(wantedOuter_.topLeft());
}

void MainWindow::SaveWindowPosition() {
  const QRect outer = frameGeometry();
  WriteWindowPlacement(store_, WindowPlacement{outer.x(), outer.y(), outer.width(), outer.height()});
  if (!filesSize_.isEmpty()) WriteFilesWindowSize(store_, WindowSize{filesSize_.width(), filesSize_.height()});
}

void MainWindow::DriveChosen(int index) {
  if (dump_ && index == 0) {
    driveList_.selected = 0;
    if (!controller_.Dump()) {
      controller_.ShowDump(dump_);
      UpdateTitle();
    }
    return;
  }
  const int before = driveList_.selected;
  const std::optional<std::string> mount = SelectDrive(driveList_, index, controller_.State().driveString);
  if (!mount) {
    driveList_.selected = before;
    driveBox_->setCurrentIndex(driveList_.selected);
    return;
  }
  controller_.ChangeDrive(*mount);
  UpdateTitle();
}

void MainWindow::LegendChosen(std::int32_t code) {
  if (code == kRootItemCode) controller_.GoToRoot();
  else if (code == kParentItemCode) controller_.GoToParent();
  else if (const std::int32_t position = CodePosition(code); position >= 0)
    controller_.SelectEntry(static_cast<std::uint32_t>(position));
}

void MainWindow::Invalidate() {
  chart_->update();
  legendView_->viewport()->update();
  // A refresh that ended without landing (cancelled, or its place changed) may leave the
  // types still to be counted.
  if (typesWindow_ && typesWindow_->Counting()) typesWindow_->Refill();
  if (controller_.State().refresh && !rebuildQueued_) {
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { StartPendingRebuild(); });
  }
}

void MainWindow::StartPendingRebuild() {
  rebuildQueued_ = false;
  if (closing_ || !controller_.State().refresh || controller_.Rebuilding()) return;
  trace_->Mark("rebuild asked");
  if (controller_.Refreshing()) {
    // The refresh of the place before is no longer wanted, and the move never waits for
    // it: it stops on its own worker, which frees what it built.
    controller_.AbandonRefresh();
    runner_->Abandon();
    trace_->Mark("refresh abandoned");
  }
  // A move within the retained tree is shown here at once; the job refreshes it.
  std::unique_ptr<RebuildJob> job = controller_.BeginScanTree();
  if (!job) {
    trace_->Mark(controller_.State().refresh ? "move waits" : "move shown, no refresh");
    return;
  }
  trace_->Mark(job->background ? "move shown" : "full rebuild begins");
  runner_->Start(std::move(job));
}

void MainWindow::RebuildFinished(std::unique_ptr<RebuildJob> job) {
  trace_->Mark(job->background ? "refresh delivered" : "rebuild delivered");
  if (job->status == OpStatus::OutOfMemory) ++rebuildsFailed_;
  if (job->status == OpStatus::BadInput) ++rebuildsRefused_;
  controller_.FinishRebuild(std::move(job));
  chart_->update();
}

void MainWindow::Adopted() {
  history_->Compare(controller_.State(), controller_.Dump() != nullptr);
  chart_->RequestLegendFill();
  ++rebuildsDone_;
  chart_->update();
  if (largestWindow_) largestWindow_->Refill();
  if (typesWindow_) typesWindow_->Refill();
}

void MainWindow::ScanLanded(const RebuildJob& job, const DirNode& top) {
  history_->Record(job, top);
  // The default comparison skips the scan just made; a chosen one may have been this place's.
  if (history_->ChosenScan() != 0) history_->Compare(controller_.State(), controller_.Dump() != nullptr);
}

int MainWindow::ChosenPosition() const {
  const QModelIndex current = legendView_->currentIndex();
  return current.isValid() ? CodePosition(legend_->CodeAt(current.row())) : -1;
}

void MainWindow::ShowEntryMenu(int position, QPoint at) {
  const std::optional<EntryTarget> target = EntryAt(controller_, position);
  if (!target) return;
  QMenu menu(this);
  AddEntryActions(menu, *target, controller_, entryDialogs_);
  menu.exec(at);
}

FilesWindow* MainWindow::Files() const { return filesWindow_.data(); }

void MainWindow::OpenFilesWindow() {
  const MainState& state = controller_.State();
  if (!filesWindow_) {
    FilesWindowSetup setup;
    setup.settings = &settings_;
    setup.chartFont = *chartFont_;
    setup.metrics = metrics_;
    setup.scanThreads = scanThreads_;
    setup.allocFailure = this;
    setup.fileTrashed = [this](const TrashedFile& file) { controller_.FileTrashed(file); };
    setup.size = filesSize_;
    filesWindow_ = new FilesWindow(setup, this);
    filesWindow_->resized = [this](QSize size) { filesSize_ = size; };
    filesWindow_->show();
  } else {
    filesWindow_->raise();
    filesWindow_->activateWindow();
  }
  if (const std::shared_ptr<DumpSource>& dump = controller_.Dump())
    filesWindow_->ListDumpDirectory(JoinDrivePath(state.driveString, state.filesPath), dump, state.filesPath);
  else
    filesWindow_->ListDirectory(state.driveString, state.filesPath);
}

void MainWindow::OpenProgress() {
  progress_ = std::make_unique<ProgressWindow>(controller_.Control(), this);
  progress_->stop = [this] { controller_.StopRebuild(); };
  progress_->show();
}

void MainWindow::CloseProgress() { progress_.reset(); }

void MainWindow::SetProgressPath(const std::string& path) {
  if (progress_) progress_->SetPath(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

void MainWindow::ReportAllocFailure() {
  if (messagesToStderr_) {
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    return;
  }
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kProgramName), QString::fromUtf8(kAllocErrorText),
                  QMessageBox::Ok);
  box.exec();
}

void MainWindow::ReportBadDump(const std::string& message) {
  if (messagesToStderr_) {
    std::fprintf(stderr, "sorvane: %s\n", message.c_str());
    return;
  }
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProgramName),
                  QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  FlushSettings(store_);
  // A scan in progress stops at its next entry; the window closes at once.
  closing_ = true;
  controller_.Control().Cancel();
  progress_.reset();
  event->accept();
}

}  // namespace sorvane
