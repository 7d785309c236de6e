#include "shell/print_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QWidget>
#include <cstdio>

#include "report/report_pdf_qt.h"
#include "shell/drive_box.h"
#include "shell/print_cancel_window.h"
#include "shell/print_spooler.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

// Qt disables a window's own windows along with it; the cancel window, the Files window
// and the options dialogs must stay live while only the main window waits.
void SetOwnerEnabled(QWidget& owner, bool enabled) {
  owner.setEnabled(enabled);
  if (enabled) return;
  for (QObject* child : owner.children()) {
    auto* window = qobject_cast<QWidget*>(child);
    if (window != nullptr && window->isWindow() && !window->testAttribute(Qt::WA_ForceDisabled))
      window->setEnabled(true);
  }
}

// The report as a one-page PDF laid out on the printer's page: its paper, orientation,
// margins and resolution.
bool WriteReportPage(QIODevice& out, const QPrinter& printer, const ReportInputs& inputs) {
  QPdfWriter writer(&out);
  writer.setTitle(QString::fromLatin1(kReportTitle));
  writer.setCreator(QStringLiteral("Sorvane"));
  writer.setResolution(printer.resolution());
  writer.setPageLayout(printer.pageLayout());
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  painter.setFont(ReportPageFont());
  PaintReport(painter, inputs);
  return painter.end();
}

}  // namespace

PrintJob::PrintJob(QWidget& owner, MainController& controller, const Settings& settings,
                   const DriveBoxWidget* driveBox)
    : QObject(&owner), owner_(owner), controller_(controller), settings_(settings), driveBox_(driveBox) {}

PrintJob::~PrintJob() = default;

QPrinter& PrintJob::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setDocName(QString::fromLatin1(kReportTitle));
    printer_->setCreator(QStringLiteral("Sorvane"));
  }
  return *printer_;
}

PrintCancelWindow* PrintJob::CancelWindow() const { return cancelled_ ? nullptr : cancelWindow_.data(); }

void PrintJob::PrintReport() {
  if (running_) return;
  if (ChoosePrinter()) PrintChosen();
}

bool PrintJob::ChoosePrinter() {
  QPrintDialog dialog(&Printer(), &owner_);
  // Only the printer and its settings: the report is one page.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  return dialog.exec() == QDialog::Accepted;
}

PrintOutcome PrintJob::PrintChosen() {
  if (running_) return PrintOutcome::Failed;
  running_ = true;
  cancelled_ = false;
  cancelWindow_ = new PrintCancelWindow(&owner_, [this] {
    cancelled_ = true;
    SetOwnerEnabled(owner_, true);
  });
  SetOwnerEnabled(owner_, false);
  cancelWindow_->show();

  const std::string error = SendPage();
  if (!cancelled_) {
    delete cancelWindow_;
    SetOwnerEnabled(owner_, true);
  }
  running_ = false;
  if (cancelled_) return PrintOutcome::Cancelled;
  if (!error.empty()) {
    std::fprintf(stderr, "sorvane: cannot print the report: %s\n", error.c_str());
    return PrintOutcome::Failed;
  }
  return PrintOutcome::Sent;
}

bool PrintJob::Pump() {
  QCoreApplication::processEvents();
  return !cancelled_;
}

bool PrintJob::WaitForTree() {
  // A full rebuild has taken the old tree away and an in-place one is replacing its
  // records: the page shows the tree once it is whole again.
  while (!cancelled_ && (controller_.Rebuilding() || controller_.State().refresh)) {
    if (!owner_.isVisible()) return false;  // the window is closing: no tree will come
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return !cancelled_;
}

ReportInputs PrintJob::Inputs() const {
  const MainState& state = controller_.State();
  ReportInputs inputs;
  inputs.view = &controller_.View();
  inputs.path = ShownText(DisplayPath(state.shownDrive, state.shownPath), settings_.labels);
  inputs.drive = DriveOnDisplay(state, driveBox_);
  inputs.drive.driveString = ShownText(inputs.drive.driveString, settings_.labels);
  inputs.freeSpaceLine = controller_.Dump() == nullptr;
  inputs.excluded = controller_.Control().ExcludedEntries();
  inputs.labels = settings_.labels;
  inputs.print = settings_.print;
  inputs.time = LocalTimeNow();
  return inputs;
}

std::string PrintJob::SendPage() {
  if (!Pump()) return {};
  if (!WaitForTree()) return cancelled_ ? std::string() : "the window closed before the tree was complete";
  QPrinter& printer = Printer();
  // A file chosen in the dialog is replaced only by a whole page; the spooler takes a
  // finished page from a file of our own.
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
  std::unique_ptr<QFileDevice> out;
  if (toFile)
    out = std::make_unique<QSaveFile>(printer.outputFileName());
  else
    out = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/sorvane-report-XXXXXX.pdf"));
  if (!out->open(QIODevice::WriteOnly)) return "cannot start the document: " + out->errorString().toStdString();
  if (!WriteReportPage(*out, printer, Inputs())) return "cannot draw the page";
  if (!Pump()) return {};
  if (toFile) {
    if (!static_cast<QSaveFile&>(*out).commit()) return "cannot write the page: " + out->errorString().toStdString();
    return {};
  }
  out->close();
  return SpoolPdfFile(printer, out->fileName().toStdString(), kReportTitle);
}

}  // namespace sorvane
