#include "usage/control/files_controller.h"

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

}  // namespace sorvane
