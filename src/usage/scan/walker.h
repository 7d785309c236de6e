#pragma once
// A walk of a tree in listing order: the walk's workers (walk_core.h) list and classify
// folders ahead, in parallel, and the thread that called Walk hands every entry to a sink in
// depth-first listing order.
// The export writer is such a sink, and so is any new question about a tree that wants its
// entries in order (largest files, per-type totals, a history writer); several questions
// share one walk through a sink that passes each call on to each of theirs.

#include <cstdint>
#include <string>
#include <string_view>

#include "usage/scan/entry_facts.h"
#include "usage/scan/scan_control.h"
#include "usage/tree/size_order.h"

namespace sorvane {

// One entry as the walk hands it over. Entries that vanished since the listing are never
// handed over; those that could not be stat'ed mark their folder unreadable instead.
struct WalkEntry {
  std::string_view name;  // the listing's bytes; valid during the call only
  EntryFacts facts;       // kind File, Dir, OtherMount, CacheDir or Excluded
  // A file counts here: it has no other links, or this is its inode's first occurrence in
  // depth-first listing order, whatever the number of threads.
  bool counts = true;
};

// Rule: every call comes from the thread that called Walk, in depth-first listing order
// (a folder's entries in the order its listing gave them, a subfolder's whole subtree right
// after its own entry), never two at once and never from a worker. A sink needs no lock.
class WalkSink {
 public:
  virtual ~WalkSink() = default;
  // A folder is entered: the top first (an empty name), then each subfolder in its turn.
  // unreadable: it could not be opened, or its listing failed in the part read so far.
  virtual void EnterDir(const WalkEntry& dir, bool unreadable) = 0;
  // Anything in the folder entered last that is not a folder the walk enters.
  virtual void Entry(const WalkEntry& entry) = 0;
  // The folder entered last is complete. unreadable: its listing, or a stat of one of its
  // entries, failed anywhere (the folder then counts as partly unreadable).
  virtual void LeaveDir(bool unreadable) = 0;
  // Polled between entries: true stops the walk (an output that cannot be written).
  virtual bool Failed() const { return false; }
};

struct WalkSetup {
  int topFd = -1;          // listed through a duplicate; the caller keeps it open throughout
  std::string topPath;     // the top's path, for patterns and progress
  EntryRules rules;
  unsigned threads = 1;
};

// Walks everything below setup.topFd on its mount into sink. Done; Cancelled when control
// was cancelled or the sink failed; OutOfMemory. The workers are joined before it returns,
// whatever happened.
OpStatus Walk(const WalkSetup& setup, WalkSink& sink, ScanControl& control);

}  // namespace sorvane
