/*
 * Runs the account command. It does a headless scan of the whole drive that holds the given
 * directory, gathers the drive's facts from the scan totals, and prints BuildDriveAccount's parts
 * as tab-separated lines. Notes on uncertain figures go to stderr after stdout is written.
 */
#include "cli/account_command.h"

#include <cstdio>
#include <string>

#include "cli/headless_port.h"
#include "cli/listing_line.h"
#include "io/line_escape.h"
#include "usage/drives/account_facts.h"
#include "usage/drives/drives.h"

namespace sorvane {

int RunAccountCommand(const CommandLine& cl) {
  // Block counts are required, so an explicit --apparent-size is a usage error with exit status 2.
  if (cl.apparentSize.value_or(false)) {
    std::fprintf(stderr, "sorvane: --account counts blocks on disk: --apparent-size cannot be combined with it\n");
    return 2;
  }
  Settings settings = ScriptSettings(cl);
  settings.apparentSize = false;
  HeadlessPort port;
  MainController controller(settings, port);
  SystemDriveSource drives;
  CommandLine atRoot = cl;
  // When the drive can be found, the scan starts at its mount point rather than at the given
  // directory.
  if (const StartResult start = StartDrive(cl.directory, drives); start.place) atRoot.directory = start.place->driveString;
  // A status of zero or more means the headless start has already ended the run, with that exit
  // code.
  if (const int status = StartHeadless(controller, port, atRoot, drives); status >= 0) return status;

  const std::string mountPoint = controller.State().shownDrive;
  ScanControl control;
  const ScanTotals totals{controller.View().root->treeBytes, controller.Control().UnreadableDirs(),
                          controller.Control().ExcludedEntries()};
  const std::optional<AccountFacts> facts = GatherAccountFacts(mountPoint, totals, cl.threads, control);
  if (!facts) {
    std::fprintf(stderr, "sorvane: cannot read the size of the drive at '%s'\n", Escaped(mountPoint).c_str());
    return 1;
  }
  const DriveAccount account = BuildDriveAccount(*facts);
  std::string out;
  for (const AccountPart& part : account.parts) {
    AppendSize(out, part.bytes);
    out += '\t';
    out += AccountPartName(part.kind);
    out += '\t';
    out += CertaintyName(part.certainty);
    out += '\n';
  }
  AppendTotalLine(out, account.driveBytes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Parts that are not exact, and any unexplained bytes, get their explanation on stderr.
  for (const AccountPart& part : account.parts)
    if (part.certainty != Certainty::Exact || (part.kind == AccountPartKind::NotExplained && part.bytes > 0))
      std::fprintf(stderr, "sorvane: %s: %s\n", AccountPartName(part.kind), part.how.c_str());
  ReportUnreadable(controller.Control().UnreadableDirs());
  ReportExcluded(controller.Control().ExcludedEntries());
  // A failed flush of standard output turns into exit status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
