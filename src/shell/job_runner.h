#pragma once
// Runs one scan job at a time on a worker thread and hands the finished job back on the
// GUI thread, so no window ever scans on its own thread.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "usage/scan/scan_control.h"

namespace sorvane {

template <class Job>
class JobRunner : public QObject {
 public:
  using Run = void (*)(Job&, ScanControl&);
  using Done = std::function<void(std::unique_ptr<Job>)>;

  JobRunner(ScanControl& control, Run run, Done done) : control_(control), run_(run), done_(std::move(done)) {}
  // Cancels a running job and waits for its worker: quick, a scan stops at its next entry.
  // A job finished but not yet delivered goes with the runner.
  ~JobRunner() override {
    if (worker_.joinable()) {
      control_.Cancel();
      worker_.join();
    }
  }

  void Start(std::unique_ptr<Job> job) {
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, job = std::move(job)]() mutable {
      run_(*job, control_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = std::move(job);
      }
      // Queued on the runner: a runner destroyed first takes the call with it.
      QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    });
  }

  bool Running() const { return worker_.joinable(); }

 private:
  void Deliver() {
    std::unique_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job = std::move(finished_);
    }
    if (worker_.joinable()) worker_.join();
    if (job) done_(std::move(job));
  }

  ScanControl& control_;
  Run run_;
  Done done_;
  std::thread worker_;
  std::mutex mutex_;
  // Written by the worker when it is done, taken by the GUI thread in Deliver.
  std::unique_ptr<Job> finished_;
};

}  // namespace sorvane
