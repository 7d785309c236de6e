#pragma once
// The tree scanner: walks one directory and everything below it on the same mount and
// fills the view's scanDir record with the result.

#include <cstdint>
#include <memory>
#include <string>

#include "usage/tree/dir_node.h"
#include "usage/scan/exclusion_rules.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scan_threads.h"
#include "usage/scan/file_census.h"
#include "usage/tree/link_ledger.h"
#include "usage/tree/size_order.h"

namespace sorvane {

struct ScanOptions {
  bool lowerCase = false;     // store shown names lowered (the record keeps the real bytes)
  bool apparentSize = false;  // file sizes instead of allocated blocks; directories count 0
  unsigned threads = 0;       // 0: DefaultScanThreads()
  std::shared_ptr<const ExclusionRules> exclude = nullptr;  // what the scan leaves out; none: nothing
  LinkLedger* links = nullptr;  // hard links credited elsewhere, and those the scan credits
  FileCensus* census = nullptr;  // the largest files and the types, gathered on the way
};

struct ScanOutcome {
  OpStatus status = OpStatus::Done;
  std::uint32_t subdirs = 0;  // subdirectory records created directly under scanDir
};

// Scans path into view.scanDir, which the caller has prepared: no children, zero totals.
// On return with Done every record below scanDir is complete: children in listing order,
// ownBytes (its files and its own blocks), treeBytes, the largest file, entryCount =
// subdirectories + 1 (scanDir's too). Each hard-linked inode counts once, at its first
// occurrence in depth-first listing order, whatever the number of threads. A census is
// given the files the scan credits, its largest files numbered in that order.
// Cancelled or OutOfMemory: scanDir is left as prepared, nothing of the scan reachable.
ScanOutcome ScanDirectory(UsageView& view, const std::string& path, const ScanOptions& options,
                          ScanControl& control);

}  // namespace sorvane
