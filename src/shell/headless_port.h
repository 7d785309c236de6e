#pragma once
// The main controller's window calls, for runs without a window.

#include <cstdio>

#include "usage/main_controller.h"

namespace sorvane {

class HeadlessPort : public MainWindowPort {
 public:
  void Invalidate() override {}
  void OpenFilesWindow() override {}
  void OpenProgress() override {}
  void CloseProgress() override {}
  void SetProgressPath(const std::string&) override {}
  void ReportAllocFailure() override {
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    allocFailed = true;
  }
  bool allocFailed = false;
};

// Starts the controller where the window would start (StartDrive) and runs the first
// rebuild. Returns the exit status to leave with, or -1 to go on: 2 for a bad directory
// (the error is printed), 1 when memory ran out.
int StartHeadless(MainController& controller, HeadlessPort& port, const std::string& directory,
                  DriveSource& drives);

}  // namespace sorvane
