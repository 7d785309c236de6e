#include "shell/rebuild_runner.h"

namespace sorvane {

RebuildRunner::~RebuildRunner() {
  if (worker_.joinable()) {
    control_.Cancel();
    worker_.join();
  }
}

void RebuildRunner::Start(std::unique_ptr<RebuildJob> job) {
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, job = std::move(job)]() mutable {
    MainController::RunRebuild(*job, control_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = std::move(job);
    }
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
  });
}

void RebuildRunner::Deliver() {
  std::unique_ptr<RebuildJob> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job = std::move(finished_);
  }
  if (worker_.joinable()) worker_.join();
  if (job) done_(std::move(job));
}

}  // namespace sorvane
