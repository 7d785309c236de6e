#pragma once
// The scan's walk below its top folder: the walk (walk_core.h) with a sink that fills the
// folders' records on whichever worker finishes each folder.

#include <string>

#include "usage/tree/dir_node.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner_tally.h"
#include "usage/tree/size_order.h"

namespace sorvane {

struct WalkSetup {
  DirNode* top = nullptr;
  int topFd = -1;        // the top folder, listed through a duplicate; the caller closes it
  std::string topPath;   // for the progress path
  EntryRules rules;
  bool lowerCase = false;
  LinkLedger* links = nullptr;
  FileCensus* census = nullptr;  // none: the walk keeps no census
  unsigned threads = 1;
};

// Lists every folder below setup.top on its mount and fills their records: children in
// listing order, ownBytes, the largest file, hard links credited to their first depth-first
// occurrence, and with a census its files. treeBytes and entryCount are left to the caller. Done, Cancelled or
// OutOfMemory; after the last two the records below top are incomplete.
OpStatus WalkTree(const WalkSetup& setup, ScanControl& control);

}  // namespace sorvane
