#pragma once
// What a drive's accounting is made from, read from the system beside a finished scan.

#include <cstdint>
#include <optional>
#include <string>

#include "usage/drives/drive_account.h"
#include "usage/scan/scan_control.h"

namespace sorvane {

struct ScanTotals {
  std::uint64_t treeBytes = 0;  // blocks on disk of the tree at the drive's root
  std::uint64_t unreadableDirs = 0;
  std::uint64_t excludedEntries = 0;
};

// The facts for the drive mounted at mountPoint, whose root's scan gave totals; nothing
// when the drive's size cannot be read. Scans the folders that mount points cover with
// threads workers, cancelled through control.
std::optional<AccountFacts> GatherAccountFacts(const std::string& mountPoint, const ScanTotals& totals,
                                               unsigned threads, ScanControl& control);

// The totals of a fresh scan of path, blocks on disk, nothing excluded; none when it was
// cancelled or memory ran out. The unreadable count is control's, which adds up its scans.
std::optional<ScanTotals> ScanTotalsAt(const std::string& path, unsigned threads, ScanControl& control);

// What the drive accounting window asks of a worker: the facts and the parts, from the
// totals it was given or from a scan of its own.
struct AccountJob {
  std::string mountPoint;
  std::optional<ScanTotals> totals;
  unsigned threads = 0;
  // Written by the worker, read on the GUI thread once the job is handed back.
  std::optional<AccountFacts> facts;
  std::optional<DriveAccount> account;
};
void RunAccountJob(AccountJob& job, ScanControl& control);

}  // namespace sorvane
