#pragma once
// The one parallel walk below a folder. Workers take folders from a stack (the first listed
// on top), list them and stat their entries; past kSplitAfter entries the rest of a listing
// is cut into batches that any worker stats. Whoever stats the last of a folder's entries
// hands the folder to the sink, on that thread. Two sinks drive it: the tree scan
// (scanner_walk.cpp) builds its records as folders settle, and the delivery in listing order
// (walker.cpp) hands them to a WalkSink, for the export and the history's tree.
//
// A sink S provides the types and calls below. The walk calls them from any of its threads,
// but never two at once for one folder, and a folder's Entry calls all happen before its
// Settle call (the atomic count of unfinished runs orders them).
//   S::Folder   a copyable handle of a folder to list
//   S::Run      what a run of one listing adds up to; movable, with Clear()
//   S::Worker   one thread's own state
//   const char* NameOf(const Folder&): its name in the folder above
//   int OpenFromTop(const Folder&, int topFd): opens it name by name from the top
//   std::string PathOf(const Folder&): its path, ending in "/"
//   Listing* ListingOf(const Folder&): where its listing waits between parts; null: listed whole
//   std::uint32_t PartLimit(): the most names one part of a listing takes
//   void Expect(Run&, std::size_t names, std::size_t nameBytes, std::size_t most): what the
//     head run takes of the part's first read, and the most it can take
//   void Entry(Worker&, const Folder&, Run&, const char* name, std::uint32_t index,
//              const EntryFacts&): one entry; kind Excluded when a pattern left it out unstat'ed
//   void Settle(Worker&, const Folder&, Settled<S>&): a part of the listing is stat'ed; the
//     sink appends the subfolders to list to settled.children, in listing order
//   void Ready(const Folder&): after Settle, once the walk has done with the part
//   bool MayStartFolder() const: false holds workers back from starting folders
//   void WorkerDone(Worker&): the thread is about to end (may throw std::bad_alloc)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/dir_fd.h"
#include "usage/scan/dir_reader.h"
#include "usage/scan/entry_facts.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/walk_listing.h"

namespace sorvane::walk {

template <class S>
class WalkCore {
 public:
  using Folder = typename S::Folder;
  using Run = typename S::Run;

  struct Worker {
    typename S::Worker sink;
    std::vector<char> buffer;
    Run head;
    Settled<S> settled;
  };

  // threads: the walk's threads, the caller's own included. selfEnding: the walk ends
  // when no folder is left (RunAll); otherwise when the caller says so (Finish).
  WalkCore(S& sink, ScanControl& control, const EntryRules& rules, int topFd, std::string topPath, unsigned threads,
           bool selfEnding)
      : sink_(sink),
        control_(control),
        rules_(rules),
        patterns_(rules.exclude != nullptr && !rules.exclude->patterns.empty()),
        topFd_(topFd),
        topPath_(std::move(topPath)),
        selfEnding_(selfEnding),
        running_(std::max(1u, threads)),
        workers_(running_) {
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
    fdBudget_ = DirectoryFdBudget();
  }

  ~WalkCore() { Finish(); }

  // Starts the workers beyond the caller's own (worker 0).
  void Start() {
    for (unsigned i = 1; i < running_; ++i) {
      try {
        threads_.emplace_back([this, i] { Work(workers_[i]); });
      } catch (const std::exception&) {
        break;  // fewer threads than asked: the same walk, only slower
      }
    }
  }

  // Lists top and everything below it, the calling thread working too; returns once no
  // folder is left or the walk stopped, the workers joined.
  void RunAll(Folder top) {
    Queue(std::move(top));
    Start();
    Work(workers_[0]);
    Finish();
  }

  // Ends the workers and joins them; batches not yet stat'ed are dropped, queued folders
  // stay for TakeQueued.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    batches_.clear();
  }

  // Queues a folder to list from the top by names.
  void Queue(Folder folder) { Push(std::vector<Folder>{std::move(folder)}, nullptr); }

  // The folders still queued; after Finish.
  std::vector<Folder> TakeQueued() {
    std::vector<Folder> left;
    for (Pending& p : stack_) left.push_back(std::move(p.folder));
    stack_.clear();
    return left;
  }

  Worker& WorkerAt(unsigned i) { return workers_[i]; }
  unsigned Workers() const { return running_; }

  bool Stopping() const {
    return failed_.load(std::memory_order_relaxed) || stopped_.load(std::memory_order_relaxed) || control_.Cancelled();
  }
  bool OutOfMemory() const { return failed_.load(); }
  void Stop() { stopped_.store(true); }

  // The caller, waiting for wanted: lists it here when it is still queued, else does one
  // other piece of work. False when there was none to do.
  bool WorkFor(const Folder& wanted) {
    Pending pending;
    Batch batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(stack_.rbegin(), stack_.rend(), [&](const Pending& p) { return p.folder == wanted; });
      if (it != stack_.rend()) {
        pending = std::move(*it);
        stack_.erase(std::next(it).base());
      } else if (!TakeLocked(pending, batch)) {
        return false;
      }
    }
    Do(pending, batch, workers_[0]);
    return true;
  }

  // The caller lists the next part of folder's listing, which its last part left unread.
  void ListNext(const Folder& folder) {
    try {
      ListPart(folder, sink_.ListingOf(folder), false, workers_[0]);
    } catch (const std::bad_alloc&) {
      failed_.store(true);
    }
  }

  // Workers held back by MayStartFolder may start folders again.
  void WakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stack_.empty()) WakeLocked(stack_.size());
  }

 private:
  struct Pending {
    Folder folder{};
    std::shared_ptr<SharedDirFd> parent;  // none: opened from the top by names
  };

  struct StatBatch {
    std::uint32_t first = 0;   // the part's position of the first name
    std::uint32_t count = 0;
    std::vector<char> names;   // each a mark (1: left out by a pattern), the bytes, a NUL
    Run run;                   // written by the one worker that stats the batch
  };

  // A part of a listing whose entries several workers stat. Its lister stats the first
  // entries itself and cuts the rest into batches; whoever finishes the last batch, or the
  // listing when every batch is done, settles the part.
  struct Part {
    Folder folder;
    Listing own;                  // the listing, when the sink keeps none
    Listing* listing = nullptr;
    Run head;                     // written by the lister only
    std::vector<std::unique_ptr<StatBatch>> batches;
    std::atomic<std::uint32_t> unfinished{1};  // batches not yet stat'ed, plus the listing
  };

  struct Batch {
    std::shared_ptr<Part> part;
    StatBatch* batch = nullptr;
  };

  // Batches first: they finish a folder that is already half done. Called with mutex_ held.
  bool TakeLocked(Pending& pending, Batch& batch) {
    if (Stopping()) return false;
    if (!batches_.empty()) {
      batch = std::move(batches_.front());
      batches_.pop_front();
      return true;
    }
    if (stack_.empty() || !sink_.MayStartFolder()) return false;
    pending = std::move(stack_.back());
    stack_.pop_back();
    return true;
  }

  void Do(Pending& pending, Batch& batch, Worker& worker) {
    try {
      if (batch.batch != nullptr) {
        StatAndSettle(batch, worker);
      } else {
        List(pending, worker);
      }
    } catch (const std::bad_alloc&) {
      failed_.store(true);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outstanding_ -= 1;
    if (outstanding_ == 0 && selfEnding_) work_.notify_all();
  }

  void Work(Worker& worker) {
    for (;;) {
      Pending pending;
      Batch batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!TakeLocked(pending, batch)) {
          if (finished_ || Stopping() || (selfEnding_ && outstanding_ == 0)) {
            work_.notify_all();
            lock.unlock();
            try {
              sink_.WorkerDone(worker.sink);
            } catch (const std::bad_alloc&) {
              failed_.store(true);
            }
            return;
          }
          ++idle_;
          // Timed: a cancel comes from outside and wakes nobody.
          work_.wait_for(lock, std::chrono::milliseconds(50));
          --idle_;
        }
      }
      Do(pending, batch, worker);
    }
  }

  // One wake for each new piece of work. Called with mutex_ held.
  void WakeLocked(std::size_t tasks) {
    if (idle_ == 0) return;
    if (tasks >= idle_) {
      work_.notify_all();
    } else {
      for (std::size_t i = 0; i < tasks; ++i) work_.notify_one();
    }
  }

  // Queues folders, the first listed on top. They count as outstanding from the moment they
  // are visible, so no idle worker can see the walk as done while they wait.
  void Push(std::vector<Folder>&& folders, const std::shared_ptr<SharedDirFd>& parent) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) stack_.push_back(Pending{std::move(*it), parent});
    outstanding_ += folders.size();
    WakeLocked(folders.size());
    folders.clear();
  }

  static std::int64_t NowNs() {
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  void List(Pending& pending, Worker& worker) {
    const Folder& folder = pending.folder;
    Listing local;
    Listing* kept = sink_.ListingOf(folder);
    Listing& listing = kept != nullptr ? *kept : local;
    int fd = pending.parent ? OpenDirAt(pending.parent->fd, sink_.NameOf(folder)) : sink_.OpenFromTop(folder, topFd_);
    pending.parent.reset();
    // Out of descriptors, the queued folders give up the descriptors kept for them: only a
    // real failure counts this folder as unreadable.
    if (fd < 0 && OutOfDescriptors(errno))
      fd = OpenRetrying([&] { return sink_.OpenFromTop(folder, topFd_); }, [this] { return ReleaseKeptDirs(); });
    listing.fd = UniqueFd(fd);
    if (fd < 0) listing.openError = errno != 0 ? errno : EIO;
    control_.CountEntered();
    if (control_.ClaimPublish(NowNs(), kPublishIntervalNs)) control_.PublishPath(sink_.PathOf(folder));
    if (fd >= 0) return ListPart(folder, &listing, kept == nullptr, worker);
    listing.failed = true;
    listing.complete = true;
    worker.settled.runs.clear();
    SettlePart(folder, listing, worker);
  }

  // The next part of a listing: its first kSplitAfter entries stat'ed here, the rest cut
  // into batches for any worker. local: the listing lives on the caller's stack, and a part
  // that outlives the call takes it over.
  void ListPart(const Folder& folder, Listing* at, bool local, Worker& worker) {
    Run& head = worker.head;
    head.Clear();
    const int dirFd = at->fd.Get();
    const std::vector<char> rest = std::move(at->rest);
    DirReader reader(dirFd, worker.buffer);
    reader.Resume(rest);
    const std::uint32_t limit = sink_.PartLimit();
    const bool mayShare = running_ > 1;
    std::size_t nameBytes = 0;
    const std::size_t ahead = reader.Ahead(nameBytes);
    const std::uint64_t unsplit = kSplitAfter - std::min<std::uint64_t>(at->listed, kSplitAfter);
    const std::size_t most = mayShare ? std::min<std::uint64_t>(limit, unsplit) : limit;  // the head run's
    const std::size_t headNames = std::min(ahead, most);
    // Room for what the head run takes of the first read, and no more.
    if (ahead > 0)
      sink_.Expect(head, headNames, headNames == ahead ? nameBytes : nameBytes * headNames / ahead + 1, most);
    std::string dirPath;  // built at the first name a pattern has to see
    std::shared_ptr<Part> split;
    StatBatch* batch = nullptr;
    std::uint32_t index = 0;
    while (index < limit) {
      if (Stopping()) return;
      const char* name = reader.Next();
      if (name == nullptr) break;
      ++at->listed;
      bool excluded = false;
      if (patterns_) {
        if (dirPath.empty()) dirPath = sink_.PathOf(folder);
        excluded = ExcludedByPattern(rules_, dirPath, name);
      }
      if (!split && !(mayShare && at->listed > kSplitAfter)) {
        const EntryFacts facts = excluded ? ExcludedFacts() : ClassifyEntry(dirFd, name, rules_);
        sink_.Entry(worker.sink, folder, head, name, index++, facts);
        continue;
      }
      if (!split) {
        split = std::make_shared<Part>();
        split->folder = folder;
        split->head = std::move(head);
        head.Clear();
        if (local) {
          split->own = std::move(*at);
          at = &split->own;
        }
        split->listing = at;
      }
      if (batch == nullptr) {
        split->batches.push_back(std::make_unique<StatBatch>());
        batch = split->batches.back().get();
        batch->first = index;
        batch->names.reserve(kBatchEntries * 24);
        split->unfinished.fetch_add(1, std::memory_order_relaxed);
      }
      batch->names.push_back(excluded ? 1 : 0);
      batch->names.insert(batch->names.end(), name, name + std::strlen(name) + 1);
      ++index;
      if (++batch->count == kBatchEntries) {
        Dispatch(split, *batch, worker);
        batch = nullptr;
      }
    }
    if (reader.Failed()) at->failed = true;
    at->complete = reader.Ended();
    if (!at->complete) at->rest = reader.Park();
    if (!split) {
      worker.settled.runs.assign(1, {&head, 0});
      SettlePart(folder, *at, worker);
      return;
    }
    if (batch != nullptr) Dispatch(split, *batch, worker);
    if (split->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) SettleSplit(*split, worker);
  }

  // Queues a full batch for any worker; stats it here when enough are queued already, so
  // that the names waiting stay few whatever the folder's size.
  void Dispatch(const std::shared_ptr<Part>& part, StatBatch& batch, Worker& worker) {
    // Made here, by the lister: runs allocated on many threads would hold memory in each.
    sink_.Expect(batch.run, batch.count, batch.names.size(), batch.count);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (batches_.size() < running_) {
        batches_.push_back(Batch{part, &batch});
        outstanding_ += 1;
        WakeLocked(1);
        return;
      }
    }
    StatNames(*part, batch, worker);
    // Never the last: the listing still holds its own count.
    part->unfinished.fetch_sub(1, std::memory_order_acq_rel);
  }

  void StatNames(Part& part, StatBatch& batch, Worker& worker) {
    const int dirFd = part.listing->fd.Get();
    const char* at = batch.names.data();
    for (std::uint32_t i = 0; i < batch.count; ++i) {
      if (Stopping()) return;
      const bool excluded = *at++ != 0;
      sink_.Entry(worker.sink, part.folder, batch.run, at, batch.first + i,
                  excluded ? ExcludedFacts() : ClassifyEntry(dirFd, at, rules_));
      at += std::strlen(at) + 1;
    }
    std::vector<char>().swap(batch.names);
  }

  void StatAndSettle(Batch& task, Worker& worker) {
    StatNames(*task.part, *task.batch, worker);
    if (task.part->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) SettleSplit(*task.part, worker);
  }

  void SettleSplit(Part& part, Worker& worker) {
    if (Stopping()) return;
    auto& runs = worker.settled.runs;
    runs.clear();
    runs.emplace_back(&part.head, 0);
    for (auto& batch : part.batches) runs.emplace_back(&batch->run, batch->first);
    SettlePart(part.folder, *part.listing, worker);
    part.batches.clear();
  }

  // Hands a stat'ed part to the sink, queues the subfolders it names with the folder's
  // descriptor to open through, and lets the folder go.
  void SettlePart(const Folder& folder, Listing& listing, Worker& worker) {
    Settled<S>& settled = worker.settled;
    settled.listing = &listing;
    settled.children.clear();
    sink_.Settle(worker.sink, folder, settled);
    if (!settled.children.empty()) Push(std::move(settled.children), Keep(listing));
    if (listing.complete) listing.fd = UniqueFd();
    sink_.Ready(folder);
  }

  // The folder's descriptor for its subfolders to open through, while the budget allows: a
  // listing read to its end hands its own over, one still to be read lends a duplicate.
  std::shared_ptr<SharedDirFd> Keep(Listing& listing) {
    if (!listing.fd.Valid()) return nullptr;
    if (openFds_.fetch_add(1, std::memory_order_relaxed) < fdBudget_.load(std::memory_order_relaxed)) {
      // Owned until the record holds it: memory running out here must not leak it.
      UniqueFd fd(listing.complete ? listing.fd.Release() : ::fcntl(listing.fd.Get(), F_DUPFD_CLOEXEC, 0));
      if (fd.Valid()) {
        auto kept = std::make_shared<SharedDirFd>(fd.Get(), openFds_);
        fd.Release();
        return kept;
      }
    }
    openFds_.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }

  // Out of descriptors: the queued folders give up the descriptors kept for them (they
  // reopen from the top) and the walk keeps half as many from then on. False when none
  // held one.
  bool ReleaseKeptDirs() {
    fdBudget_.store(openFds_.load() / 2);
    bool released = false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Pending& pending : stack_) {
      released = released || pending.parent != nullptr;
      pending.parent.reset();
    }
    return released;
  }

  S& sink_;
  ScanControl& control_;
  const EntryRules rules_;
  const bool patterns_;
  const int topFd_;
  std::string topPath_;
  const bool selfEnding_;
  const unsigned running_;  // threads asked for (fewer may have started)

  // Before the queues: the folders still queued when a walk stops close through it.
  std::atomic<int> openFds_{0};
  std::atomic<int> fdBudget_{256};
  std::atomic<bool> failed_{false};   // memory ran out
  std::atomic<bool> stopped_{false};  // the sink asked to stop
  std::mutex mutex_;
  std::condition_variable work_;
  std::vector<Pending> stack_;   // guarded by mutex_
  std::deque<Batch> batches_;    // guarded by mutex_
  std::size_t outstanding_ = 0;  // queued + being worked on; guarded by mutex_
  std::size_t idle_ = 0;         // workers waiting for work; guarded by mutex_
  bool finished_ = false;        // guarded by mutex_
  // Each thread writes only its own; read by the caller after the joins.
  std::vector<Worker> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace sorvane::walk
