#pragma once
// Scanning real folders in tests, and reading the resulting trees back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usage/tree/dir_node.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner.h"
#include "usage/scan/walker.h"

namespace sorvane::test {

// A main view scanned from path, prepared the way a full rebuild prepares it.
struct ScannedView {
  UsageView view;
  ScanControl control;
  ScanOutcome outcome;
  const DirNode& Root() const { return *view.root; }
};

std::unique_ptr<ScannedView> ScanPath(const std::string& path, const ScanOptions& options = {});

// A fresh root record for view, with every reference set to it, as a full rebuild makes it.
void PrepareRoot(UsageView& view);

// Walks top in listing order into sink, with every entry counted (no patterns).
OpStatus WalkFolder(const std::string& top, unsigned threads, WalkSink& sink, ScanControl& control);

// The child of dir whose name on disk is fsName, or nullptr.
const DirNode* Child(const DirNode& dir, const std::string& fsName);

// Names on disk of dir's children, in child-list order.
std::vector<std::string> ChildNames(const DirNode& dir);

// Entry names of a folder in the order the listing gives them ("." and ".." left out);
// only subfolders when dirsOnly.
std::vector<std::string> ListingOrder(const std::string& path, bool dirsOnly);

// What a scan should give, worked out by a plain recursive walk with readdir and lstat:
// children in listing order, hard links credited to their first depth-first occurrence.
struct ExpectedDir {
  std::string name;
  std::uint64_t ownBytes = 0;
  std::uint64_t treeBytes = 0;
  std::string largestName;
  std::uint64_t largestBytes = 0;
  std::vector<ExpectedDir> children;
};
ExpectedDir ReferenceWalk(const std::string& path, bool apparentSize);

// Field-by-field comparison of two trees, children in order; also checks the links.
void ExpectSameTree(const DirNode& actual, const DirNode& expected);

// Scans path runs times with each thread count, options otherwise, and expects each time
// exactly the tree of single. Repeated: which thread takes which part changes from run to run.
void ExpectSameTreeWithThreads(const std::string& path, ScanOptions options, const ScannedView& single,
                               const std::vector<unsigned>& threadCounts, int runs);
void ExpectMatchesReference(const DirNode& actual, const ExpectedDir& expected);

}  // namespace sorvane::test
