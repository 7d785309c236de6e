#pragma once
// The records of a walk in listing order (walker.cpp): the folders to list and the parts of
// their listings waiting to be handed over.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usage/scan/entry_facts.h"
#include "usage/scan/walk_listing.h"

namespace sorvane::walk {

struct Task;

struct Listed {
  std::uint32_t nameAt = 0;  // in the part's names
  std::uint32_t nameLength = 0;
  EntryFacts facts;
  std::shared_ptr<Task> child;  // Dir: its own listing
};

// A run of a part, as the thread that stat'ed it listed it.
struct ListedRun {
  std::vector<Listed> entries;
  std::string names;
  std::size_t most = 0;  // the most entries it can take: room made once past its first read
  void Clear() {
    entries.clear();
    names.clear();
    most = 0;
  }
};

// One folder to list. Any thread may list a part of it; the delivering thread alone reads
// the part once it is ready.
struct Task {
  // The folder it is listed in: alive while this task may be listed (the delivery's frames
  // and the listings of the tasks above hold it), and never written through.
  const Task* up = nullptr;
  std::string name;                     // as listed in up
  std::atomic<bool> ready{false};       // the part listed is settled
  Listing listing;                      // read by the thread that lists the part
  // Written by the thread that settles the part, read by the delivering thread once ready:
  // the part's runs in listing order, as the threads that stat'ed them filled them.
  std::vector<ListedRun> runs;
  std::size_t listed = 0;               // entries in the runs
  bool readError = false;               // the listing, or a stat of an entry, failed so far
};

// A folder being handed over, and the next of its part's entries to hand over.
struct Frame {
  std::shared_ptr<Task> task;
  std::size_t run = 0;
  std::size_t next = 0;
};

// A task owns the tasks listed below it, and a stopped walk may leave a chain of thousands
// listed ahead: they are let go one at a time, never by recursion.
void ReleaseTasks(std::vector<std::shared_ptr<Task>> tasks);

// The path of task's folder below topPath (which ends in "/"), ending in "/".
std::string PathOf(const Task& task, const std::string& topPath);

// Opens task's folder from the top, name by name: for a folder whose parent's descriptor
// was not kept.
int OpenFromTop(const Task& task, int topFd);

struct InodeKey {
  std::uint64_t dev, ino;
  bool operator==(const InodeKey&) const = default;
};
struct InodeHash {
  std::size_t operator()(const InodeKey& k) const { return std::hash<std::uint64_t>()(k.ino * 31 + k.dev); }
};

}  // namespace sorvane::walk
