/*
 * Prints a headless scan of one directory as tab-separated lines of size and name in the shown
 * order, then a total line. It also reports on stderr how many directories could not be read.
 */
#include "shell/list_command.h"

#include <cstdio>
#include <string>

#include "settings/settings_records.h"
#include "shell/headless_port.h"
#include "usage/drives.h"
#include "usage/main_controller.h"

namespace sorvane {

int RunListCommand(const CommandLine& cl) {
  Settings settings;
  settings.apparentSize = cl.apparentSize;
  if (cl.freeSpace) settings.labels.flags |= kFreeSpaceSlice;
  HeadlessPort port;
  MainController controller(settings, port);
  controller.SetScanThreads(cl.threads);
  SystemDriveSource drives;
  // StartHeadless returning a non-negative status ends the command with that status. Only a
  // negative one goes on to printing.
  if (const int status = StartHeadless(controller, port, cl.directory, drives); status >= 0) return status;

  const UsageView& view = controller.View();
  std::string out;
  for (const DirNode* entry : view.shown->order) {
    // The self entry stands for the shown directory's own files, so it prints ownBytes under the
    // name <files> rather than a subtree size.
    const bool isSelf = entry == view.self;
    out += std::to_string(isSelf ? view.shown->ownBytes : entry->treeBytes);
    out += '\t';
    out += isSelf ? std::string("<files>") : FsName(*entry);
    out += '\n';
  }
  out += "total\t" + std::to_string(view.root->treeBytes) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  const std::uint64_t unreadable = controller.Control().UnreadableDirs();
  if (unreadable == 1) std::fprintf(stderr, "sorvane: 1 directory could not be read\n");
  if (unreadable > 1)
    std::fprintf(stderr, "sorvane: %llu directories could not be read\n", static_cast<unsigned long long>(unreadable));
  // The exit status is 1 when the buffered output cannot be flushed to stdout.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
