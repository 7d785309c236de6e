#include "usage/scan/walker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "io/dir_fd.h"
#include "usage/tree/dir_node.h"
#include "usage/scan/dir_reader.h"
#include "usage/scan/walk_task.h"

namespace sorvane {
namespace {

constexpr std::int64_t kPublishIntervalNs = 50'000'000;
// Entries one listing takes at a time: a larger folder is listed a part at a time, each
// part handed over before the next is read.
constexpr std::uint32_t kListingShare = 16384;
// Entries listed and not yet handed over; workers start no new folder beyond it.
constexpr std::int64_t kWaitingEntries = 1 << 15;
// Past this many entries of one folder the rest are stat'ed in batches by any worker.
constexpr std::uint32_t kSplitAfter = 1024;
constexpr std::uint32_t kBatchEntries = 256;

std::int64_t NowNs() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using walk::Frame;
using walk::InodeHash;
using walk::InodeKey;
using walk::Listed;
using walk::StatBatch;
using walk::Task;

class Walker {
 public:
  Walker(const WalkSetup& setup, WalkSink& sink, ScanControl& control)
      : sink_(sink), control_(control), rules_(setup.rules), topFd_(setup.topFd), topPath_(setup.topPath) {
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
    fdBudget_ = DirectoryFdBudget();
  }

  OpStatus Run(unsigned threads) {
    running_ = std::max(1u, threads);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < running_; ++i) {
      try {
        workers.emplace_back([this] { Work(); });
      } catch (const std::exception&) {
        break;  // fewer threads than asked: the same walk, only slower
      }
    }
    // The tasks being delivered hold those workers may still be listing: they outlive them.
    std::vector<Frame> frames;
    try {
      auto top = std::make_shared<Task>();
      top->state = Task::Claimed;
      Open(*top, nullptr);
      if (top->fd.Valid()) List(*top, buffer_);
      Deliver(std::move(top), frames);
    } catch (const std::bad_alloc&) {
      failed_.store(true);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers) t.join();
    batches_.clear();
    std::vector<std::shared_ptr<Task>> left = std::move(stack_);
    for (Frame& frame : frames) left.push_back(std::move(frame.task));
    walk::ReleaseTasks(std::move(left));
    if (failed_.load()) return OpStatus::OutOfMemory;
    if (control_.Cancelled() || sinkFailed_.load()) return OpStatus::Cancelled;
    return OpStatus::Done;
  }

 private:
  bool Stopping() const { return failed_.load() || sinkFailed_.load() || control_.Cancelled(); }

  bool MayStartFolder() const { return waiting_.load(std::memory_order_relaxed) < kWaitingEntries; }

  // Claims a queued task for the calling thread and takes its parent's descriptor.
  // Called with mutex_ held.
  static bool ClaimLocked(Task& task, std::shared_ptr<SharedDirFd>& parent) {
    int queued = Task::Queued;
    if (!task.state.compare_exchange_strong(queued, Task::Claimed)) return false;
    parent = std::move(task.parent);
    return true;
  }

  // The next piece of work for a thread that has nothing else to do: a batch to stat, or a
  // queued folder to list (claimed, with its parent's descriptor). Called with mutex_ held;
  // false when there is none.
  bool TakeWorkLocked(StatBatch*& batch, std::shared_ptr<Task>& task, std::shared_ptr<SharedDirFd>& parent) {
    // Batches first: they finish a folder that is already half done.
    if (!batches_.empty()) {
      batch = batches_.front();
      batches_.pop_front();
      return true;
    }
    while (!stack_.empty() && MayStartFolder() && !Stopping()) {
      task = std::move(stack_.back());
      stack_.pop_back();
      if (ClaimLocked(*task, parent)) return true;
      task.reset();  // the delivering thread took it first
    }
    return false;
  }

  void DoWork(StatBatch* batch, const std::shared_ptr<Task>& task, std::shared_ptr<SharedDirFd> parent,
              std::vector<char>& buffer) {
    if (batch != nullptr) {
      StatNow(*batch);
      return;
    }
    try {
      Open(*task, std::move(parent));
      if (task->fd.Valid()) List(*task, buffer);
    } catch (const std::bad_alloc&) {
      failed_.store(true);
    }
    MarkReady(*task);
  }

  void Work() {
    std::vector<char> buffer;
    for (;;) {
      StatBatch* batch = nullptr;
      std::shared_ptr<Task> task;
      std::shared_ptr<SharedDirFd> parent;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!finished_ && !TakeWorkLocked(batch, task, parent)) {
          ++idle_;
          // Timed: a cancel comes from outside and wakes nobody.
          work_.wait_for(lock, std::chrono::milliseconds(50));
          --idle_;
        }
        if (batch == nullptr && !task) return;
      }
      DoWork(batch, task, std::move(parent), buffer);
    }
  }

  // Wakes an idle worker for each new piece of work. Called with mutex_ held.
  void WakeLocked(std::size_t tasks) {
    if (idle_ == 0) return;
    if (tasks >= idle_) {
      work_.notify_all();
    } else {
      for (std::size_t i = 0; i < tasks; ++i) work_.notify_one();
    }
  }

  void MarkReady(Task& task) {
    task.state.store(Task::Ready);
    if (deliveryWaits_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_.notify_all();
    }
  }

  // Opens a claimed task. Out of descriptors, the queued folders give up the parent
  // descriptors kept for them; only a real failure counts the folder as unreadable.
  void Open(Task& task, std::shared_ptr<SharedDirFd> parent) {
    int fd = parent ? OpenDirAt(parent->fd, task.name.c_str()) : walk::OpenFromTop(task, topFd_);
    parent.reset();
    if (fd < 0 && OutOfDescriptors(errno))
      fd = OpenRetrying([&] { return walk::OpenFromTop(task, topFd_); }, [this] { return ReleaseKeptDirs(); });
    task.fd = UniqueFd(fd);
    control_.CountEntered();
    if (control_.ClaimPublish(NowNs(), kPublishIntervalNs)) control_.PublishPath(walk::PathOf(task, topPath_));
    if (!task.fd.Valid()) {
      task.readError = true;
      task.complete = true;
    }
  }

  // The queued folders give up the descriptors kept for them (they reopen from the top)
  // and the walk keeps half as many from then on. False when none held one.
  bool ReleaseKeptDirs() {
    fdBudget_.store(openFds_.load() / 2);
    bool released = false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::shared_ptr<Task>& pending : stack_) {
      if (pending->state.load() != Task::Queued) continue;
      released = released || pending->parent != nullptr;
      pending->parent.reset();
    }
    return released;
  }

  // Queues a full batch for any worker; stats it here when enough are queued already, so
  // that the names waiting stay few whatever the folder's size.
  void Dispatch(StatBatch& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (batches_.size() < running_) {
      batches_.push_back(&batch);
      batch.unfinished->fetch_add(1, std::memory_order_relaxed);  // no worker takes it before the unlock
      WakeLocked(1);
      return;
    }
    lock.unlock();
    batch.unfinished->fetch_add(1, std::memory_order_relaxed);
    StatNow(batch);
  }

  void StatNow(StatBatch& batch) {
    const char* name = batch.names.data();
    for (EntryFacts& facts : batch.facts) {
      if (Stopping()) break;
      facts = ClassifyEntry(batch.dirFd, name, rules_);
      name += std::strlen(name) + 1;
    }
    batch.unfinished->fetch_sub(1, std::memory_order_acq_rel);
  }

  // Until every batch of a part is stat'ed: stats queued batches here meanwhile, its own or
  // another folder's, so that no batch waits for a thread that waits for it.
  void FinishBatches(std::atomic<std::uint32_t>& unfinished) {
    while (unfinished.load(std::memory_order_acquire) > 0) {
      StatBatch* batch = nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!batches_.empty()) {
          batch = batches_.front();
          batches_.pop_front();
        }
      }
      if (batch != nullptr) {
        StatNow(*batch);
      } else {
        std::this_thread::yield();
      }
    }
  }

  // The next part of task's listing, classified, into task.entries; its subfolders are
  // queued for any worker.
  void List(Task& task, std::vector<char>& buffer) {
    std::vector<Listed>& entries = task.entries;
    std::string& names = task.names;
    const int dirFd = task.fd.Get();
    const std::vector<char> rest = std::move(task.rest);
    DirReader reader(dirFd, buffer);
    reader.Resume(rest);
    // A part waits to be handed over: it holds no spare room when its listing came in one
    // read, as most do.
    std::size_t nameBytes = 0;
    const std::size_t ahead = std::min<std::size_t>(reader.Ahead(nameBytes), kListingShare);
    entries.clear();
    entries.reserve(ahead);
    names.clear();
    names.reserve(nameBytes);
    const bool patterns = rules_.exclude != nullptr && !rules_.exclude->patterns.empty();
    const bool mayShare = running_ > 1;
    std::string dirPath;  // built at the first name a pattern has to see
    std::atomic<std::uint32_t> unfinished{0};
    std::vector<std::unique_ptr<StatBatch>> batches;  // this part's, in listing order
    StatBatch* batch = nullptr;
    try {
      while (entries.size() < kListingShare && !Stopping()) {
        const char* name = reader.Next();
        if (name == nullptr) break;
        const auto length = static_cast<std::uint32_t>(std::strlen(name));
        if (entries.size() == entries.capacity() && !entries.empty()) {
          // A listing of more than one read: room for a whole part at once, not by doubling.
          names.reserve(names.size() / entries.size() * kListingShare + kListingShare);
          entries.reserve(kListingShare);
        }
        entries.push_back(Listed{static_cast<std::uint32_t>(names.size()), length, {}, nullptr});
        names.append(name, length);
        ++task.listed;
        if (patterns) {
          if (dirPath.empty()) dirPath = walk::PathOf(task, topPath_);
          if (ExcludedByPattern(rules_, dirPath, name)) {
            entries.back().facts.kind = EntryKind::Excluded;
            continue;
          }
        }
        if (!mayShare || task.listed <= kSplitAfter) {
          entries.back().facts = ClassifyEntry(dirFd, name, rules_);
          continue;
        }
        if (batch == nullptr) {
          batches.push_back(std::make_unique<StatBatch>());
          batch = batches.back().get();
          batch->dirFd = dirFd;
          batch->unfinished = &unfinished;
          batch->names.reserve(kBatchEntries * 24);
        }
        batch->names.insert(batch->names.end(), name, name + length + 1);
        batch->at.push_back(static_cast<std::uint32_t>(entries.size() - 1));
        if (batch->at.size() == kBatchEntries) {
          batch->facts.resize(batch->at.size());
          Dispatch(*batch);
          batch = nullptr;
        }
      }
      if (batch != nullptr) {
        batch->facts.resize(batch->at.size());
        Dispatch(*batch);
      }
    } catch (...) {
      FinishBatches(unfinished);  // no worker may be left with this part's batches
      throw;
    }
    FinishBatches(unfinished);
    for (const auto& b : batches)
      for (std::size_t i = 0; i < b->at.size(); ++i) entries[b->at[i]].facts = b->facts[i];
    batches.clear();

    if (reader.Failed()) task.readError = true;
    if (reader.Ended()) {
      task.complete = true;
    } else {
      task.rest = reader.Park();
    }
    Settle(task);
    if (task.complete) task.fd = UniqueFd();
  }

  // Counts what the part holds, and queues its subfolders, the first listed on top.
  void Settle(Task& task) {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::size_t children = 0;
    for (Listed& listed : task.entries) {
      const EntryFacts& facts = listed.facts;
      if (facts.kind == EntryKind::Unstatable) task.readError = true;
      if (facts.kind == EntryKind::File) {
        ++files;
        bytes = AddBytes(bytes, facts.Bytes(rules_.apparentSize));
      }
      if (facts.kind != EntryKind::Dir) continue;
      auto child = std::make_shared<Task>();
      child->up = &task;
      child->name.assign(task.names, listed.nameAt, listed.nameLength);
      if (!task.keep) {
        if (openFds_.fetch_add(1, std::memory_order_relaxed) < fdBudget_.load(std::memory_order_relaxed)) {
          // A listing read to its end hands its own descriptor over; one still to be read
          // lends a duplicate.
          const int fd = task.complete ? task.fd.Release() : ::fcntl(task.fd.Get(), F_DUPFD_CLOEXEC, 0);
          task.keep = std::make_shared<SharedDirFd>(fd, openFds_);
          if (task.keep->fd < 0) task.keep.reset();
        } else {
          openFds_.fetch_sub(1, std::memory_order_relaxed);
        }
      }
      child->parent = task.keep;
      listed.child = std::move(child);
      ++children;
    }
    // The subfolders hold the descriptor now: the last to open closes it.
    task.keep.reset();
    control_.CountFiles(files, bytes);
    waiting_.fetch_add(static_cast<std::int64_t>(task.entries.size()), std::memory_order_relaxed);
    if (children == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = task.entries.rbegin(); it != task.entries.rend(); ++it)
      if (it->child) stack_.push_back(it->child);
    WakeLocked(children);
  }

  // Waits until task is listed; lists it, or does other work, meanwhile. False when the
  // walk stops first.
  bool Acquire(const std::shared_ptr<Task>& task) {
    for (;;) {
      if (task->state.load() == Task::Ready) return true;
      if (Stopping()) return false;
      StatBatch* batch = nullptr;
      std::shared_ptr<Task> other;
      std::shared_ptr<SharedDirFd> parent;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ClaimLocked(*task, parent)) {
          // Taken here, usually from the top of the stack: left there, it would be kept alive.
          if (!stack_.empty() && stack_.back() == task) stack_.pop_back();
          other = task;
        } else if (!TakeWorkLocked(batch, other, parent)) {
          deliveryWaits_.store(true);
          ready_.wait_for(lock, std::chrono::milliseconds(1), [&] { return task->state.load() == Task::Ready; });
          deliveryWaits_.store(false);
          continue;
        }
      }
      DoWork(batch, other, std::move(parent), buffer_);
    }
  }

  // The part of task delivered: its entries no longer count as waiting.
  void Done(Task& task) {
    const auto delivered = static_cast<std::int64_t>(task.entries.size());
    const std::int64_t before = waiting_.fetch_sub(delivered, std::memory_order_relaxed);
    std::vector<Listed>().swap(task.entries);
    std::string().swap(task.names);
    // Workers held back by the bound may start folders again.
    if (before >= kWaitingEntries && before - delivered < kWaitingEntries) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stack_.empty()) WakeLocked(stack_.size());
    }
  }

  void Deliver(std::shared_ptr<Task> top, std::vector<Frame>& frames) {
    std::unordered_set<InodeKey, InodeHash> linked;  // inodes with several links, met so far
    WalkEntry entry;
    entry.facts.kind = EntryKind::Dir;
    sink_.EnterDir(entry, top->readError);
    frames.push_back(Frame{std::move(top)});
    while (!frames.empty()) {
      if (sink_.Failed()) sinkFailed_.store(true);
      if (Stopping()) return;
      Frame& frame = frames.back();
      Task& task = *frame.task;
      if (frame.next < task.entries.size()) {
        const Listed& listed = task.entries[frame.next++];
        entry.name = std::string_view(task.names.data() + listed.nameAt, listed.nameLength);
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
      Done(task);
      if (!task.complete) {
        List(task, buffer_);  // the folder's next part, listed by the delivering thread itself
        frame.next = 0;
        continue;
      }
      sink_.LeaveDir(task.readError);
      frames.pop_back();
    }
  }

  WalkSink& sink_;
  ScanControl& control_;
  const EntryRules rules_;
  const int topFd_;
  std::string topPath_;
  unsigned running_ = 1;  // threads asked for (fewer may have started); set before any starts

  std::atomic<int> openFds_{0};  // before the queues: the tasks still queued close through it
  std::atomic<int> fdBudget_{256};
  std::atomic<std::int64_t> waiting_{0};  // entries listed and not yet delivered
  std::atomic<bool> failed_{false};       // memory ran out
  std::atomic<bool> sinkFailed_{false};
  std::atomic<bool> deliveryWaits_{false};
  std::mutex mutex_;
  std::condition_variable work_;   // for workers
  std::condition_variable ready_;  // for the delivering thread
  std::vector<std::shared_ptr<Task>> stack_;  // guarded by mutex_
  std::deque<StatBatch*> batches_;            // guarded by mutex_; owned by their listers
  std::size_t idle_ = 0;                      // workers waiting for work; guarded by mutex_
  bool finished_ = false;                     // guarded by mutex_
  std::vector<char> buffer_;                  // the delivering thread's listing buffer
};

}  // namespace

OpStatus Walk(const WalkSetup& setup, WalkSink& sink, ScanControl& control) {
  return Walker(setup, sink, control).Run(setup.threads);
}

}  // namespace sorvane
