#pragma once
// The main window: drive box, legend, pie and status lines over one main controller.
// It implements the controller's window calls; rebuilds run on a worker (RebuildRunner)
// and the window stays live while they do.

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "version.h"

#include "settings/chart_font_qt.h"
#include "settings/profile_store.h"
#include "settings/settings_records.h"
#include "shell/entry_actions.h"
#include "shell/main_layout.h"
#include "usage/drives/drives.h"
#include "usage/control/main_controller.h"
#include "usage/control/window_options.h"

namespace sorvane {

class ChartArea;
class DriveAccountWindow;
class DriveBoxWidget;
class DrivePictures;
class FileTypesWindow;
class FilesWindow;
class HelpWindow;
class HistoryOptionsDialog;
class HistoryWindow;
class LabelOptionsDialog;
class LargestFilesWindow;
class LegendModel;
class LegendView;
class MoveTrace;
class PrintJob;
class PrintOptionsDialog;
class ProgressWindow;
class RebuildRunner;
class ScanHistory;

inline constexpr const char* kTitlePrefix = "Sorvane V" SORVANE_VERSION " ";

struct MainWindowSetup {
  StartPlace start;
  unsigned scanThreads = 0;
  DriveSource* drives = nullptr;  // the system's mount table outside tests
  ProfileStore* store = nullptr;  // the settings file
  std::optional<bool> apparentSize = std::nullopt;  // the command line's kind of sizes, over the settings file
  bool messagesToStderr = false;  // no one to click a message box away (--screenshot)
  std::shared_ptr<DumpSource> dump = nullptr;  // --import: shown in place of a drive
  // The command line's exclusions, added to the settings file's for every scan of the run.
  std::vector<std::string> excludePatterns = {};
  bool excludeCaches = false;
};

// The command line's choices for the window (threads, kind of sizes, exclusions) into setup.
void TakeWindowOptions(const WindowOptions& options, MainWindowSetup& setup);

class MainWindow : public QMainWindow, public MainWindowPort {
 public:
  // Reads the settings file (or writes its first-run values) and makes the chart font.
  MainWindow(const MainWindowSetup& setup, Settings& settings);
  ~MainWindow() override;

  MainController& Controller() { return controller_; }
  ChartArea* Chart() const { return chart_; }
  LegendView* Legend() const { return legendView_; }
  LegendModel* LegendCodes() const { return legend_.get(); }
  DriveBoxWidget* DriveCombo() const { return driveBox_; }
  ProgressWindow* Progress() const { return progress_.get(); }
  FilesWindow* Files() const;
  const LayoutMetrics& Metrics() const { return metrics_; }
  // Rebuilds that have been adopted since the window was made.
  int RebuildsDone() const { return rebuildsDone_; }
  // Rebuilds that ran out of memory.
  int RebuildsFailed() const { return rebuildsFailed_; }
  // Rebuilds whose dump was refused (said on stderr or in a message box).
  int RebuildsRefused() const { return rebuildsRefused_; }

  // The Font command once a font is chosen (into the settings' description): new metrics,
  // the controls at the base width, a rebuild, the font saved.
  void ApplyFont();
  void SaveWindowPosition();
  // Shows the window with this outer rectangle, frame included, kept on a screen; without
  // a position the window manager places it. The frame is known only once the window
  // manager has framed the window, so the size is settled then.
  void ShowWithOuterGeometry(const QRect& outer, bool position);
  // The drive box chose the item at index.
  void DriveChosen(int index);
  // The options dialogs and the help window while they are open, else null.
  LabelOptionsDialog* OptionsDialog() const;
  PrintOptionsDialog* PrintOptions() const;
  HelpWindow* Help() const;
  DriveAccountWindow* AccountWindow() const;
  // Options > History and View > History while they are open, else null.
  HistoryOptionsDialog* HistoryOptions() const;
  HistoryWindow* HistoryChart() const;
  // View > Largest Files and View > File Types while they are open, else null.
  LargestFilesWindow* LargestFiles() const;
  FileTypesWindow* FileTypes() const;
  // Opens the Largest Files window, or brings it to the front, listing every type or only
  // that extension (empty: files without one).
  void OpenLargestFiles(std::optional<std::string> extension = std::nullopt);
  void OpenFileTypes();
  // File, Print, made at its first use; it keeps the printer chosen for the run.
  PrintJob& Printing();

  void Invalidate() override;
  void Adopted() override;
  void ScanLanded(const RebuildJob& job, const DirNode& top) override;
  ScanHistory& History() { return *history_; }

  // The entry the legend has selected (its order-index position), or -1.
  int ChosenPosition() const;
  void ShowEntryMenu(int position, QPoint at);
  // How the entry actions ask and tell; tests answer for the user here.
  void SetEntryDialogs(EntryDialogs dialogs) { entryDialogs_ = std::move(dialogs); }
  void OpenFilesWindow() override;
  void OpenProgress() override;
  void CloseProgress() override;
  void SetProgressPath(const std::string& path) override;
  void ReportAllocFailure() override;
  void ReportBadDump(const std::string& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void AddShortcuts();
  void LabelsApplied(const LabelSettings& before);
  void OpenLabellingOptions();
  void OpenPrintOptions();
  void ShowHelp();
  void OpenDriveAccount();
  void OpenHistoryOptions();
  void OpenHistoryChart();
  void Relayout(bool widenLegend);
  void StartPendingRebuild();
  void RebuildFinished(std::unique_ptr<RebuildJob> job);
  void LegendChosen(std::int32_t code);
  void UpdateTitle();
  void FillDrives();
  void SettleOuterGeometry();

  Settings& settings_;
  DriveSource& drives_;
  ProfileStore& store_;
  MainController controller_;
  ChartFont chartFont_;
  LayoutMetrics metrics_;
  std::unique_ptr<DrivePictures> pictures_;
  std::unique_ptr<LegendModel> legend_;
  ChartArea* chart_ = nullptr;
  DriveBoxWidget* driveBox_ = nullptr;
  LegendView* legendView_ = nullptr;
  std::unique_ptr<ProgressWindow> progress_;
  QPointer<FilesWindow> filesWindow_;  // at most one; it deletes itself when closed
  // The Files window's size as the user left it (or as saved), kept while it is closed so
  // it reopens so and Save Windows Position saves it; empty until known.
  QSize filesSize_;
  unsigned scanThreads_ = 0;
  QPointer<LabelOptionsDialog> optionsDialog_;
  QPointer<PrintOptionsDialog> printOptionsDialog_;
  QPointer<HelpWindow> helpWindow_;
  QPointer<DriveAccountWindow> accountWindow_;
  QPointer<HistoryOptionsDialog> historyOptions_;
  QPointer<HistoryWindow> historyChart_;
  QPointer<LargestFilesWindow> largestWindow_;
  QPointer<FileTypesWindow> typesWindow_;
  PrintJob* printJob_ = nullptr;  // a child of the window
  std::unique_ptr<RebuildRunner> runner_;
  MoveTrace* trace_ = nullptr;  // a child of the window
  std::unique_ptr<ScanHistory> history_;  // GUI thread; its writer thread stores the scans
  DriveBox driveList_;
  // The dump the window was started on; it stays in the drive box, first, for the run.
  std::shared_ptr<DumpSource> dump_;
  int driveFieldHeight_ = 0;
  int rebuildsDone_ = 0;
  int rebuildsFailed_ = 0;
  int rebuildsRefused_ = 0;
  bool rebuildQueued_ = false;
  bool closing_ = false;  // no new scan may start once the window is closing
  bool messagesToStderr_ = false;
  EntryDialogs entryDialogs_;
  QTimer frameWait_;    // polls for the window manager's frame after the first show
  QRect wantedOuter_;   // what ShowWithOuterGeometry was asked for
  bool wantedPosition_ = false;
  int frameChecks_ = 0;
};

// The chart font's metrics and the scroll bar's width, as the layout uses them.
LayoutMetrics ToLayoutMetrics(const ChartFontMetrics& font);

}  // namespace sorvane
