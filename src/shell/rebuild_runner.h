#pragma once
// The main window's rebuilds on their worker.

#include "shell/job_runner.h"
#include "usage/control/main_controller.h"

namespace sorvane {

class RebuildRunner : public JobRunner<RebuildJob> {
 public:
  RebuildRunner(ScanControl& control, Done done) : JobRunner(control, &MainController::RunRebuild, std::move(done)) {}
};

}  // namespace sorvane
