/*
 * Lists the files of one directory, on disk or in a dump, as a legend list and a pie. They are
 * laid out from a dialog template in dialog units and grow with the window. ListDirectory or
 * ListDumpDirectory sets the controller's directory and queues a scan. StartPendingScan starts a
 * FilesJob on a JobRunner and shows a progress window. ScanFinished gives the job back to the
 * controller, shows the files or reports failure, and starts any scan asked for meanwhile. The
 * nested Files display lets the shared entry actions open, copy or trash a listed file, and
 * reports each trash through fileTrashed_.
 */
#include "shell/files_window.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "chart/qpainter_canvas_qt.h"
#include "shell/dialog_template.h"
#include "shell/job_runner.h"
#include "shell/legend_list.h"
#include "shell/path_elision.h"
#include "shell/progress_window.h"
#include "usage/control/current_path.h"

namespace sorvane {
namespace {

// The window's template, in dialog units.
struct DialogUnitRect {
  int x, y, width, height;
};
// Rectangles in dialog units, turned into pixels with the window font's base units each time the
// controls are placed, so the layout scales with that font.
constexpr DialogUnitRect kWindowRect{18, 18, 225, 135};
constexpr DialogUnitRect kListRect{2, 14, 70, 80};       // 201
constexpr DialogUnitRect kFilesInRect{2, 3, 26, 8};      // "Files in"
constexpr DialogUnitRect kDirectoryRect{27, 3, 152, 8};  // 202
constexpr DialogUnitRect kPieRect{73, 14, 150, 120};     // 203
constexpr DialogUnitRect kOkRect{6, 102, 24, 14};        // 1

QRect ToPixels(const DialogUnitRect& r, const DialogBaseUnits& units) {
  return DialogUnitsToPixels(units, r.x, r.y, r.width, r.height);
}

void PaintWhite(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette white = widget->palette();
  white.setColor(QPalette::Window, Qt::white);
  widget->setPalette(white);
}

}  // namespace

FilesPieArea::FilesPieArea(const FilesController& controller, const Settings& settings, LegendModel& legend,
                           QWidget* parent)
    : QWidget(parent), controller_(controller), settings_(settings), legend_(legend) {
  PaintWhite(this);
}

// An empty view clears the geometry and draws nothing, so the list keeps its single item. When a
// fill was requested, DrawPie fills the legend in slice order.
void FilesPieArea::paintEvent(QPaintEvent*) {
  const UsageView& view = controller_.View();
  if (view.shown == nullptr) {
    geometry_ = {};
    return;
  }
  // A directory without files keeps the list's single "No Files" item and draws nothing.
  if (view.shown->entryCount == 0) {
    geometry_ = {};
    return;
  }
  QPainter painter(this);
  painter.setFont(chartFont_);
  QPainterCanvas canvas(painter);
  const PieArea area{0, 0, width(), height()};
  DrawPie(canvas, fillLegend_ ? &legend_ : nullptr, area, false, view, settings_.labels, geometry_);
  fillLegend_ = false;
}

FilesWindow::FilesWindow(const FilesWindowSetup& setup, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(*setup.settings),
      scanThreads_(setup.scanThreads),
      allocFailure_(setup.allocFailure),
      fileTrashed_(setup.fileTrashed),
      legend_(std::make_unique<LegendModel>()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Sorvane: Files"));
  PaintWhite(this);
  // The runner hands each finished job to ScanFinished; the window keeps the runner alive until
  // its destructor.
  runner_ = std::make_unique<JobRunner<FilesJob>>(control_, &FilesController::RunScan,
                                                  [this](std::unique_ptr<FilesJob> job) { ScanFinished(std::move(job)); });

  // Template order is tab order: the list, then the Ok button.
  list_ = new LegendView(this);
  // The delegate is given a way to ask whether a scan is running.
  const LegendContext context{&controller_.View(), &settings_.labels, [this] { return controller_.Scanning(); }, true};
  legend_->SetContext(context);
  auto* delegate = new LegendDelegate(context, list_);
  list_->setItemDelegate(delegate);
  list_->setModel(legend_.get());
  list_->setFocusPolicy(Qt::StrongFocus);
  // The list reports a legend code, which is turned into an order position before the menu is
  // built.
  list_->contextMenu = [this](std::int32_t code, QPoint at) { ShowFileMenu(CodePosition(code), at); };
  dialogs_ = MessageBoxDialogs(this);
  AddShortcuts();

  filesIn_ = new QLabel(QStringLiteral("Files in"), this);
  directory_ = new QLabel(this);
  directory_->setTextFormat(Qt::PlainText);
  pie_ = new FilesPieArea(controller_, settings_, *legend_, this);

  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  // Ok closes the window, and WA_DeleteOnClose then deletes it.
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
  setTabOrder(list_, ok_);

  list_->SetItemsFillWidth(true);  // each file's size sits at the list's right edge
  SetChartFont(setup.chartFont, setup.metrics);
  // The template's size is the minimum size, and the stored size is grown to at least that. The
  // window opens at the template's offset from the owner's corner.
  const QRect r = ToPixels(kWindowRect, BaseUnitsOf(font()));
  setMinimumSize(r.size());
  resize(setup.size.expandedTo(r.size()));
  PlaceControls();
  if (owner != nullptr) move(owner->mapToGlobal(QPoint(r.x(), r.y())));
}

FilesWindow::~FilesWindow() {
  // The worker goes first: it may be filling a job that refers to nothing of the window,
  // but its delivery would.
  runner_.reset();
}

// Controls are placed from the template, then widened by the window's size beyond it. For example,
// 101 extra pixels give the list 50 and the pie 51, and the pie moves right by 50. The directory
// label takes all the extra width.
void FilesWindow::PlaceControls() {
  const DialogBaseUnits units = BaseUnitsOf(font());
  const QSize base = ToPixels(kWindowRect, units).size();
  const int wider = std::max(0, width() - base.width());
  const int taller = std::max(0, height() - base.height());
  // Half the extra width to the list, for long names and their sizes, half to the pie; the
  // extra height to both. Ok stays under the list.
  const int listWider = wider / 2;
  list_->setGeometry(ToPixels(kListRect, units).adjusted(0, 0, listWider, taller));
  filesIn_->setGeometry(ToPixels(kFilesInRect, units));
  directory_->setGeometry(ToPixels(kDirectoryRect, units).adjusted(0, 0, wider, 0));
  pie_->setGeometry(ToPixels(kPieRect, units).translated(listWider, 0).adjusted(0, 0, wider - listWider, taller));
  ok_->setGeometry(ToPixels(kOkRect, units).translated(0, taller));
  ShowDirectoryText();
}

// The resized callback reports each new size to the window's user.
void FilesWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls();
  if (resized) resized(size());
}

void FilesWindow::ShowDirectoryText() {
  // The label shows the path elided in the middle to fit its current width, so it is elided again
  // after each placement. The tool tip keeps the full path.
  directory_->setText(ElideMiddle(directoryPath_, directory_->fontMetrics(), directory_->width()));
  directory_->setToolTip(directoryPath_);
}

void FilesWindow::SetChartFont(const QFont& font, const LayoutMetrics& metrics) {
  list_->setFont(font);
  list_->SetItemSize(metrics.lineHeight, LegendExtent(metrics));
  list_->SetMinimumItemWidth(FilesItemWidth(controller_.View(), settings_.labels, list_->fontMetrics()));
  pie_->SetChartFont(font);
  pie_->update();
}

// New label settings only change item widths and text, so the list is remeasured and repainted
// while the pie is left alone.
void FilesWindow::LabelsChanged() {
  list_->SetMinimumItemWidth(FilesItemWidth(controller_.View(), settings_.labels, list_->fontMetrics()));
  list_->viewport()->update();
}

void FilesWindow::ListDumpDirectory(const std::string& directory, std::shared_ptr<const DumpSource> dump,
                                    const std::string& place) {
  // Dump entries have no drive; the place alone locates them.
  drive_.clear();
  place_ = place;
  controller_.SetDumpDirectory(directory, std::move(dump), place);
  ShowListing(directory);
}

void FilesWindow::ListDirectory(const std::string& drive, const std::string& place) {
  drive_ = drive;
  place_ = place;
  const std::string directory = JoinDrivePath(drive, place);
  controller_.SetDirectory(directory);
  ShowListing(directory);
}

void FilesWindow::ShowListing(const std::string& directory) {
  directoryPath_ = QString::fromUtf8(directory.data(), static_cast<qsizetype>(directory.size()));
  ShowDirectoryText();
  // A running listing is cancelled, not waited for. Its result is dropped when it arrives, and
  // ScanFinished then starts the pending one.
  if (runner_->Running()) {
    // The listing in progress is dropped when it arrives; the new one starts then.
    control_.Cancel();
    return;
  }
  // Several listings asked for in one event collapse into a single queued start.
  if (!scanQueued_) {
    scanQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { StartPendingScan(); }, Qt::QueuedConnection);
  }
}

void FilesWindow::StartPendingScan() {
  scanQueued_ = false;
  if (runner_->Running()) return;
  // Options are read from the settings at each start, so changed settings apply to the next
  // listing.
  ScanOptions options;
  options.lowerCase = HasFlag(settings_.labels.flags, kLowerCase);
  options.apparentSize = settings_.apparentSize;
  options.threads = scanThreads_;
  options.exclude = MakeExclusionRules(settings_.excludePatterns, settings_.excludeCaches);
  std::unique_ptr<FilesJob> job = controller_.BeginScan(options);
  // No job means nothing starts, and the current list is left as it is.
  if (!job) return;
  legend_->Clear();
  pie_->update();
  // The control is reset before the progress window and the runner use it.
  control_.Reset();
  progress_ = std::make_unique<ProgressWindow>(control_, this, ProgressKind::Files);
  progress_->show();
  runner_->Start(std::move(job));
}

void FilesWindow::ScanFinished(std::unique_ptr<FilesJob> job) {
  progress_.reset();
  // The error text is built before the job is moved into the controller; it is shown only for bad
  // input.
  const std::string error = job->dump ? job->dump->FileLabel() + ": " + job->error : std::string();
  const OpStatus status = controller_.FinishScan(std::move(job));
  if (status == OpStatus::Done) {
    ++scansDone_;
    ShowFiles();
  } else if (status == OpStatus::OutOfMemory && allocFailure_ != nullptr) {
    allocFailure_->ReportAllocFailure();
  } else if (status == OpStatus::BadInput) {
    QMessageBox::warning(this, QString::fromUtf8(kProgramName),
                         QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size())));
  }
  // A listing asked for while this one ran starts now.
  if (controller_.ScanPending()) StartPendingScan();
}

void FilesWindow::ShowFiles() {
  legend_->Clear();
  // A finished scan with nothing shown is treated as an allocation failure.
  if (controller_.View().shown == nullptr) {
    if (allocFailure_ != nullptr) allocFailure_->ReportAllocFailure();  // ordering what was left
  } else if (controller_.View().shown->entryCount == 0) {
    // A directory without files gets one legend item. The pie draws nothing for it, so the item is
    // never replaced.
    legend_->Append(0);  // its code is never read: the item reads "No Files"
  } else {
    pie_->RequestLegendFill();
  }
  if (controller_.View().shown != nullptr)
    list_->SetMinimumItemWidth(FilesItemWidth(controller_.View(), settings_.labels, list_->fontMetrics()));
  pie_->update();
}

std::optional<EntryTarget> FilesWindow::FileAt(int position) const {
  const UsageView& view = controller_.View();
  // No file is offered while a scan runs, or for an empty listing. The path joins the controller's
  // directory with the listing's bytes for the name.
  if (controller_.Scanning() || view.shown == nullptr || view.shown->entryCount == 0 || position < 0 ||
      static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  const DirNode& file = *view.shown->order[static_cast<std::size_t>(position)];
  EntryTarget target;
  target.drive = drive_;
  target.place = place_;
  target.name = FsName(file);
  target.path = controller_.Directory() + target.name;
  target.shownName = file.name;
  target.bytes = file.treeBytes;
  // The identity is read only for real files, as in the main window.
  if (!controller_.FromDump()) target.identity = IdentifyBelow(drive_, place_, target.name);
  return target;
}

int FilesWindow::ChosenPosition() const {
  const QModelIndex current = list_->currentIndex();
  // The list's current row gives a legend code, which is mapped to an order position. With no
  // current row the result is -1.
  return current.isValid() ? CodePosition(legend_->CodeAt(current.row())) : -1;
}

void FilesWindow::ShowFileMenu(int position, QPoint at) {
  const std::optional<EntryTarget> target = FileAt(position);
  if (!target) return;
  QMenu menu(this);
  // menu.exec runs the event loop until the menu closes; the actions look the file up again
  // through files_.
  AddEntryActions(menu, *target, files_, dialogs_);
  menu.exec(at);
}

void FilesWindow::AddShortcuts() {
  // As in the main window's legend: the selected file, its full path for Ctrl+C.
  AddFileShortcuts(*this, [this] { return FileAt(ChosenPosition()); }, files_, dialogs_);
}

bool FilesWindow::Files::FromDump() const { return window_.controller_.FromDump(); }

bool FilesWindow::Files::Replacing() const {
  // A scan running or queued will replace the listing, so trashing is refused meanwhile.
  return window_.controller_.Scanning() || window_.controller_.ScanPending();
}

bool FilesWindow::Files::Shows(const EntryTarget& target) const {
  // The target must come from the directory listed now and still have its name in the listing.
  return target.drive == window_.drive_ && target.place == window_.place_ &&
         window_.controller_.FileNamed(target.name) != nullptr;
}

void FilesWindow::Files::Trashed(const EntryTarget& target) {
  FilesController& controller = window_.controller_;
  const DirNode* file = controller.FileNamed(target.name);
  // Name, size and link count are read before RemoveFile; the largest remaining file is read after
  // it.
  if (file == nullptr) return;
  TrashedFile trashed;
  trashed.drive = window_.drive_;
  trashed.place = window_.place_;
  trashed.shownName = file->name;
  trashed.name = target.name;
  trashed.bytes = file->treeBytes;
  // True when the file had at most one link when the action began.
  trashed.lastLink = target.identity.links <= 1;
  controller.RemoveFile(target.name);
  std::tie(trashed.largestName, trashed.largestBytes) = controller.LargestFile();
  window_.ShowFiles();
  if (window_.fileTrashed_) window_.fileTrashed_(trashed);
}

void FilesWindow::keyPressEvent(QKeyEvent* event) {
  // Esc leaves the window open; Enter still reaches the default button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Accepting the key stops QDialog from closing the window on Esc.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace sorvane
