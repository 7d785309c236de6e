#include "cli/headless_port.h"

#include "settings/profile_store.h"
#include "settings/settings_location.h"
#include "settings/start_up_settings.h"

namespace sorvane {

void ReportUnreadable(std::uint64_t unreadable) {
  if (unreadable == 1) std::fprintf(stderr, "sorvane: 1 directory could not be read\n");
  if (unreadable > 1)
    std::fprintf(stderr, "sorvane: %llu directories could not be read\n", static_cast<unsigned long long>(unreadable));
}

void ApplyCommandLine(const CommandLine& cl, Settings& settings) {
  if (cl.apparentSize) settings.apparentSize = *cl.apparentSize;
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
}

Settings CommandSettings(const CommandLine& cl) {
  Settings settings;
  ReadStartUpSettings(ProfileStore(DefaultSettingsPath()), settings);
  ApplyCommandLine(cl, settings);
  return settings;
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
