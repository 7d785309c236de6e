#pragma once
// A main controller's window that asks nothing, for tests that drive a controller alone.

#include "usage/control/main_controller.h"

namespace sorvane::test {

struct QuietPort : MainWindowPort {
  void Invalidate() override {}
  void OpenFilesWindow() override {}
  void OpenProgress() override {}
  void CloseProgress() override {}
  void SetProgressPath(const std::string&) override {}
  void ReportAllocFailure() override {}
};

}  // namespace sorvane::test
