#include "usage/drives/account_facts.h"

#include <sys/stat.h>

#include "usage/drives/hidden_under_mounts.h"
#include "usage/scan/scanner.h"
#include "usage/tree/alloc_node.h"

namespace sorvane {

std::optional<AccountFacts> GatherAccountFacts(const std::string& mountPoint, const ScanTotals& totals,
                                               unsigned threads, ScanControl& control) {
  struct stat st {};
  if (::stat(mountPoint.c_str(), &st) != 0) return std::nullopt;
  const std::optional<DriveSpace> space = ReadDriveSpace(mountPoint);
  if (!space) return std::nullopt;
  AccountFacts facts;
  facts.scannedBytes = totals.treeBytes;
  facts.unreadableDirs = totals.unreadableDirs;
  facts.excludedEntries = totals.excludedEntries;
  facts.space = *space;
  facts.deleted = FindDeletedOpenFiles(st.st_dev);
  facts.hidden = MeasureHiddenUnderMounts(mountPoint, threads, control);
  facts.deviceBytes = BlockDeviceBytes(st.st_dev);
  facts.sharesBlocks = SharesBlocks(mountPoint);
  return facts;
}

std::optional<ScanTotals> ScanTotalsAt(const std::string& path, unsigned threads, ScanControl& control) {
  UsageView view;
  try {
    view.root = AllocNode();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  view.root->name = kRootName;
  view.scanDir = view.self = view.shown = view.root;
  if (ScanDirectory(view, path, {.threads = threads}, control).status != OpStatus::Done) return std::nullopt;
  return ScanTotals{view.root->treeBytes, control.UnreadableDirs(), 0};
}

void RunAccountJob(AccountJob& job, ScanControl& control) {
  if (!job.totals) job.totals = ScanTotalsAt(job.mountPoint, job.threads, control);
  if (!job.totals || control.Cancelled()) return;
  job.facts = GatherAccountFacts(job.mountPoint, *job.totals, job.threads, control);
  if (job.facts && !control.Cancelled()) job.account = BuildDriveAccount(*job.facts);
}

}  // namespace sorvane
