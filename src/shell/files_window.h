#pragma once
// "Sorvane: Files": the files lying directly in one directory as a pie of their own, with
// a list of their names beside it. Modeless; the main window keeps at most one. It lists
// the directory on a worker as soon as it is opened or given another directory; repaints
// only redraw.

#include <QDialog>
#include <QFont>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "chart/pie_chart.h"
#include "settings/settings_records.h"
#include "shell/entry_actions.h"
#include "shell/main_layout.h"
#include "usage/tree/alloc_node.h"
#include "usage/control/files_controller.h"
#include "usage/control/main_controller.h"
#include "usage/scan/scan_control.h"

class QLabel;
class QPushButton;

namespace sorvane {

class LegendModel;
class LegendView;
class ProgressWindow;
template <class Job>
class JobRunner;

struct FilesWindowSetup {
  const Settings* settings = nullptr;
  QFont chartFont;
  LayoutMetrics metrics;  // of the chart font
  unsigned scanThreads = 0;
  AllocFailureReporter* allocFailure = nullptr;  // told when a listing runs out of memory
  // A file went to the trash from the window: the main display shrinks with it.
  std::function<void(const TrashedFile&)> fileTrashed;
  QSize size;  // the size to open at; the template's (also the smallest) when empty or smaller
};

class FilesPieArea;

class FilesWindow : public QDialog {
 public:
  FilesWindow(const FilesWindowSetup& setup, QWidget* owner);
  ~FilesWindow() override;

  // Lists the directory at place ("/" or "/a/b/") below the mount point drive, dropping a
  // listing in progress.
  void ListDirectory(const std::string& drive, const std::string& place);
  // The directory place of a dump, shown as directory.
  void ListDumpDirectory(const std::string& directory, std::shared_ptr<const DumpSource> dump,
                         const std::string& place);
  void SetChartFont(const QFont& font, const LayoutMetrics& metrics);
  // The labelling settings changed: the sizes beside the names take the new unit.
  void LabelsChanged();

  const FilesController& Controller() const { return controller_; }
  LegendModel* LegendCodes() const { return legend_.get(); }
  LegendView* List() const { return list_; }
  QLabel* DirectoryLine() const { return directory_; }
  QPushButton* OkButton() const { return ok_; }
  FilesPieArea* PieArea() const { return pie_; }
  ProgressWindow* Progress() const { return progress_.get(); }
  // Listings adopted since the window was made.
  int ScansDone() const { return scansDone_; }
  // The directory listed, whole; its line shows it elided in the middle to fit.
  const QString& DirectoryPath() const { return directoryPath_; }

  // Told the window's new size whenever the user or the program resizes it.
  std::function<void(QSize)> resized;

  // The file at position of the listing's order, as the entry actions see it, or nothing.
  // Reads what its path names on disk now.
  std::optional<EntryTarget> FileAt(int position) const;
  // The file the list has selected (its order position), or -1.
  int ChosenPosition() const;
  void ShowFileMenu(int position, QPoint at);
  // How the actions ask and tell; tests answer for the user here.
  void SetEntryDialogs(EntryDialogs dialogs) { dialogs_ = std::move(dialogs); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows directory as the listed one and starts its listing.
  void ShowListing(const std::string& directory);
  void StartPendingScan();
  void ScanFinished(std::unique_ptr<FilesJob> job);
  // The template's places, with what the window has beyond the template's size given to
  // the list and the pie.
  void PlaceControls();
  void AddShortcuts();
  // Fills the list from the listing: its files, or "No Files".
  void ShowFiles();

  // The listing as the entry actions see it.
  class Files final : public EntryDisplay {
   public:
    explicit Files(FilesWindow& window) : window_(window) {}
    bool FromDump() const override;
    bool Replacing() const override;
    bool Shows(const EntryTarget& target) const override;
    void Trashed(const EntryTarget& target) override;

   private:
    FilesWindow& window_;
  };
  void ShowDirectoryText();

  const Settings& settings_;
  unsigned scanThreads_;
  AllocFailureReporter* allocFailure_;
  std::function<void(const TrashedFile&)> fileTrashed_;
  FilesController controller_;
  std::string drive_;  // where the listed directory is: empty for a dump's
  std::string place_;
  Files files_{*this};
  EntryDialogs dialogs_;
  ScanControl control_;  // before the runner, which may still use it while it goes
  std::unique_ptr<LegendModel> legend_;
  std::unique_ptr<JobRunner<FilesJob>> runner_;
  std::unique_ptr<ProgressWindow> progress_;
  QLabel* filesIn_ = nullptr;
  QLabel* directory_ = nullptr;
  LegendView* list_ = nullptr;
  FilesPieArea* pie_ = nullptr;
  QPushButton* ok_ = nullptr;
  QString directoryPath_;
  int scansDone_ = 0;
  bool scanQueued_ = false;
};

// Control 203: the drawing area of the Files window's pie.
class FilesPieArea : public QWidget {
 public:
  FilesPieArea(const FilesController& controller, const Settings& settings, LegendModel& legend, QWidget* parent);
  void SetChartFont(const QFont& font) { chartFont_ = font; }
  // The next paint refills the list from the pie it draws.
  void RequestLegendFill() { fillLegend_ = true; }
  const PieGeometry& Geometry() const { return geometry_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const FilesController& controller_;
  const Settings& settings_;
  LegendModel& legend_;
  QFont chartFont_;
  PieGeometry geometry_;
  bool fillLegend_ = false;
};

}  // namespace sorvane
