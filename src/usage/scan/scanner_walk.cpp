/*
 * Runs the shared walk core with a sink that builds DirNode records. Workers tally a listing's
 * entries in runs, and Settle absorbs the runs in listing order into the folder's record, creating
 * child records for the core to walk next. Each worker keeps its held linked files and split runs.
 * After every worker has finished, WalkTree gathers them, credits hard links across the whole tree
 * and numbers the census's largest files in listing order.
 */
#include "usage/scan/scanner_walk.h"

#include <algorithm>
#include <deque>
#include <new>
#include <optional>
#include <vector>

#include "io/dir_fd.h"
#include "usage/scan/scanner_links.h"
#include "usage/scan/walk_core.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/lower_case.h"
#include "usage/tree/tree_path.h"

namespace sorvane {
namespace {

struct TreeWorker {
  // deque references stay valid across push_back, and WalkTree later collects pointers to these
  // entries.
  std::deque<LinkedDir> linked;
  CensusShare census;
  std::vector<SplitRun> splitRuns;
};

// The walk's sink that fills the folders' records as their listings settle, on whichever
// worker settles them; hard-linked files wait until the whole tree is known.
class TreeSink {
 public:
  using Folder = DirNode*;
  using Run = FolderTally;
  using Worker = TreeWorker;

  TreeSink(const WalkSetup& setup, ScanControl& control)
      : top_(*setup.top), apparentSize_(setup.rules.apparentSize), lowerCase_(setup.lowerCase), control_(control) {
    topPath_ = setup.topPath;
    // The trailing slash lets PathOf append a folder path relative to the top; "/" stays "/".
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
  }

  const char* NameOf(DirNode* dir) const { return FsName(*dir).c_str(); }

  int OpenFromTop(DirNode* dir, int topFd) const {
    std::vector<const std::string*> names;
    // Collects names from dir up to, but not including, the top, then reverses them to top-down
    // order.
    for (const DirNode* n = dir; n != &top_; n = n->parent) names.push_back(&FsName(*n));
    std::reverse(names.begin(), names.end());
    return OpenDirBelow(topFd, names);
  }

  std::string PathOf(DirNode* dir) const { return topPath_ + FolderBelow(dir, top_); }

  // The remaining hooks of the walk core return neutral answers or do nothing for this sink.
  walk::Listing* ListingOf(DirNode*) const { return nullptr; }
  std::uint32_t PartLimit() const { return UINT32_MAX; }
  void Expect(FolderTally&, std::size_t, std::size_t, std::size_t) const {}
  bool MayStartFolder() const { return true; }
  void Ready(DirNode*) const {}
  // Each worker hands over its census share when it finishes.
  void WorkerDone(TreeWorker& worker) const { worker.census.HandOver(); }

  void Entry(TreeWorker& worker, DirNode* dir, FolderTally& tally, const char* name, std::uint32_t index,
             const EntryFacts& facts) const {
    // Tells the census share which folder the next kept file belongs to.
    worker.census.folder = dir;
    TallyEntry(tally, name, index, facts, apparentSize_, worker.census);
  }

  void Settle(TreeWorker& worker, DirNode* dir, walk::Settled<TreeSink>& settled) const {
    const walk::Listing& listing = *settled.listing;
    // A folder that could not be opened keeps a childless record and is counted once as
    // unreadable.
    if (listing.openError != 0) {
      MarkUnreadable(*dir, listing.openError);
      control_.CountUnreadable();
      return;
    }
    LinkedDir linked{dir, UINT32_MAX, {}};
    // A failed listing or an unstatable entry marks the folder unreadable with error 0, but what
    // was absorbed stays.
    bool unreadable = listing.failed;
    // Runs arrive in listing order, so children are appended in order and dirsBefore offsets grow.
    for (auto [tally, first] : settled.runs) {
      Absorb(*dir, *tally, first, linked, settled.children, worker);
      unreadable = unreadable || tally->unreadable;
    }
    if (unreadable) {
      control_.CountUnreadable();
      MarkUnreadable(*dir, 0);
    }
    // Only folders with linked files are held for the second pass.
    if (!linked.files.empty()) worker.linked.push_back(std::move(linked));
  }

 private:
  // Adds a tally, the next run of dir's listing, to dir's record; creates a record for each
  // subfolder in it and collects them in children.
  void Absorb(DirNode& dir, FolderTally& tally, std::uint32_t firstIndex, LinkedDir& linked,
              std::vector<DirNode*>& children, TreeWorker& worker) const {
    control_.CountFiles(tally.files, tally.fileBytes);
    if (tally.excluded > 0) control_.CountExcluded(tally.excluded);
    dir.ownBytes = AddBytes(dir.ownBytes, tally.ownBytes);
    // The strict > lets an earlier run's equal-sized file keep the title: the first listed wins.
    if (tally.largestBytes > dir.largestBytes) {
      dir.largestBytes = tally.largestBytes;
      dir.largestName = lowerCase_ ? LowerName(tally.largestName) : tally.largestName;
      linked.bestIndex = tally.largestIndex;
    }
    // Example: a linked file after 1 subfolder of its run, whose earlier runs made 3, becomes
    // dirsBefore 4.
    const auto dirsBefore = static_cast<std::uint32_t>(children.size());
    for (LinkedFile& file : tally.linked) {
      file.dirsBefore += dirsBefore;
      linked.files.push_back(std::move(file));
    }
    // Files kept from a later run of the listing counted only that run's subfolders.
    if (dirsBefore > 0 && worker.census.Gathering()) worker.splitRuns.push_back(SplitRun{&dir, firstIndex, dirsBefore});
    for (TalliedSubdir& sub : tally.subdirs) {
      DirNode* child = AllocNode();
      // fsName is set only when lowering changed the name, keeping the listed bytes apart from the
      // shown name.
      if (lowerCase_) {
        child->name = LowerName(sub.name);
        if (child->name != sub.name) child->fsName = std::move(sub.name);
      } else {
        child->name = std::move(sub.name);
      }
      // Only the child's own blocks for now; its files add when its listing settles.
      child->ownBytes = sub.bytes;
      AppendChild(dir, *child);
      children.push_back(child);
    }
  }

  DirNode& top_;
  std::string topPath_;
  const bool apparentSize_;
  const bool lowerCase_;
  ScanControl& control_;
};

}  // namespace

OpStatus WalkTree(const WalkSetup& setup, ScanControl& control) {
  TreeSink sink(setup, control);
  std::optional<SharedCensus> shared;
  // One SharedCensus backs every worker's share, and only when a census was asked for.
  if (setup.census != nullptr) shared.emplace(*setup.census);
  walk::WalkCore<TreeSink> core(sink, control, setup.rules, setup.topFd, setup.topPath, setup.threads, true);
  for (unsigned i = 0; i < core.Workers(); ++i) core.WorkerAt(i).sink.census.shared = shared ? &*shared : nullptr;
  core.RunAll(setup.top);
  core.TakeQueued();  // what a stopped scan left queued
  // OutOfMemory wins over Cancelled; either way nothing is credited, and ScanDirectory empties the
  // record.
  if (core.OutOfMemory()) return OpStatus::OutOfMemory;
  if (control.Cancelled()) return OpStatus::Cancelled;
  // Crediting runs on one thread after all workers are done, so the first occurrence does not
  // depend on the thread count.
  try {
    std::vector<LinkedDir*> linked;
    std::vector<SplitRun> runs;
    for (unsigned i = 0; i < core.Workers(); ++i) {
      TreeWorker& w = core.WorkerAt(i).sink;
      for (LinkedDir& d : w.linked) linked.push_back(&d);
      runs.insert(runs.end(), w.splitRuns.begin(), w.splitRuns.end());
    }
    CreditLinkedFiles(*setup.top, linked, setup.lowerCase, setup.links, setup.census);
    // Numbering needs the split runs, whose kept files counted only their own run's subfolders.
    if (setup.census != nullptr) setup.census->largest.NumberInListingOrder(*setup.top, runs);
  } catch (const std::bad_alloc&) {
    return OpStatus::OutOfMemory;
  }
  return OpStatus::Done;
}

}  // namespace sorvane
