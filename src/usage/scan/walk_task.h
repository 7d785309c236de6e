#pragma once
// The records a walk keeps while it runs: the folders to list, the parts of their listings
// waiting to be handed over, and the batches of a large folder's names that any worker stats.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/dir_fd.h"
#include "usage/scan/entry_facts.h"

namespace sorvane::walk {

struct Task;

struct Listed {
  std::uint32_t nameAt = 0;  // in the part's names
  std::uint32_t nameLength = 0;
  EntryFacts facts;
  std::shared_ptr<Task> child;  // Dir: its own listing
};

// One folder to list. Any thread may list it (a worker ahead of the delivery, or the
// delivering thread itself); the delivering thread alone reads it once it is Ready.
struct Task {
  enum State { Queued, Claimed, Ready };
  // The folder it is listed in: alive while this task may be listed (the delivery's frames
  // and the listings of the tasks above hold it), and never written through.
  const Task* up = nullptr;
  std::string name;                     // as listed in up
  // up's descriptor; none: opened from the top by names. Guarded by the walk's mutex.
  std::shared_ptr<SharedDirFd> parent;
  std::atomic<int> state{Queued};
  // Written by the thread that claimed it, read by the delivering thread once Ready.
  std::vector<Listed> entries;          // the part listed
  std::string names;
  bool readError = false;
  bool complete = false;                // the whole listing has been read
  UniqueFd fd;                          // while not complete
  std::vector<char> rest;               // the listing read but not yet looked at
  std::uint64_t listed = 0;             // names listed so far, in every part
  std::shared_ptr<SharedDirFd> keep;    // its descriptor, lent to its subfolders
};

// A run of a part's names, stat'ed by whichever worker takes it.
struct StatBatch {
  int dirFd = -1;
  std::vector<std::uint32_t> at;        // the entries' places in the part
  std::vector<char> names;              // NUL-terminated; written before the batch is queued
  std::vector<EntryFacts> facts;        // written by the one thread that stats the batch
  std::atomic<std::uint32_t>* unfinished = nullptr;  // the part's batches not yet stat'ed
};

// A folder being handed over, and the next of its part's entries to hand over.
struct Frame {
  std::shared_ptr<Task> task;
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
