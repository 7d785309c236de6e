#include "shell/rebuild_runner.h"

#include <sys/resource.h>
#include <unistd.h>

namespace sorvane {

namespace {
// The nice value of a refresh's threads: the lowest, though a busy machine still gives it
// a share.
constexpr int kBackgroundNice = 19;
}  // namespace

RebuildRunner::~RebuildRunner() {
  waiting_.reset();
  if (worker_.joinable()) {
    workerControl_->Cancel();
    worker_.join();
  }
}

void RebuildRunner::Start(std::unique_ptr<RebuildJob> job) {
  if (worker_.joinable()) {
    // Only an abandoned worker can still run here: a wanted one is delivered before the
    // controller begins another job. Its end, in Deliver, launches this one.
    waiting_ = std::move(job);
    return;
  }
  Launch(std::move(job));
}

void RebuildRunner::Launch(std::unique_ptr<RebuildJob> job) {
  workerControl_ = job->control;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = false;
  }
  worker_ = std::thread([this, job = std::move(job)]() mutable {
    // A refresh behind the display yields the processor to the window and the display
    // server, so a click never waits for a time slice; the scan threads it starts inherit
    // this. The thread ends with the job, so nothing has to be put back.
    if (job->background) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
    MainController::RunRebuild(*job, *job->control);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!abandoned_) finished_ = std::move(job);
    }
    job.reset();  // abandoned: its tree is freed here, off the GUI thread
    // Queued on the runner: a runner destroyed first takes the call with it.
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
  });
}

void RebuildRunner::Abandon() {
  waiting_.reset();
  if (!worker_.joinable()) return;
  workerControl_->Cancel();
  std::unique_ptr<RebuildJob> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    // Finished already, its delivery on the way: it is dropped here instead.
    finished = std::move(finished_);
  }
}

void RebuildRunner::Deliver() {
  std::unique_ptr<RebuildJob> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job = std::move(finished_);
  }
  // The worker has nothing left to do but return: this join is immediate.
  if (worker_.joinable()) worker_.join();
  workerControl_.reset();
  if (waiting_) Launch(std::move(waiting_));
  if (job) done_(std::move(job));
}

}  // namespace sorvane
