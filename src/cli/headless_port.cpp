#include "cli/headless_port.h"

namespace sorvane {

void ReportUnreadable(std::uint64_t unreadable) {
  if (unreadable == 1) std::fprintf(stderr, "sorvane: 1 directory could not be read\n");
  if (unreadable > 1)
    std::fprintf(stderr, "sorvane: %llu directories could not be read\n", static_cast<unsigned long long>(unreadable));
}

void ApplyCommandLine(const CommandLine& cl, Settings& settings) {
  if (cl.apparentSize) settings.apparentSize = true;
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
}

int StartHeadless(MainController& controller, HeadlessPort& port, const CommandLine& cl, DriveSource& drives) {
  controller.SetScanThreads(cl.threads);
  const StartResult start = StartDrive(cl.directory, drives);
  if (!start.place) {
    std::fprintf(stderr, "%s\n", start.error.c_str());
    return 2;
  }
  controller.SetStartPlace(start.place->driveString, start.place->currentPath);
  controller.ScanTree();
  return port.allocFailed ? 1 : -1;
}

}  // namespace sorvane
