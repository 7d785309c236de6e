#include "shell/headless_port.h"

namespace sorvane {

int StartHeadless(MainController& controller, HeadlessPort& port, const std::string& directory,
                  DriveSource& drives) {
  const StartResult start = StartDrive(directory, drives);
  if (!start.place) {
    std::fprintf(stderr, "%s\n", start.error.c_str());
    return 2;
  }
  controller.SetStartPlace(start.place->driveString, start.place->currentPath);
  controller.ScanTree();
  return port.allocFailed ? 1 : -1;
}

}  // namespace sorvane
