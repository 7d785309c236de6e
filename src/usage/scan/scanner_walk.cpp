#include "usage/scan/scanner_walk.h"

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
#include <optional>
#include <thread>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "io/dir_fd.h"
#include "usage/tree/lower_case.h"
#include "usage/scan/scanner_links.h"
#include "usage/scan/dir_reader.h"

namespace sorvane {
namespace {

constexpr std::int64_t kPublishIntervalNs = 50'000'000;
// A folder with more entries than this has the rest of them stat'ed in batches by any
// worker. Below it a folder is listed and stat'ed by one worker, as cheaply as ever.
constexpr std::uint32_t kSplitAfter = 1024;
constexpr std::uint32_t kBatchEntries = 256;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A listed directory kept open while its subdirectories still have to open through it.
// The last pending child to open drops the last reference and closes it.
struct OpenDir {
  OpenDir(int fd, std::atomic<int>& openCount) : fd(fd), openCount(openCount) {}
  ~OpenDir() {
    ::close(fd);
    openCount.fetch_sub(1, std::memory_order_relaxed);
  }
  int fd;
  std::atomic<int>& openCount;
};

struct PendingDir {
  DirNode* node = nullptr;
  std::shared_ptr<OpenDir> parent;  // none: reopen from the scan root by names
};

// A run of a split folder's listing.
struct StatBatch {
  std::uint32_t firstIndex = 0;  // listing position of the first name
  std::uint32_t count = 0;
  std::vector<char> names;       // NUL-terminated; written by the lister before the batch is queued
  FolderTally tally;             // written by the one worker that stats the batch
};

// A folder whose entries several workers stat. Its lister stats the first kSplitAfter
// entries itself and cuts the rest into batches; whoever finishes the last batch, or the
// listing when every batch is done, puts the parts together in listing order.
struct SplitFolder {
  SplitFolder(DirNode& node, UniqueFd fd) : node(node), fd(std::move(fd)) {}
  DirNode& node;
  UniqueFd fd;
  // Written by the lister only; read by whoever settles the folder, once unfinished is 0.
  FolderTally head;
  std::vector<std::unique_ptr<StatBatch>> batches;
  bool listingFailed = false;
  // Batches not yet stat'ed, plus one while the listing runs.
  std::atomic<std::uint32_t> unfinished{1};
};

struct BatchTask {
  std::shared_ptr<SplitFolder> folder;
  StatBatch* batch = nullptr;
};

// What a folder's tallies add up to beyond its record.
struct Settling {
  std::vector<LinkedFile> linked;
  std::uint32_t bestIndex = UINT32_MAX;
  bool unreadable = false;
};

class Walk {
 public:
  Walk(const WalkSetup& setup, ScanControl& control)
      : top_(*setup.top),
        topFd_(setup.topFd),
        topPath_(setup.topPath),
        rules_(setup.rules),
        lowerCase_(setup.lowerCase),
        links_(setup.links),
        census_(setup.census),
        control_(control) {
    if (census_ != nullptr) shared_.emplace(*census_);
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
    fdBudget_ = DirectoryFdBudget();
  }

  OpStatus Run(unsigned threads) {
    // The top directory is listed through its own descriptor, which the caller keeps.
    stack_.push_back(PendingDir{&top_, nullptr});
    outstanding_ = 1;
    workers_.resize(std::max(1u, threads));
    for (Worker& w : workers_) w.census.shared = shared_ ? &*shared_ : nullptr;
    running_ = static_cast<unsigned>(workers_.size());
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers_.size(); ++i) {
      try {
        pool.emplace_back([this, i] { Work(workers_[i]); });
      } catch (const std::exception&) {
        break;  // fewer threads than asked: the scan is the same, only slower
      }
    }
    Work(workers_[0]);
    for (std::thread& t : pool) t.join();
    stack_.clear();  // what a stopped scan left queued
    batches_.clear();
    if (failed_.load()) return OpStatus::OutOfMemory;
    if (control_.Cancelled()) return OpStatus::Cancelled;
    try {
      std::vector<LinkedDir*> linked;
      for (Worker& w : workers_)
        for (LinkedDir& d : w.linked) linked.push_back(&d);
      CreditLinkedFiles(top_, linked, lowerCase_, links_, census_);
      if (census_ != nullptr) {
        std::vector<SplitRun> runs;
        for (Worker& w : workers_) runs.insert(runs.end(), w.splitRuns.begin(), w.splitRuns.end());
        census_->largest.NumberInListingOrder(top_, runs);
      }
    } catch (const std::bad_alloc&) {
      return OpStatus::OutOfMemory;
    }
    return OpStatus::Done;
  }

 private:
  struct Worker {
    std::deque<LinkedDir> linked;
    std::vector<char> buffer;
    FolderTally tally;
    std::vector<PendingDir> children;
    CensusShare census;
    std::vector<SplitRun> splitRuns;
  };

  bool Stopping() const { return failed_.load(std::memory_order_relaxed) || control_.Cancelled(); }

  // Wakes as many idle workers as there are new tasks. Called with mutex_ held.
  void WakeLocked(std::size_t tasks) {
    if (idle_ == 0) return;
    if (tasks >= idle_) {
      ready_.notify_all();
    } else {
      for (std::size_t i = 0; i < tasks; ++i) ready_.notify_one();
    }
  }

  void Work(Worker& worker) {
    for (;;) {
      PendingDir dirTask;
      BatchTask batchTask;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Timed: a cancel comes from outside and wakes nobody.
        while (batches_.empty() && stack_.empty() && outstanding_ > 0 && !Stopping()) {
          ++idle_;
          ready_.wait_for(lock, std::chrono::milliseconds(50));
          --idle_;
        }
        if ((batches_.empty() && stack_.empty()) || Stopping()) {
          ready_.notify_all();
          lock.unlock();
          try {
            worker.census.HandOver();
          } catch (const std::bad_alloc&) {
            failed_.store(true);
          }
          return;
        }
        // Batches first: they finish a folder that is already half done.
        if (!batches_.empty()) {
          batchTask = std::move(batches_.front());
          batches_.pop_front();
        } else {
          dirTask = std::move(stack_.back());
          stack_.pop_back();
        }
      }
      try {
        if (batchTask.batch != nullptr) {
          StatAndSettle(batchTask, worker);
        } else {
          List(dirTask, worker);
        }
      } catch (const std::bad_alloc&) {
        failed_.store(true);
      }
      batchTask = {};
      dirTask = {};
      std::lock_guard<std::mutex> lock(mutex_);
      outstanding_ -= 1;
      if (outstanding_ == 0) ready_.notify_all();
    }
  }

  // Opens a directory whose parent was not kept open: from the top, name by name.
  int OpenFromTop(const DirNode* node) const {
    std::vector<const std::string*> names;
    for (const DirNode* n = node; n != &top_; n = n->parent) names.push_back(&FsName(*n));
    std::reverse(names.begin(), names.end());
    return OpenDirBelow(topFd_, names);
  }

  std::string PathOf(const DirNode* node) const {
    std::vector<const DirNode*> chain;
    for (const DirNode* n = node; n != &top_; n = n->parent) chain.push_back(n);
    std::string path = topPath_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      path += FsName(**it);
      path += '/';
    }
    return path;
  }

  // Lists one directory and stats its entries, or hands most of them to other workers
  // when it is large.
  void List(PendingDir& task, Worker& worker) {
    DirNode& dir = *task.node;
    UniqueFd fd;
    if (&dir == &top_) {
      fd = UniqueFd(::fcntl(topFd_, F_DUPFD_CLOEXEC, 0));
    } else if (task.parent) {
      fd = UniqueFd(OpenDirAt(task.parent->fd, FsName(dir).c_str()));
      task.parent.reset();
    } else {
      fd = UniqueFd(OpenFromTop(&dir));
    }
    if (!fd.Valid() && OutOfDescriptors(errno)) {
      // Close the handles kept for queued directories and try again: only a real failure
      // counts this directory as unreadable.
      fd = UniqueFd(OpenRetrying(
          [&] { return &dir == &top_ ? ::fcntl(topFd_, F_DUPFD_CLOEXEC, 0) : OpenFromTop(&dir); },
          [this] { return ReleaseKeptDirs(); }));
    }
    if (!fd.Valid()) MarkUnreadable(dir, errno);
    control_.CountEntered();
    if (control_.ClaimPublish(NowNs(), kPublishIntervalNs)) control_.PublishPath(PathOf(&dir));
    if (!fd.Valid()) {
      control_.CountUnreadable();
      return;
    }

    FolderTally& tally = worker.tally;
    tally.Clear();
    worker.census.folder = &dir;
    const int dirFd = fd.Get();
    const bool mayShare = running_ > 1;
    std::shared_ptr<SplitFolder> split;
    StatBatch* batch = nullptr;
    std::uint32_t listIndex = 0;
    std::string dirPath;  // built at the first name an exclusion pattern has to see
    DirReader reader(dirFd, worker.buffer);
    while (const char* name = reader.Next()) {
      if (Stopping()) return;
      if (rules_.exclude != nullptr && !rules_.exclude->patterns.empty()) {
        if (dirPath.empty()) dirPath = PathOf(&dir);
        if (ExcludedByPattern(rules_, dirPath, name)) {
          control_.CountExcluded();
          continue;
        }
      }
      if (!split && !(mayShare && listIndex == kSplitAfter)) {
        TallyEntry(tally, dirFd, name, listIndex++, rules_, worker.census);
        continue;
      }
      if (!split) {
        split = std::make_shared<SplitFolder>(dir, std::move(fd));
        split->head = std::move(tally);
        tally.Clear();
      }
      if (batch == nullptr) {
        auto fresh = std::make_unique<StatBatch>();
        fresh->firstIndex = listIndex;
        fresh->names.reserve(kBatchEntries * 24);
        batch = fresh.get();
        split->batches.push_back(std::move(fresh));
        split->unfinished.fetch_add(1, std::memory_order_relaxed);
      }
      batch->names.insert(batch->names.end(), name, name + std::strlen(name) + 1);
      ++listIndex;
      if (++batch->count == kBatchEntries) {
        Dispatch(split, *batch, worker);
        batch = nullptr;
      }
    }
    const bool listingFailed = reader.Failed();
    if (!split) {
      worker.children.clear();
      Settling settling;
      settling.unreadable = listingFailed;
      Absorb(dir, tally, 0, settling, worker);
      Finish(dir, std::move(fd), settling, worker);
      return;
    }
    if (batch != nullptr) Dispatch(split, *batch, worker);
    split->listingFailed = listingFailed;
    if (split->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) Settle(*split, worker);
  }

  // Queues a full batch for any worker; stats it here when enough are queued already, so
  // that the names waiting stay few whatever the folder's size.
  void Dispatch(const std::shared_ptr<SplitFolder>& folder, StatBatch& batch, Worker& worker) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (batches_.size() < running_) {
        batches_.push_back(BatchTask{folder, &batch});
        outstanding_ += 1;
        WakeLocked(1);
        return;
      }
    }
    StatNames(*folder, batch, worker);
    // Never the last: the listing still holds its own count.
    folder->unfinished.fetch_sub(1, std::memory_order_acq_rel);
  }

  void StatNames(SplitFolder& folder, StatBatch& batch, Worker& worker) {
    worker.census.folder = &folder.node;
    const char* name = batch.names.data();
    for (std::uint32_t i = 0; i < batch.count; ++i) {
      if (Stopping()) return;
      TallyEntry(batch.tally, folder.fd.Get(), name, batch.firstIndex + i, rules_, worker.census);
      name += std::strlen(name) + 1;
    }
    std::vector<char>().swap(batch.names);
  }

  void StatAndSettle(BatchTask& task, Worker& worker) {
    StatNames(*task.folder, *task.batch, worker);
    if (task.folder->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) Settle(*task.folder, worker);
  }

  // Puts a split folder's parts together, in listing order.
  void Settle(SplitFolder& folder, Worker& worker) {
    if (Stopping()) return;
    worker.children.clear();
    Settling settling;
    settling.unreadable = folder.listingFailed;
    Absorb(folder.node, folder.head, 0, settling, worker);
    for (auto& batch : folder.batches) Absorb(folder.node, batch->tally, batch->firstIndex, settling, worker);
    folder.batches.clear();
    Finish(folder.node, std::move(folder.fd), settling, worker);
  }

  // Adds a tally, the next run of dir's listing, to dir's record; creates a record for each
  // subdirectory in it and collects them in worker.children.
  void Absorb(DirNode& dir, FolderTally& tally, std::uint32_t firstIndex, Settling& settling, Worker& worker) {
    std::vector<PendingDir>& children = worker.children;
    control_.CountFiles(tally.files, tally.fileBytes);
    if (tally.excluded > 0) control_.CountExcluded(tally.excluded);
    dir.ownBytes = AddBytes(dir.ownBytes, tally.ownBytes);
    if (tally.largestBytes > dir.largestBytes) {
      dir.largestBytes = tally.largestBytes;
      dir.largestName = lowerCase_ ? LowerName(tally.largestName) : tally.largestName;
      settling.bestIndex = tally.largestIndex;
    }
    const auto dirsBefore = static_cast<std::uint32_t>(children.size());
    for (LinkedFile& file : tally.linked) {
      file.dirsBefore += dirsBefore;
      settling.linked.push_back(std::move(file));
    }
    // Files kept from a later run of the listing counted only that run's subdirectories.
    if (dirsBefore > 0 && worker.census.Gathering()) worker.splitRuns.push_back(SplitRun{&dir, firstIndex, dirsBefore});
    for (TalliedSubdir& sub : tally.subdirs) {
      DirNode* child = AllocNode();
      if (lowerCase_) {
        child->name = LowerName(sub.name);
        if (child->name != sub.name) child->fsName = std::move(sub.name);
      } else {
        child->name = std::move(sub.name);
      }
      child->ownBytes = sub.bytes;
      AppendChild(dir, *child);
      children.push_back(PendingDir{child, nullptr});
    }
    settling.unreadable = settling.unreadable || tally.unreadable;
  }

  // Records what is left of a listed directory and queues its subdirectories, which
  // worker.children holds in listing order.
  void Finish(DirNode& dir, UniqueFd fd, Settling& settling, Worker& worker) {
    if (settling.unreadable) control_.CountUnreadable();
    if (settling.unreadable) MarkUnreadable(dir, 0);
    if (!settling.linked.empty()) worker.linked.push_back(LinkedDir{&dir, settling.bestIndex, std::move(settling.linked)});

    const std::size_t count = worker.children.size();
    if (count == 0) return;
    std::shared_ptr<OpenDir> keep;
    if (openFds_.fetch_add(1, std::memory_order_relaxed) < fdBudget_) {
      keep = std::make_shared<OpenDir>(fd.Release(), openFds_);
    } else {
      openFds_.fetch_sub(1, std::memory_order_relaxed);
    }
    for (PendingDir& child : worker.children) child.parent = keep;
    // Reversed onto the stack so that the first-listed subdirectory is taken first. They
    // count as outstanding from the moment they are visible, so no idle worker can see
    // the work as done while they wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stack_.insert(stack_.end(), std::make_move_iterator(worker.children.rbegin()),
                  std::make_move_iterator(worker.children.rend()));
    outstanding_ += count;
    WakeLocked(count);
  }

  // Out of descriptors: the queued directories give up the parent handles kept for them
  // (they reopen from the top) and the scan keeps half as many from then on. False when no
  // queued directory held one.
  bool ReleaseKeptDirs() {
    fdBudget_.store(openFds_.load() / 2);
    bool released = false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (PendingDir& pending : stack_) {
      released = released || pending.parent != nullptr;
      pending.parent.reset();
    }
    return released;
  }

  DirNode& top_;
  const int topFd_;
  std::string topPath_;
  const EntryRules rules_;
  const bool lowerCase_;
  LinkLedger* const links_;
  FileCensus* const census_;
  std::optional<SharedCensus> shared_;
  ScanControl& control_;

  // Before the queues: the directories still queued when a scan stops close through it.
  std::atomic<int> openFds_{0};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<PendingDir> stack_;  // guarded by mutex_
  std::deque<BatchTask> batches_;  // guarded by mutex_
  std::size_t outstanding_ = 0;    // queued + being worked on; guarded by mutex_
  std::size_t idle_ = 0;           // workers waiting for a task; guarded by mutex_
  std::atomic<bool> failed_{false};
  std::atomic<int> fdBudget_{256};
  unsigned running_ = 1;  // workers asked for (fewer may have started); set before any starts
  // Each worker writes only its own entry while the scan runs; read after the joins.
  std::vector<Worker> workers_;
};

}  // namespace

OpStatus WalkTree(const WalkSetup& setup, ScanControl& control) {
  return Walk(setup, control).Run(setup.threads);
}

}  // namespace sorvane
