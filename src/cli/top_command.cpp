#include "cli/top_command.h"

#include <cstdio>
#include <string>

#include "cli/headless_port.h"
#include "cli/listing_line.h"
#include "io/line_escape.h"
#include "usage/control/main_controller.h"
#include "usage/drives/drives.h"

namespace sorvane {
namespace {

// Scans the directory (or reads the dump) as --list does, keeping at least keep files.
// Returns the exit status to leave with, or -1 to go on.
int Scan(const CommandLine& cl, MainController& controller, HeadlessPort& port, std::size_t keep) {
  // The cap holds the floor no lower than the n-th largest file; ties with it stay.
  if (keep > 0) controller.SetKeptFiles(keep, keep);
  SystemDriveSource drives;
  return StartHeadless(controller, port, cl, drives);
}

int Finish(const MainController& controller, const std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  NameUnreadable(controller);
  ReportUnreadable(controller.Control().UnreadableDirs());
  ReportExcluded(controller.Control().ExcludedEntries());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int RunTopCommand(const CommandLine& cl) {
  Settings settings = ScriptSettings(cl);
  HeadlessPort port;
  MainController controller(settings, port);
  if (const int status = Scan(cl, controller, port, cl.topCount); status >= 0) return status;
  const DirNode& shown = *controller.View().shown;
  std::string out;
  std::size_t printed = 0;
  for (const KeptFile* file : controller.Files().Largest().Below(shown)) {
    if (printed++ == cl.topCount) break;
    AppendEntryLine(out, file->bytes, PathBelow(*file, shown));
  }
  return Finish(controller, out);
}

int RunTypesCommand(const CommandLine& cl) {
  Settings settings = ScriptSettings(cl);
  HeadlessPort port;
  MainController controller(settings, port);
  if (const int status = Scan(cl, controller, port, 0); status >= 0) return status;
  std::string out;
  if (const TypeTotals* types = controller.Files().TypesOf(*controller.View().shown)) {
    for (const TypeRow& row : types->Rows()) {
      AppendSize(out, row.count.bytes);
      out += '\t';
      out += std::to_string(row.count.files);
      out += '\t';
      if (row.extension.empty()) out += "(none)";
      else AppendEscaped(out, row.extension);
      out += '\n';
    }
  }
  return Finish(controller, out);
}

}  // namespace sorvane
