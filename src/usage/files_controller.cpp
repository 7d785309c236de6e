#include "usage/files_controller.h"

#include <new>

#include "usage/file_listing.h"

namespace sorvane {

void FilesController::SetDirectory(std::string path) {
  directory_ = std::move(path);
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
  return job;
}

void FilesController::RunScan(FilesJob& job, ScanControl& control) {
  job.status = ScanFiles(job.view, job.path, job.options, control);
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

}  // namespace sorvane
