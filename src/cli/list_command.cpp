#include "cli/list_command.h"

#include <cstdio>
#include <string>

#include "settings/settings_records.h"
#include "cli/headless_port.h"
#include "cli/listing_line.h"
#include "usage/drives/drives.h"
#include "usage/control/main_controller.h"

namespace sorvane {

int RunListCommand(const CommandLine& cl) {
  Settings settings = CommandSettings(cl);
  // Scripts read names as the file system gives them, and the free space only on request.
  settings.labels.flags &= static_cast<std::uint16_t>(~(kLowerCase | kFreeSpaceSlice));
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
  HeadlessPort port;
  MainController controller(settings, port);
  SystemDriveSource drives;
  if (const int status = StartHeadless(controller, port, cl, drives); status >= 0) return status;

  const UsageView& view = controller.View();
  std::string out;
  for (const DirNode* entry : view.shown->order) {
    const bool isSelf = entry == view.self;
    AppendEntryLine(out, isSelf ? view.shown->ownBytes : entry->treeBytes, isSelf ? "<files>" : FsName(*entry));
  }
  AppendTotalLine(out, view.shown->treeBytes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  NameUnreadable(controller);
  ReportUnreadable(controller.Control().UnreadableDirs());
  ReportExcluded(controller.Control().ExcludedEntries());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
