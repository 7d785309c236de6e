#pragma once
// File, Print: the Print dialog, then the report as one page to the chosen printer while
// the print-cancel window offers to abandon the job. The printer and the settings chosen
// in the dialog stay chosen for the rest of the run.
//
// The main window is disabled for the job; the windows it owns stay live. The page is
// made in full before anything reaches the spooler, so a cancel at any point leaves
// nothing in the printer's queue (Qt's own print engines cannot abandon a started job).

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "report/report_layout.h"
#include "settings/settings_records.h"

class QPrinter;
class QWidget;

namespace sorvane {

class DriveBoxWidget;
class MainController;
class PrintCancelWindow;

enum class PrintOutcome { Sent, Cancelled, Failed };

class PrintJob : public QObject {
 public:
  // owner is the main window: the job's parent, disabled while the job runs.
  PrintJob(QWidget& owner, MainController& controller, const Settings& settings, const DriveBoxWidget* driveBox);
  ~PrintJob() override;

  // The menu command; nothing happens when the dialog is cancelled.
  void PrintReport();
  // The Print dialog on the run's printer; true when the user confirmed it.
  bool ChoosePrinter();
  // One job on the printer as chosen. A scan that is building the tree is waited for,
  // the cancel window up meanwhile. A failure is said in one line on stderr.
  PrintOutcome PrintChosen();

  // Made at the first use, with no printer chosen yet (the system's default printer).
  QPrinter& Printer();
  // While a job runs and the user has not cancelled it.
  PrintCancelWindow* CancelWindow() const;

 private:
  bool Pump();
  bool WaitForTree();
  ReportInputs Inputs() const;
  // "" once the page is where it goes, else why not. Empty too when the user cancelled.
  std::string SendPage();

  QWidget& owner_;
  MainController& controller_;
  const Settings& settings_;
  const DriveBoxWidget* driveBox_;
  std::unique_ptr<QPrinter> printer_;
  QPointer<PrintCancelWindow> cancelWindow_;
  bool running_ = false;
  bool cancelled_ = false;
};

}  // namespace sorvane
