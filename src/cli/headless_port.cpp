#include "cli/headless_port.h"

#include "io/line_escape.h"
#include "usage/control/current_path.h"
#include "usage/tree/unreadable_dirs.h"

#include "settings/profile_store.h"
#include "settings/settings_location.h"
#include "settings/start_up_settings.h"

namespace sorvane {

void NameUnreadable(const MainController& controller) {
  const MainState& state = controller.State();
  const DirNode* shown = state.view.shown;
  if (shown == nullptr) return;
  const std::string top = JoinDrivePath(state.shownDrive, state.shownPath);
  ForEachUnreadable(*shown, [&](const DirNode& dir) {
    const std::string reason = UnreadableReason(dir);
    std::fprintf(stderr, "sorvane: cannot read directory '%s'%s%s\n", Escaped(PathBelow(*shown, top, dir)).c_str(),
                 reason.empty() ? "" : ": ", reason.c_str());
    return true;
  });
}

void ReportUnreadable(std::uint64_t unreadable) {
  if (unreadable == 1) std::fprintf(stderr, "sorvane: 1 directory could not be read\n");
  if (unreadable > 1)
    std::fprintf(stderr, "sorvane: %llu directories could not be read\n", static_cast<unsigned long long>(unreadable));
}

void ReportExcluded(std::uint64_t excluded) {
  if (excluded == 1) std::fprintf(stderr, "sorvane: 1 entry was excluded\n");
  if (excluded > 1)
    std::fprintf(stderr, "sorvane: %llu entries were excluded\n", static_cast<unsigned long long>(excluded));
}

void ApplyCommandLine(const CommandLine& cl, Settings& settings) {
  if (cl.apparentSize) settings.apparentSize = *cl.apparentSize;
  settings.excludePatterns.insert(settings.excludePatterns.end(), cl.excludePatterns.begin(), cl.excludePatterns.end());
  if (cl.excludeCaches) settings.excludeCaches = true;
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
}

Settings CommandSettings(const CommandLine& cl) {
  Settings settings;
  ReadStartUpSettings(ProfileStore(DefaultSettingsPath()), settings);
  ApplyCommandLine(cl, settings);
  return settings;
}

Settings ScriptSettings(const CommandLine& cl) {
  Settings settings = CommandSettings(cl);
  settings.labels.flags &= static_cast<std::uint16_t>(~(kLowerCase | kFreeSpaceSlice));
  return settings;
}

int StartHeadless(MainController& controller, HeadlessPort& port, const CommandLine& cl, DriveSource& drives) {
  controller.SetScanThreads(cl.threads);
  if (!cl.importFile.empty()) {
    controller.ShowDump(std::make_shared<DumpSource>(cl.importFile, false));
    controller.ScanTree();
    if (port.badDump) return 2;
    return port.allocFailed ? 1 : -1;
  }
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
