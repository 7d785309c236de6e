#pragma once
// Runs one rebuild at a time on a worker thread and hands the finished job back on the
// GUI thread, so the window never scans on its own thread.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "usage/main_controller.h"

namespace sorvane {

class RebuildRunner : public QObject {
 public:
  using Done = std::function<void(std::unique_ptr<RebuildJob>)>;

  RebuildRunner(ScanControl& control, Done done) : control_(control), done_(std::move(done)) {}
  // Cancels a running scan and waits for its worker: quick, the scan stops at its next entry.
  ~RebuildRunner() override;

  void Start(std::unique_ptr<RebuildJob> job);
  bool Running() const { return worker_.joinable(); }

 private:
  void Deliver();

  ScanControl& control_;
  Done done_;
  std::thread worker_;
  std::mutex mutex_;
  // Written by the worker when it is done, taken by the GUI thread in Deliver.
  std::unique_ptr<RebuildJob> finished_;
};

}  // namespace sorvane
