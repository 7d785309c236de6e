#include "usage/drives/account_facts.h"

#include <sys/stat.h>

#include "usage/drives/hidden_under_mounts.h"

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
  return facts;
}

}  // namespace sorvane
