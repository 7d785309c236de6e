#pragma once
// The main window's rebuilds on their worker thread. One worker lives at a time; a job is
// handed back on the GUI thread when its worker is done, unless it was abandoned.
//
// Who owns what: a job, and the private tree its scan builds, belong to its worker from
// Start until the worker hands it over under mutex_; then to the GUI thread, which takes
// it in Deliver. The worker reads only what Begin* wrote into the job before Start and
// never reaches a record of the retained tree (a job's target is only compared, on the
// GUI thread). An abandoned job dies on its worker, tree and all, and is never delivered.
// The job's ScanControl is shared: the worker's scan writes it, the GUI reads and cancels.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "usage/control/main_controller.h"

namespace sorvane {

class RebuildRunner : public QObject {
 public:
  using Done = std::function<void(std::unique_ptr<RebuildJob>)>;

  explicit RebuildRunner(Done done) : done_(std::move(done)) {}
  // Cancels the job running and waits for its worker: quick, a scan stops at its next
  // entry. A job finished but not yet delivered, or waiting to start, goes with the runner.
  ~RebuildRunner() override;

  // Runs the job on a worker. While an abandoned worker is still on its way out the job
  // waits for it, so that no more than one fresh tree is ever being built.
  void Start(std::unique_ptr<RebuildJob> job);
  // The job running or waiting is no longer wanted. Never waits: the running one is
  // cancelled and its worker frees what it built and ends on its own.
  void Abandon();

 private:
  void Launch(std::unique_ptr<RebuildJob> job);
  // On the GUI thread, once the worker is done with its job.
  void Deliver();

  Done done_;
  std::thread worker_;
  std::shared_ptr<ScanControl> workerControl_;  // the running job's, for the destructor
  std::unique_ptr<RebuildJob> waiting_;         // started while an abandoned worker ran
  std::mutex mutex_;
  // Both guarded by mutex_. The worker hands its job over in finished_ unless abandoned_
  // is set, in which case it drops the job itself.
  bool abandoned_ = false;
  std::unique_ptr<RebuildJob> finished_;
};

}  // namespace sorvane
