#include "usage/scan/walker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "usage/scan/walk_core.h"
#include "usage/scan/walk_task.h"

namespace sorvane {
namespace {

// Entries one listing takes at a time: a larger folder is listed a part at a time, each
// part handed over before the next is read.
constexpr std::uint32_t kListingShare = 16384;
// Entries listed and not yet handed over; workers start no new folder beyond it.
constexpr std::int64_t kWaitingEntries = 1 << 15;

using walk::Frame;
using walk::InodeHash;
using walk::InodeKey;
using walk::Listed;
using walk::ListedRun;
using walk::Task;

// The walk's sink on the workers' side: it keeps each settled part in its task until the
// delivering thread has handed it over.
class PartSink {
 public:
  using Folder = std::shared_ptr<Task>;
  using Run = ListedRun;
  struct Worker {};

  PartSink(const WalkSetup& setup, ScanControl& control) : control_(control), apparentSize_(setup.rules.apparentSize) {
    topPath_ = setup.topPath;
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
  }

  const char* NameOf(const Folder& task) const { return task->name.c_str(); }
  int OpenFromTop(const Folder& task, int topFd) const { return walk::OpenFromTop(*task, topFd); }
  std::string PathOf(const Folder& task) const { return walk::PathOf(*task, topPath_); }
  walk::Listing* ListingOf(const Folder& task) const { return &task->listing; }
  std::uint32_t PartLimit() const { return kListingShare; }
  bool MayStartFolder() const { return waiting_.load(std::memory_order_relaxed) < kWaitingEntries; }
  void WorkerDone(Worker&) const {}

  // A part waits to be handed over: it holds no spare room when its listing came in one
  // read, as most do, and room for the whole run at once, not by doubling, when it did not.
  void Expect(ListedRun& run, std::size_t names, std::size_t nameBytes, std::size_t most) const {
    run.entries.reserve(names);
    run.names.reserve(nameBytes);
    run.most = most;
  }

  void Entry(Worker&, const Folder&, ListedRun& run, const char* name, std::uint32_t, const EntryFacts& facts) const {
    const auto length = static_cast<std::uint32_t>(std::strlen(name));
    std::vector<Listed>& entries = run.entries;
    if (entries.size() == entries.capacity() && !entries.empty() && entries.size() < run.most) {
      run.names.reserve(run.names.size() / entries.size() * run.most + run.most);
      entries.reserve(run.most);
    }
    entries.push_back(Listed{static_cast<std::uint32_t>(run.names.size()), length, facts, nullptr});
    run.names.append(name, length);
  }

  // Keeps the part's runs in its task, counts what they hold, and names the subfolders to
  // list. The runs stay as they were filled: memory is made on the listing's thread alone.
  void Settle(Worker&, const Folder& folder, walk::Settled<PartSink>& settled) {
    Task& task = *folder;
    task.runs.clear();
    task.runs.reserve(settled.runs.size());
    for (auto [run, first] : settled.runs) task.runs.push_back(std::move(*run));
    if (settled.listing->failed) task.readError = true;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    task.listed = 0;
    for (ListedRun& run : task.runs) {
      task.listed += run.entries.size();
      for (Listed& listed : run.entries) {
        const EntryFacts& facts = listed.facts;
        if (facts.kind == EntryKind::Unstatable) task.readError = true;
        if (facts.kind == EntryKind::File) {
          ++files;
          bytes = AddBytes(bytes, facts.Bytes(apparentSize_));
        }
        if (facts.kind != EntryKind::Dir) continue;
        auto child = std::make_shared<Task>();
        child->up = &task;
        child->name.assign(run.names, listed.nameAt, listed.nameLength);
        listed.child = child;
        settled.children.push_back(std::move(child));
      }
    }
    control_.CountFiles(files, bytes);
    waiting_.fetch_add(static_cast<std::int64_t>(task.listed), std::memory_order_relaxed);
  }

  void Ready(const Folder& task) {
    task->ready.store(true);
    if (deliveryWaits_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_.notify_all();
    }
  }

  // The delivering thread waits a moment for task's part to be ready.
  void WaitFor(const Task& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    deliveryWaits_.store(true);
    ready_.wait_for(lock, std::chrono::milliseconds(1), [&] { return task.ready.load(); });
    deliveryWaits_.store(false);
  }

  // The part of task was handed over; true when that let the waiting entries fall below the
  // bound that holds workers back.
  bool Delivered(Task& task) {
    const auto delivered = static_cast<std::int64_t>(task.listed);
    const std::int64_t before = waiting_.fetch_sub(delivered, std::memory_order_relaxed);
    std::vector<ListedRun>().swap(task.runs);
    task.listed = 0;
    return before >= kWaitingEntries && before - delivered < kWaitingEntries;
  }

 private:
  ScanControl& control_;
  const bool apparentSize_;
  std::string topPath_;
  std::atomic<std::int64_t> waiting_{0};  // entries listed and not yet handed over
  std::atomic<bool> deliveryWaits_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
};

class Walker {
 public:
  Walker(const WalkSetup& setup, WalkSink& sink, ScanControl& control)
      : sink_(sink),
        control_(control),
        parts_(setup, control),
        core_(parts_, control, setup.rules, setup.topFd, setup.topPath, setup.threads, false) {}

  OpStatus Run() {
    core_.Start();
    // The tasks being handed over hold those workers may still be listing: they outlive them.
    std::vector<Frame> frames;
    try {
      auto top = std::make_shared<Task>();
      core_.Queue(top);
      if (Acquire(top)) Deliver(std::move(top), frames);
    } catch (const std::bad_alloc&) {
      failed_ = true;
      core_.Stop();
    }
    core_.Finish();
    std::vector<std::shared_ptr<Task>> left = core_.TakeQueued();
    for (Frame& frame : frames) left.push_back(std::move(frame.task));
    walk::ReleaseTasks(std::move(left));
    if (failed_ || core_.OutOfMemory()) return OpStatus::OutOfMemory;
    if (control_.Cancelled() || sinkFailed_) return OpStatus::Cancelled;
    return OpStatus::Done;
  }

 private:
  // Waits until task's part is ready, listing it or doing other work meanwhile. False when
  // the walk stops first.
  bool Acquire(const std::shared_ptr<Task>& task) {
    for (;;) {
      if (task->ready.load()) return true;
      if (core_.Stopping()) return false;
      if (!core_.WorkFor(task)) parts_.WaitFor(*task);
    }
  }

  void Deliver(std::shared_ptr<Task> top, std::vector<Frame>& frames) {
    std::unordered_set<InodeKey, InodeHash> linked;  // inodes with several links, met so far
    WalkEntry entry;
    entry.facts.kind = EntryKind::Dir;
    sink_.EnterDir(entry, top->readError);
    frames.push_back(Frame{std::move(top)});
    while (!frames.empty()) {
      if (sink_.Failed()) {
        sinkFailed_ = true;
        core_.Stop();
      }
      if (core_.Stopping()) return;
      Frame& frame = frames.back();
      Task& task = *frame.task;
      if (frame.run < task.runs.size() && frame.next == task.runs[frame.run].entries.size()) {
        ++frame.run;
        frame.next = 0;
        continue;
      }
      if (frame.run < task.runs.size()) {
        const ListedRun& run = task.runs[frame.run];
        const Listed& listed = run.entries[frame.next++];
        entry.name = std::string_view(run.names.data() + listed.nameAt, listed.nameLength);
        entry.facts = listed.facts;
        entry.counts = true;
        switch (listed.facts.kind) {
          case EntryKind::Gone:
          case EntryKind::Unstatable:
            continue;
          case EntryKind::Dir: {
            const std::shared_ptr<Task> child = listed.child;
            if (!Acquire(child)) return;
            sink_.EnterDir(entry, child->readError);
            frames.push_back(Frame{child});
            continue;
          }
          case EntryKind::Excluded:
          case EntryKind::CacheDir:
            control_.CountExcluded();
            break;
          case EntryKind::File:
            if (listed.facts.nlink > 1)
              entry.counts = linked.insert(InodeKey{listed.facts.dev, listed.facts.ino}).second;
            break;
          case EntryKind::OtherMount:
            break;
        }
        sink_.Entry(entry);
        continue;
      }
      if (parts_.Delivered(task)) core_.WakeAll();
      if (!task.listing.complete) {
        // The folder's next part, listed by the delivering thread itself.
        task.ready.store(false);
        core_.ListNext(frame.task);
        if (!Acquire(frame.task)) return;
        frame.run = 0;
        frame.next = 0;
        continue;
      }
      sink_.LeaveDir(task.readError);
      frames.pop_back();
    }
  }

  WalkSink& sink_;
  ScanControl& control_;
  PartSink parts_;
  walk::WalkCore<PartSink> core_;
  bool failed_ = false;      // memory ran out on the delivering thread
  bool sinkFailed_ = false;
};

}  // namespace

OpStatus Walk(const WalkSetup& setup, WalkSink& sink, ScanControl& control) {
  return Walker(setup, sink, control).Run();
}

}  // namespace sorvane
