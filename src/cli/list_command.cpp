#include "cli/list_command.h"

#include <cstdio>
#include <string>

#include "settings/settings_records.h"
#include "cli/headless_port.h"
#include "cli/history_command.h"
#include "io/line_escape.h"
#include "cli/listing_line.h"
#include "usage/drives/drives.h"
#include "usage/control/main_controller.h"

namespace sorvane {

int RunListCommand(const CommandLine& cl) {
  // Scripts read names as the file system gives them, and the free space only on request.
  Settings settings = ScriptSettings(cl);
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
  HeadlessPort port;
  MainController controller(settings, port);
  SystemDriveSource drives;
  if (const int status = StartHeadless(controller, port, cl, drives); status >= 0) return status;

  const UsageView& view = controller.View();
  std::optional<DirChanges> changes;
  if (!cl.since.empty()) {
    std::string error;
    changes = ChangesSince(cl, controller, settings, error);
    if (!changes) {
      std::fprintf(stderr, "sorvane: --since %s: %s\n", Escaped(cl.since).c_str(), error.c_str());
      return 2;
    }
  }
  std::string out;
  for (const DirNode* entry : view.shown->order) {
    const bool isSelf = entry == view.self;
    const std::uint64_t bytes = isSelf ? view.shown->ownBytes : entry->treeBytes;
    const std::string_view name = isSelf ? std::string_view("<files>") : std::string_view(FsName(*entry));
    if (changes) AppendChangeLine(out, bytes, ChangeOf(*changes, *entry, isSelf), name);
    else AppendEntryLine(out, bytes, name);
  }
  if (changes) {
    for (const StoredEntry& gone : changes->gone) AppendGoneLine(out, gone.bytes, gone.name);
    AppendTotalLine(out, view.shown->treeBytes, &changes->total);
  } else {
    AppendTotalLine(out, view.shown->treeBytes);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  NameUnreadable(controller);
  ReportUnreadable(controller.Control().UnreadableDirs());
  ReportExcluded(controller.Control().ExcludedEntries());
  RecordIfAsked(cl, controller, settings);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
