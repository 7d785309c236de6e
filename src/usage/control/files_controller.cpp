#include "usage/control/files_controller.h"

#include <algorithm>
#include <new>

#include "usage/scan/file_listing.h"

namespace sorvane {

void FilesController::SetDirectory(std::string path) {
  directory_ = std::move(path);
  dump_.reset();
  place_.clear();
  scanPending_ = true;
}

void FilesController::SetDumpDirectory(std::string path, std::shared_ptr<const DumpSource> dump, std::string place) {
  directory_ = std::move(path);
  dump_ = std::move(dump);
  place_ = std::move(place);
  scanPending_ = true;
}

std::unique_ptr<FilesJob> FilesController::BeginScan(const ScanOptions& options) {
  if (!scanPending_) return nullptr;
  scanPending_ = false;
  scanning_ = true;
  view_.Clear();
  auto job = std::make_unique<FilesJob>();
  job->path = directory_;
  job->options = options;
  job->dump = dump_;
  job->place = place_;
  return job;
}

void FilesController::RunScan(FilesJob& job, ScanControl& control) {
  if (!job.dump) {
    job.status = ScanFiles(job.view, job.path, job.options, control);
    return;
  }
  job.status = ScanFilesWith(job.view, control, [&job, &control](UsageView& view) {
    const DumpRead read = job.dump->Read(view, job.place, DumpPart::Files, job.options, control);
    job.error = read.error;
    control.CountExcluded(read.excluded);
    return std::pair{read.status, read.count};
  });
}

OpStatus FilesController::FinishScan(std::unique_ptr<FilesJob> job) {
  scanning_ = false;
  // A newer directory was chosen while this one was listed: its scan comes next.
  if (scanPending_) return OpStatus::Cancelled;
  if (job->status != OpStatus::Done) return job->status;
  view_.Clear();
  std::swap(view_.root, job->view.root);
  std::swap(view_.self, job->view.self);
  std::swap(view_.shown, job->view.shown);
  if (view_.shown != nullptr && view_.shown->entryCount != 0) view_.shown->entryCount -= 1;
  return OpStatus::Done;
}

const DirNode* FilesController::FileNamed(std::string_view name) const {
  if (scanning_ || scanPending_ || view_.shown == nullptr) return nullptr;
  for (const DirNode* file = view_.shown->firstChild; file != nullptr; file = file->next)
    if (FsName(*file) == name) return file;
  return nullptr;
}

bool FilesController::RemoveFile(std::string_view name) {
  const DirNode* found = FileNamed(name);
  if (found == nullptr) return false;
  DirNode& dir = *view_.shown;
  DirNode* before = nullptr;
  for (DirNode* c = dir.firstChild; c != found; c = c->next) before = c;
  DirNode* file = before != nullptr ? before->next : dir.firstChild;
  (before != nullptr ? before->next : dir.firstChild) = file->next;
  if (dir.lastChild == file) dir.lastChild = before;
  file->next = nullptr;
  dir.treeBytes -= std::min(dir.treeBytes, file->treeBytes);
  dir.order.clear();
  FreeTree(file);
  // The order is built as after a listing, whose count holds one more than the files.
  const std::uint32_t files = dir.entryCount - 1;
  dir.entryCount = files == 0 ? 0 : files + 1;
  const OpStatus ordered = BuildOrder(view_, false);
  dir.entryCount = files;
  if (ordered != OpStatus::Done) view_.Clear();
  return true;
}

std::pair<std::string, std::uint64_t> FilesController::LargestFile() const {
  std::pair<std::string, std::uint64_t> largest;
  if (view_.shown == nullptr) return largest;
  for (const DirNode* file = view_.shown->firstChild; file != nullptr; file = file->next)
    if (file->treeBytes > largest.second) largest = {file->name, file->treeBytes};
  return largest;
}

}  // namespace sorvane
