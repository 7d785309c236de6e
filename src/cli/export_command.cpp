#include "cli/export_command.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/headless_port.h"
#include "cli/history_command.h"
#include "io/line_escape.h"
#include "usage/control/current_path.h"
#include "usage/drives/drives.h"
#include "usage/dump/dump_writer.h"
#include "usage/tree/alloc_node.h"

namespace sorvane {

int RunExportCommand(const CommandLine& cl) {
  const Settings settings = CommandSettings(cl);
  SystemDriveSource drives;
  const StartResult start = StartDrive(cl.directory, drives);
  if (!start.place) {
    std::fprintf(stderr, "%s\n", start.error.c_str());
    return 2;
  }
  const std::string path = JoinDrivePath(start.place->driveString, start.place->currentPath);
  const std::shared_ptr<const ExclusionRules> rules =
      MakeExclusionRules(settings.excludePatterns, settings.excludeCaches);
  ExportOptions options;
  options.exclude = rules.get();
  options.timestamp = std::time(nullptr);
  options.threads = cl.threads;
  std::unique_ptr<DirTreeSink> tree;
  if (WantsExportTree(cl, settings)) {
    tree = std::make_unique<DirTreeSink>(settings.apparentSize);
    options.tree = tree.get();
  }

  OutputFile out(cl.outputFile);
  if (!out.Open()) {
    std::fprintf(stderr, "sorvane: %s\n", out.ErrorLine().c_str());
    return 2;
  }
  ScanControl control;
  std::string error;
  const ExportOutcome outcome = ExportTree(path, out, options, control, error);
  if (outcome.status == ExportStatus::OutOfMemory) {
    // out is dropped uncommitted: its temporary goes with it.
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    return 1;
  }
  if (!outcome) {
    std::fprintf(stderr, "sorvane: cannot read '%s': %s\n", Escaped(path).c_str(), error.c_str());
    return 2;
  }
  if (!out.Commit()) {
    std::fprintf(stderr, "sorvane: %s\n", out.ErrorLine().c_str());
    return 2;
  }
  ReportUnreadable(control.UnreadableDirs());
  ReportExcluded(control.ExcludedEntries());
  RecordExport(cl, *start.place, settings, tree ? tree->Root() : nullptr);
  return 0;
}

}  // namespace sorvane
