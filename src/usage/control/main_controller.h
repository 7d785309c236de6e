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
// A refresh behind a display served from memory never holds up the next move: the window
// abandons it (AbandonRefresh) and shows the move at once.
// A full rebuild leaves the previous tree in view, whole, until it adopts the new one; a
// navigation therefore leaves the view's self naming the record on display.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "settings/settings_records.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/dir_node.h"
#include "usage/tree/link_ledger.h"
#include "usage/control/retained_files.h"
#include "usage/drives/drives.h"
#include "usage/dump/dump_source.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner.h"

namespace sorvane {

// What the controller asks of its window. Every call comes on the GUI thread.
struct RebuildJob;

class MainWindowPort : public AllocFailureReporter {
 public:
  virtual void Invalidate() = 0;
  // The display shows another directory or another order: the legend is refilled.
  virtual void Adopted() {}
  virtual void OpenFilesWindow() = 0;  // for MainState::filesPath
  virtual void OpenProgress() = 0;
  virtual void CloseProgress() = 0;
  virtual void SetProgressPath(const std::string& path) = 0;
  // A scan landed in the tree on display: top is the subtree it made, whole and adopted.
  virtual void ScanLanded(const RebuildJob& job, const DirNode& top) { (void)job, (void)top; }
  // A dump could not be read: message names the file and the byte where it went wrong.
  virtual void ReportBadDump(const std::string& message) { (void)message; }
};

struct MainState {
  // Mount point of the drive to show; with a dump on display, the path the dump describes.
  std::string driveString;
  std::string currentPath = "/";  // "/" or "/a/b/", below the drive
  // The place the tree in view describes. A rebuild keeps the previous tree on display
  // until it adopts the new one, so the path line, the size line, the pie and the legend
  // always describe the same directory; with no tree yet these are empty.
  std::string shownDrive;
  std::string shownPath;
  // The place of the retained tree's root: the widest rebuild on the drive. A move within
  // it is shown at once from its records.
  std::string retainedDrive;
  std::string retainedPath;
  std::string filesPath;          // the Files window's directory, in the same form
  bool refresh = true;            // the next paint rebuilds
  UsageView view;                 // the main view
  // The free space of freeSpaceDrive as the last rebuild measured it: asking a stale network
  // mount on every paint would hang the window.
  FreeSpace freeSpace;
  std::string freeSpaceDrive;
};

struct RebuildJob {
  // Full: a new tree for the place on display. InPlace: a fresh subtree for target, a
  // record of the retained tree, shown by a Rescan command (with the progress window) or
  // refreshing a move served from memory (in the background).
  enum class Kind { Full, InPlace };
  Kind kind = Kind::Full;
  bool background = false;
  DirNode* target = nullptr;      // InPlace; only compared and written on the GUI thread
  std::uint64_t generation = 0;   // an InPlace result is taken only if nothing changed since
  std::string scanText;
  std::string mountPoint;
  std::string currentPath;  // below mountPoint: the place the tree will describe
  bool freeSpaceEntry = false;
  ScanOptions options;
  std::shared_ptr<const DumpSource> dump;  // the tree comes from this dump, not the disk
  // elsewhere is set on the GUI thread before the worker starts; the worker writes credited.
  LinkLedger links;
  // Written by the worker: the largest files and the types its scan met.
  FileCensus census;
  // The job's scan reports to this and is cancelled through it; shared with the worker,
  // which may outlive the controller's interest in the job.
  std::shared_ptr<ScanControl> control;
  // Written by the worker, read by the GUI thread after the worker has finished.
  DirNode* root = nullptr;
  OpStatus status = OpStatus::Done;
  std::string error;     // BadInput: what is wrong with the dump
  std::string dumpRoot;  // the path the dump describes
  FreeSpace freeSpace;

  RebuildJob() = default;
  RebuildJob(const RebuildJob&) = delete;
  RebuildJob& operator=(const RebuildJob&) = delete;
  ~RebuildJob();
};

// A file of the Files window's directory that went to the trash.
struct TrashedFile {
  std::string drive;
  std::string place;        // its directory below drive: "/" or "/a/b/"
  std::string shownName;    // as a record names its largest file
  std::uint64_t bytes = 0;  // its size as the listing counted it
  bool lastLink = true;     // false: other hard links keep its blocks, and nothing is freed
  // The directory's largest file once it has gone, as its listing tells.
  std::string largestName;
  std::uint64_t largestBytes = 0;
  std::string name;  // the listing's bytes, when they differ from shownName
};

// A tree rooted below the drive's root is named after its directory, the last name of
// currentPath ("/a/b/" names it "b"), as a record of that directory would be; at the
// drive's root it keeps kRootName.
void NameAfterPath(DirNode& root, const std::string& currentPath, bool lowerCase);

// A free-space entry holding the drive's free bytes (GetFreeSpace); its parent is left to
// the caller. Throws std::bad_alloc.
DirNode* MakeFreeSpaceEntry(std::uint64_t freeBytes);

class MainController {
 public:
  MainController(Settings& settings, MainWindowPort& port) : settings_(settings), port_(port) {}

  const MainState& State() const { return state_; }
  UsageView& View() { return state_.view; }
  // The control of the rebuild running, or of the last or next one.
  ScanControl& Control() { return *control_; }
  // The largest files and the types of the retained tree.
  const RetainedFiles& Files() const { return files_; }
  const ScanControl& Control() const { return *control_; }
  void SetScanThreads(unsigned threads) { threads_ = threads; }
  // How many largest files each scan keeps (KeptFiles); by default kKeptFilesCap.
  void SetKeptFiles(std::size_t cap, std::size_t keepAtLeast) { keptCap_ = cap, keepAtLeast_ = keepAtLeast; }

  // The directory on display: mount point joined with the current path.
  std::string ScanText() const;

  // Sets the drive at start-up (no rebuild is running yet); with a dump, the dump is shown
  // and driveString is the path it describes.
  void SetStartPlace(const std::string& driveString, const std::string& currentPath,
                     std::shared_ptr<DumpSource> dump = nullptr);

  void ScanTree();
  void RescanDirectory();

  // A rebuild with the progress window runs.
  bool Rebuilding() const { return rebuilding_; }
  // A rescan runs behind a display served from memory.
  bool Refreshing() const { return refreshing_; }
  // A rebuild runs or is about to: the display is on its way out, and moves aimed at it
  // are ignored.
  bool DisplayReplaced() const;
  // The user stopped a rebuild that had nothing to fall back to: no tree is on display.
  // A rescan command (RescanDirectory, RescanDisk) scans the place again.
  bool StoppedEmpty() const { return stoppedEmpty_; }
  // Null when a rebuild already runs (or, in place, when nothing is shown yet).
  std::unique_ptr<RebuildJob> BeginScanTree();
  std::unique_ptr<RebuildJob> BeginRescanDirectory();
  static void RunRebuild(RebuildJob& job, ScanControl& control);
  void FinishRebuild(std::unique_ptr<RebuildJob> job);

  void SelectEntry(std::uint32_t position);
  void DescendInto(DirNode& record);
  void GoToParent();
  void GoToRoot();

  // The refresh running is no longer wanted, and nothing waits for it: it is cancelled,
  // and its job is dropped by whoever holds it (FinishRebuild ignores it). The next
  // rebuild reports to a fresh control, so the old job's scan can stop in its own time.
  void AbandonRefresh();
  // The user's Stop: the running rebuild ends and the display stays where it was.
  void StopRebuild();
  // The record on display under name (the listing's bytes) while the display still shows
  // drive and place ("/" or "/a/b/") and is not being replaced; the self entry for an empty
  // name; else null. Records may go whenever the event loop runs (a refresh lands), so an
  // action that asked the user something finds its entry again here.
  DirNode* ShownEntry(const std::string& drive, const std::string& place, std::string_view name) const;
  // The folder of the retained tree at drive and place ("/" or "/a/b/"), or null.
  const DirNode* RetainedFolder(const std::string& drive, const std::string& place) const {
    return RetainedNodeAt(drive, place);
  }
  // Takes an entry of the shown record out of the tree (it went to the trash): every
  // ancestor shrinks by its size, and the display is shown again and refreshed.
  void RemoveEntry(DirNode& entry);
  // A file went to the trash from the Files window: its directory's record, when the
  // retained tree holds it, and every ancestor shrink by what it freed; the display is
  // shown again and refreshed when that directory lies within it (unless a rebuild is
  // already on its way).
  void FileTrashed(const TrashedFile& file);

  // A readable drive chosen in the drive box; a dump on display gives way to it.
  void ChangeDrive(const std::string& mountPoint);
  // Shows a dump in place of a drive, at its top directory. A dump not read before takes
  // its root name, and with it the drive string, from its first rebuild.
  void ShowDump(std::shared_ptr<DumpSource> dump);
  // The dump on display, or null while a drive is.
  const std::shared_ptr<DumpSource>& Dump() const { return dump_; }
  void RescanDisk();
  // Labelling or font changed: the display is shown again from the retained tree and
  // rescanned behind it, as after a move, whatever refreshOnMove says (lower case and the
  // free-space entry are made by the scan). Without a retained tree it is a full rebuild.
  void RequestRefresh();

 private:
  // Takes what a scan needs from the state, opens the progress window unless the job runs
  // in the background, marks the rebuild.
  std::unique_ptr<RebuildJob> StartJob(RebuildJob::Kind kind, bool background);
  std::unique_ptr<RebuildJob> StartInPlace(DirNode& target, bool background);
  void MarkForRebuild();
  ScanOptions CurrentScanOptions() const;
  // The record of the retained tree that the current path names, or null.
  DirNode* RetainedNode() const { return RetainedNodeAt(state_.driveString, state_.currentPath); }
  DirNode* RetainedNodeAt(const std::string& drive, const std::string& path) const;
  // Makes node the record on display and orders its entries.
  void ShowRetained(DirNode& node);
  void AdoptSubtree(RebuildJob& job);

  Settings& settings_;
  MainWindowPort& port_;
  MainState state_;
  std::shared_ptr<ScanControl> control_ = std::make_shared<ScanControl>();
  unsigned threads_ = 0;
  std::size_t keptCap_ = kKeptFilesCap;
  std::size_t keepAtLeast_ = 0;
  std::shared_ptr<DumpSource> dump_;
  bool rebuilding_ = false;
  bool refreshing_ = false;
  bool fullRescan_ = false;   // the next rebuild scans, even where the retained tree reaches
  bool userStopped_ = false;
  bool stoppedEmpty_ = false;
  bool forceRefresh_ = false;  // the next display from memory is rescanned behind it
  std::uint64_t generation_ = 0;
  TreeLinks links_;  // where the retained tree credits its hard-linked files
  RetainedFiles files_;
};

}  // namespace sorvane
