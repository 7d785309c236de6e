#include "cli/files_command.h"

#include <cstdio>
#include <string>

#include "cli/headless_port.h"
#include "cli/listing_line.h"
#include "usage/control/current_path.h"
#include "usage/drives/drives.h"
#include "usage/control/files_controller.h"

namespace sorvane {

int RunFilesCommand(const CommandLine& cl) {
  // Names as the file system gives them: the output is for scripts.
  const Settings settings = CommandSettings(cl);
  FilesController files;
  if (!cl.importFile.empty()) {
    files.SetDumpDirectory("/", std::make_shared<DumpSource>(cl.importFile, false), "/");
  } else {
    SystemDriveSource drives;
    const StartResult start = StartDrive(cl.directory, drives);
    if (!start.place) {
      std::fprintf(stderr, "%s\n", start.error.c_str());
      return 2;
    }
    files.SetDirectory(JoinDrivePath(start.place->driveString, start.place->currentPath));
  }
  ScanOptions options;
  options.apparentSize = settings.apparentSize;
  options.threads = cl.threads;
  options.exclude = MakeExclusionRules(settings.excludePatterns, settings.excludeCaches);
  ScanControl control;
  std::unique_ptr<FilesJob> job = files.BeginScan(options);
  FilesController::RunScan(*job, control);
  const std::string error = job->dump ? job->dump->FileLabel() + ": " + job->error : std::string();
  const OpStatus status = files.FinishScan(std::move(job));
  if (status == OpStatus::OutOfMemory) {
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    return 1;
  }
  if (status == OpStatus::BadInput) {
    std::fprintf(stderr, "sorvane: %s\n", error.c_str());
    return 2;
  }

  const DirNode& shown = *files.View().shown;
  // Written in pieces: the lines of a million files would double the memory of the run.
  std::string out;
  for (const DirNode* entry : shown.order) {
    AppendEntryLine(out, entry->treeBytes, FsName(*entry));
    if (out.size() >= 64 * 1024) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  AppendTotalLine(out, shown.treeBytes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  ReportUnreadable(control.UnreadableDirs());
  ReportExcluded(control.ExcludedEntries());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
