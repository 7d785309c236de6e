#pragma once
// The main window's state and every rule that moves the display, without a window.
//
// Rebuilds are split in three so the window never scans on its own thread: Begin* (GUI
// thread) takes what the scan needs from the state; RunRebuild (a worker) builds a private
// tree nobody else can reach; FinishRebuild (GUI thread) adopts it. ScanTree and
// RescanDirectory run the three steps in a row for the command line and tests.
//
// While a rebuild runs, navigation (SelectEntry, DescendInto, GoToParent, GoToRoot) and
// RescanDirectory are ignored; a drive change, Rescan Disk or a new look (RequestRefresh)
// edit the state and cancel the running rebuild, and the next paint starts a fresh one.
// A full rebuild leaves the previous tree in view, whole, until it adopts the new one; a
// navigation therefore leaves the view's self naming the record on display.

#include <cstdint>
#include <memory>
#include <string>

#include "settings/settings_records.h"
#include "usage/alloc_node.h"
#include "usage/dir_node.h"
#include "usage/drives.h"
#include "usage/scan_control.h"
#include "usage/scanner.h"

namespace sorvane {

// What the controller asks of its window. Every call comes on the GUI thread.
class MainWindowPort : public AllocFailureReporter {
 public:
  virtual void Invalidate() = 0;
  virtual void OpenFilesWindow() = 0;  // for MainState::filesPath
  virtual void OpenProgress() = 0;
  virtual void CloseProgress() = 0;
  virtual void SetProgressPath(const std::string& path) = 0;
};

struct MainState {
  std::string driveString;        // mount point of the drive to show
  std::string currentPath = "/";  // "/" or "/a/b/", below the drive
  // The place the tree in view describes. A rebuild keeps the previous tree on display
  // until it adopts the new one, so the path line, the size line, the pie and the legend
  // always describe the same directory; with no tree yet these are empty.
  std::string shownDrive;
  std::string shownPath;
  std::string filesPath;          // the Files window's directory, in the same form
  bool refresh = true;            // the next paint rebuilds
  UsageView view;                 // the main view
  // The free space of freeSpaceDrive as the last rebuild measured it: asking a stale network
  // mount on every paint would hang the window.
  FreeSpace freeSpace;
  std::string freeSpaceDrive;
};

struct RebuildJob {
  enum class Kind { Full, InPlace };
  Kind kind = Kind::Full;
  std::string scanText;
  std::string mountPoint;
  std::string currentPath;  // below mountPoint: the place the tree will describe
  bool freeSpaceEntry = false;
  ScanOptions options;
  // Written by the worker, read by the GUI thread after the worker has finished.
  DirNode* root = nullptr;
  OpStatus status = OpStatus::Done;
  FreeSpace freeSpace;

  RebuildJob() = default;
  RebuildJob(const RebuildJob&) = delete;
  RebuildJob& operator=(const RebuildJob&) = delete;
  ~RebuildJob();
};

// A free-space entry holding the drive's free bytes (GetFreeSpace); its parent is left to
// the caller. Throws std::bad_alloc.
DirNode* MakeFreeSpaceEntry(std::uint64_t freeBytes);

class MainController {
 public:
  MainController(Settings& settings, MainWindowPort& port) : settings_(settings), port_(port) {}

  const MainState& State() const { return state_; }
  UsageView& View() { return state_.view; }
  ScanControl& Control() { return control_; }
  void SetScanThreads(unsigned threads) { threads_ = threads; }

  // The directory on display: mount point joined with the current path.
  std::string ScanText() const;

  // Sets the drive at start-up (no rebuild is running yet).
  void SetStartPlace(const std::string& driveString, const std::string& currentPath);

  void ScanTree();
  void RescanDirectory();

  bool Rebuilding() const { return rebuilding_; }
  // A rebuild runs or is about to: the display is on its way out, and moves aimed at it
  // are ignored.
  bool DisplayReplaced() const;
  // Null when a rebuild already runs (or, in place, when nothing is shown yet).
  std::unique_ptr<RebuildJob> BeginScanTree();
  std::unique_ptr<RebuildJob> BeginRescanDirectory();
  static void RunRebuild(RebuildJob& job, ScanControl& control);
  void FinishRebuild(std::unique_ptr<RebuildJob> job);

  void SelectEntry(std::uint32_t position);
  void DescendInto(DirNode& record);
  void GoToParent();
  void GoToRoot();

  // A readable drive chosen in the drive box.
  void ChangeDrive(const std::string& mountPoint);
  void RescanDisk();
  // Labelling or font changed: redraw from a fresh rebuild.
  void RequestRefresh();

 private:
  // Takes what a scan needs from the state, opens the progress window, marks the rebuild.
  std::unique_ptr<RebuildJob> StartJob(RebuildJob::Kind kind);
  void MarkForRebuild();
  ScanOptions CurrentScanOptions() const;

  Settings& settings_;
  MainWindowPort& port_;
  MainState state_;
  ScanControl control_;
  unsigned threads_ = 0;
  bool rebuilding_ = false;
};

}  // namespace sorvane
