#pragma once
// The Files window's state and rules, without a window: which directory it lists, the
// files view, and the one correction of the entry count after each scan.
//
// As with the main view, a scan is split in three so that the window never lists on its
// own thread: BeginScan (GUI thread) releases the old listing and hands out a job;
// RunScan (a worker) fills the job's private view; FinishScan (GUI thread) adopts it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "usage/tree/dir_node.h"
#include "usage/dump/dump_source.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner.h"
#include "usage/tree/size_order.h"

namespace sorvane {

struct FilesJob {
  std::string path;
  ScanOptions options;
  std::shared_ptr<const DumpSource> dump;  // files from this dump, at place, not the disk
  std::string place;
  std::string error;  // BadInput: what is wrong with the dump
  // Filled by the worker; read by the GUI thread only after the worker has finished.
  UsageView view;
  OpStatus status = OpStatus::Done;
};

class FilesController {
 public:
  // The directory to list (mount point joined with the Files-window path). The next
  // BeginScan lists it, whatever was listed before.
  void SetDirectory(std::string path);
  // The directory place ("/" or "/a/b/") of a dump instead; path is what it is shown as.
  void SetDumpDirectory(std::string path, std::shared_ptr<const DumpSource> dump, std::string place);
  const std::string& Directory() const { return directory_; }
  // A dump's directory is listed, not one on disk.
  bool FromDump() const { return dump_ != nullptr; }

  // The files view: empty while a scan runs, after a failed one, and before the first.
  const UsageView& View() const { return view_; }
  bool ScanPending() const { return scanPending_; }
  bool Scanning() const { return scanning_; }

  // Null when no scan is pending.
  std::unique_ptr<FilesJob> BeginScan(const ScanOptions& options);
  static void RunScan(FilesJob& job, ScanControl& control);
  // Adopts the job's listing. A scan that found files leaves the root's entryCount one
  // above the number of files; it is lowered here, once, so the pie sees only files.
  OpStatus FinishScan(std::unique_ptr<FilesJob> job);
  // Forgets a job that will never be finished (its window went away or moved on).
  void AbandonScan() { scanning_ = false; }

  // The file listed under name (the listing's bytes); null while a listing runs or waits,
  // or when no listed file has that name. Records go whenever a listing is adopted, so an
  // action that asked the user something finds its file again here.
  const DirNode* FileNamed(std::string_view name) const;
  // Takes the file listed under name out of the listing (it went to the trash): the total
  // shrinks by its size and the order is built again (out of memory there, the listing is
  // emptied). False when there is no such file.
  bool RemoveFile(std::string_view name);
  // The first-listed largest file of the listing, or none (empty name, 0 bytes).
  std::pair<std::string, std::uint64_t> LargestFile() const;

 private:
  std::string directory_;
  std::shared_ptr<const DumpSource> dump_;
  std::string place_;
  UsageView view_;
  bool scanPending_ = false;
  bool scanning_ = false;
};

}  // namespace sorvane
