/*
 * Scans one directory into the view's scanDir: it opens and stats the top, builds a walk setup
 * from the options, runs the tree walk, and then sums the records' totals bottom-up. A top that
 * cannot be opened or stat'ed becomes an unreadable leaf with entryCount 1. A walk that fails or
 * is cancelled clears the census and empties the record.
 */
#include "usage/scan/scanner.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <thread>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "io/dir_fd.h"
#include "usage/scan/scanner_walk.h"

namespace sorvane {
namespace {

// treeBytes and entryCount of every record below top, bottom-up, without recursion.
std::uint32_t SumTotals(DirNode& top) {
  // Indexed breadth-first order puts every parent before its children. Walking the vector
  // backwards therefore adds each child into its parent only after the child's own subtree is
  // summed.
  std::vector<DirNode*> preorder;
  preorder.push_back(&top);
  for (std::size_t i = 0; i < preorder.size(); ++i)
    for (DirNode* c = preorder[i]->firstChild; c != nullptr; c = c->next) preorder.push_back(c);
  for (DirNode* d : preorder) {
    d->treeBytes = d->ownBytes;
    d->entryCount = 1;
  }
  // Stops before index 0, the top, which has no parent. treeBytes adds whole subtrees, but
  // entryCount gains only 1 per direct child. Example: top holds a and b, and a holds c: a ends at
  // 2, top at 3, and the call returns 2.
  for (std::size_t i = preorder.size(); i-- > 1;) {
    DirNode* d = preorder[i];
    d->parent->treeBytes = AddBytes(d->parent->treeBytes, d->treeBytes);
    d->parent->entryCount += 1;
  }
  return top.entryCount - 1;
}

}  // namespace

ScanOutcome ScanDirectory(UsageView& view, const std::string& path, const ScanOptions& options,
                          ScanControl& control) {
  DirNode& top = *view.scanDir;
  UniqueFd topFd(OpenDirectoryPath(path));
  if (!topFd.Valid()) {
    MarkUnreadable(top, errno);
    control.CountUnreadable();
    top.entryCount = 1;
    // A folder that cannot be opened may still be stat'ed: its own blocks count, as they
    // do seen from its parent and as du counts them.
    struct statx own;
    // With apparent sizes a directory counts 0, so the stat is skipped; stx_blocks are 512-byte
    // units.
    if (!options.apparentSize && ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                         STATX_BLOCKS, &own) == 0)
      top.ownBytes = AddBytes(top.ownBytes, own.stx_blocks * 512);
    top.treeBytes = top.ownBytes;
    return {};
  }
  struct statx st;
  // AT_EMPTY_PATH stats the descriptor that is open, so the rules come from the same directory
  // that is walked.
  if (::statx(topFd.Get(), "", AT_EMPTY_PATH, kEntryStatxMask, &st) != 0) {
    MarkUnreadable(top, errno);
    control.CountUnreadable();
    top.entryCount = 1;
    return {};
  }
  WalkSetup setup;
  setup.top = &top;
  setup.topFd = topFd.Get();
  setup.topPath = path;
  setup.rules = RulesBelow(st, options.apparentSize, options.exclude.get());
  setup.lowerCase = options.lowerCase;
  setup.links = options.links;
  setup.census = options.census;
  setup.threads = options.threads != 0 ? options.threads : DefaultScanThreads();
  if (!options.apparentSize) top.ownBytes = AddBytes(top.ownBytes, st.stx_blocks * 512);

  OpStatus status;
  std::uint32_t subdirs = 0;
  try {
    status = WalkTree(setup, control);
    // Totals are summed only for a complete tree; SumTotals allocates, so it stays inside the try.
    if (status == OpStatus::Done) subdirs = SumTotals(top);
  } catch (const std::bad_alloc&) {
    status = OpStatus::OutOfMemory;
  }
  if (status != OpStatus::Done) {
    if (options.census != nullptr) options.census->Clear();
    EmptyRecord(top);
    return {status, 0};
  }
  return {OpStatus::Done, subdirs};
}

}  // namespace sorvane
