#include "usage/scanner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "usage/alloc_node.h"
#include "usage/dir_fd.h"
#include "usage/lower_case.h"

namespace sorvane {
namespace {

constexpr std::int64_t kPublishIntervalNs = 50'000'000;
constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MNT_ID;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// A file with more than one link, held back until the whole tree is known: only then can
// its first occurrence in depth-first listing order be told.
struct LinkedFile {
  std::uint64_t dev;
  std::uint64_t ino;
  std::uint64_t bytes;
  std::uint32_t listIndex;   // position in its directory's listing
  std::uint32_t dirsBefore;  // subdirectory records listed before it
  std::string name;
};

struct LinkedDir {
  DirNode* node;
  std::uint32_t bestIndex;  // listing position of the largest unlinked file, or UINT32_MAX
  std::vector<LinkedFile> files;
};

class Scan;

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
  DirNode* node;
  std::shared_ptr<OpenDir> parent;  // none: reopen from the scan root by names
};

class Scan {
 public:
  Scan(DirNode& top, int topFd, std::uint64_t topMount, bool topHasMountId, std::string topPath,
       const ScanOptions& options, ScanControl& control)
      : top_(top),
        topFd_(topFd),
        topMount_(topMount),
        useMountId_(topHasMountId),
        topPath_(std::move(topPath)),
        options_(options),
        control_(control) {
    if (topPath_.empty() || topPath_.back() != '/') topPath_ += '/';
    fdBudget_ = DirectoryFdBudget();
  }

  OpStatus Run(unsigned threads) {
    // The top directory is listed through its own descriptor, which the caller keeps.
    stack_.push_back(PendingDir{&top_, nullptr});
    outstanding_ = 1;
    workers_.resize(threads);
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) {
      try {
        pool.emplace_back([this, i] { Work(workers_[i]); });
      } catch (const std::exception&) {
        break;  // fewer threads than asked: the scan is the same, only slower
      }
    }
    Work(workers_[0]);
    for (std::thread& t : pool) t.join();
    stack_.clear();  // what a stopped scan left queued
    if (failed_.load()) return OpStatus::OutOfMemory;
    if (control_.Cancelled()) return OpStatus::Cancelled;
    try {
      ResolveLinks();
    } catch (const std::bad_alloc&) {
      return OpStatus::OutOfMemory;
    }
    return OpStatus::Done;
  }

 private:
  struct Worker {
    std::vector<LinkedDir> linked;
    std::vector<char> buffer;
    std::vector<PendingDir> children;
  };

  bool Stopping() const { return failed_.load(std::memory_order_relaxed) || control_.Cancelled(); }

  void Work(Worker& worker) {
    for (;;) {
      PendingDir task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (stack_.empty() && outstanding_ > 0 && !Stopping())
          ready_.wait_for(lock, std::chrono::milliseconds(50));
        if (stack_.empty() || Stopping()) {
          ready_.notify_all();
          return;
        }
        task = std::move(stack_.back());
        stack_.pop_back();
      }
      try {
        List(task, worker);
      } catch (const std::bad_alloc&) {
        failed_.store(true);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      outstanding_ -= 1;
      ready_.notify_all();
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

  std::string ShownName(const char* raw) const {
    return options_.lowerCase ? LowerName(raw) : std::string(raw);
  }

  // Lists one directory: adds its files into its record, creates a record for each
  // subdirectory and queues them.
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
    control_.CountEntered();
    if (control_.ClaimPublish(NowNs(), kPublishIntervalNs)) control_.PublishPath(PathOf(&dir));
    if (!fd.Valid()) {
      control_.CountUnreadable();
      return;
    }

    if (worker.buffer.empty()) worker.buffer.resize(64 * 1024);
    worker.children.clear();
    std::vector<LinkedFile> linked;
    std::uint32_t listIndex = 0;
    std::uint32_t bestIndex = UINT32_MAX;
    bool unreadable = false;
    std::string dirPath;  // built at the first name an exclusion pattern has to see
    for (;;) {
      const long got = ::syscall(SYS_getdents64, fd.Get(), worker.buffer.data(), worker.buffer.size());
      if (got < 0) {
        unreadable = true;
        break;
      }
      if (got == 0) break;
      for (long off = 0; off < got;) {
        const auto* entry = reinterpret_cast<const linux_dirent64*>(worker.buffer.data() + off);
        off += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (Stopping()) return;
        const ExclusionRules* rules = options_.exclude.get();
        if (rules != nullptr && !rules->patterns.empty()) {
          if (dirPath.empty()) dirPath = PathOf(&dir);
          if (rules->Matches(dirPath, name)) {
            control_.CountExcluded();
            continue;
          }
        }
        struct statx st;
        if (::statx(fd.Get(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) {
          // Gone since the listing is fine; anything else (a folder that may be listed but
          // not searched) leaves part of this folder uncounted.
          if (errno != ENOENT) unreadable = true;
          continue;
        }
        const std::uint64_t blocksBytes = st.stx_blocks * 512;
        if (S_ISDIR(st.stx_mode)) {
          // Another mount sits here (or a bind mount of this one): its own drive, not ours.
          if (useMountId_ ? st.stx_mnt_id != topMount_
                          : makedev(st.stx_dev_major, st.stx_dev_minor) != topMount_)
            continue;
          if (rules != nullptr && rules->caches && HoldsCacheTag(fd.Get(), name)) {
            control_.CountExcluded();
            continue;
          }
          DirNode* child = AllocNode();
          child->name = ShownName(name);
          if (child->name != name) child->fsName = name;
          child->ownBytes = options_.apparentSize ? 0 : blocksBytes;
          AppendChild(dir, *child);
          worker.children.push_back(PendingDir{child, nullptr});
        } else {
          const std::uint64_t bytes = options_.apparentSize ? st.stx_size : blocksBytes;
          if (st.stx_nlink > 1) {
            linked.push_back(LinkedFile{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, bytes,
                                        listIndex,
                                        static_cast<std::uint32_t>(worker.children.size()), name});
          } else {
            dir.ownBytes = AddBytes(dir.ownBytes, bytes);
            if (bytes > dir.largestBytes) {
              dir.largestBytes = bytes;
              dir.largestName = ShownName(name);
              bestIndex = listIndex;
            }
          }
        }
        ++listIndex;
      }
    }
    if (unreadable) control_.CountUnreadable();
    if (!linked.empty()) worker.linked.push_back(LinkedDir{&dir, bestIndex, std::move(linked)});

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
    ready_.notify_all();
  }

  // Credits each hard-linked inode to its first occurrence in depth-first listing order,
  // then settles the largest file of the directories that held linked files.
  void ResolveLinks() {
    std::unordered_map<const DirNode*, LinkedDir*> byDir;
    for (Worker& w : workers_)
      for (LinkedDir& d : w.linked) byDir.emplace(d.node, &d);
    if (byDir.empty()) return;

    struct InodeKey {
      std::uint64_t dev, ino;
      bool operator==(const InodeKey&) const = default;
    };
    struct InodeHash {
      std::size_t operator()(const InodeKey& k) const { return std::hash<std::uint64_t>()(k.ino * 31 + k.dev); }
    };
    std::unordered_set<InodeKey, InodeHash> seen;

    struct Frame {
      DirNode* dir;
      DirNode* nextChild;
      std::uint32_t childIndex;
      LinkedDir* linked;
      std::size_t fileIndex;
    };
    auto frameFor = [&](DirNode* d) {
      auto it = byDir.find(d);
      return Frame{d, d->firstChild, 0, it == byDir.end() ? nullptr : it->second, 0};
    };
    // Files listed before the next subdirectory come before that subdirectory's subtree.
    auto creditFiles = [&](Frame& f, bool all) {
      if (f.linked == nullptr) return;
      std::vector<LinkedFile>& files = f.linked->files;
      while (f.fileIndex < files.size() && (all || files[f.fileIndex].dirsBefore <= f.childIndex)) {
        LinkedFile& file = files[f.fileIndex++];
        if (!seen.insert(InodeKey{file.dev, file.ino}).second) continue;
        DirNode& d = *f.dir;
        d.ownBytes = AddBytes(d.ownBytes, file.bytes);
        const bool larger = file.bytes > d.largestBytes;
        const bool earlierTie = file.bytes == d.largestBytes && file.bytes > 0 && file.listIndex < f.linked->bestIndex;
        if (larger || earlierTie) {
          d.largestBytes = file.bytes;
          d.largestName = ShownName(file.name.c_str());
          f.linked->bestIndex = file.listIndex;
        }
      }
    };
    std::vector<Frame> stack;
    stack.push_back(frameFor(&top_));
    while (!stack.empty()) {
      Frame& f = stack.back();
      creditFiles(f, false);
      if (f.nextChild != nullptr) {
        DirNode* child = f.nextChild;
        f.nextChild = child->next;
        ++f.childIndex;
        stack.push_back(frameFor(child));
      } else {
        creditFiles(f, true);
        stack.pop_back();
      }
    }
  }

  DirNode& top_;
  const int topFd_;
  const std::uint64_t topMount_;
  const bool useMountId_;
  std::string topPath_;
  const ScanOptions& options_;
  ScanControl& control_;

  // Before the stack: the directories still queued when a scan stops close through it.
  std::atomic<int> openFds_{0};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<PendingDir> stack_;  // guarded by mutex_
  std::size_t outstanding_ = 0;    // queued + being listed; guarded by mutex_
  std::atomic<bool> failed_{false};
  int fdBudget_ = 256;
  // Each worker writes only its own entry while the scan runs; read after the joins.
  std::vector<Worker> workers_;
};

// treeBytes and entryCount of every record below top, bottom-up, without recursion.
std::uint32_t SumTotals(DirNode& top) {
  std::vector<DirNode*> preorder;
  preorder.push_back(&top);
  for (std::size_t i = 0; i < preorder.size(); ++i)
    for (DirNode* c = preorder[i]->firstChild; c != nullptr; c = c->next) preorder.push_back(c);
  for (DirNode* d : preorder) {
    d->treeBytes = d->ownBytes;
    d->entryCount = 1;
  }
  for (std::size_t i = preorder.size(); i-- > 1;) {
    DirNode* d = preorder[i];
    d->parent->treeBytes = AddBytes(d->parent->treeBytes, d->treeBytes);
    d->parent->entryCount += 1;
  }
  return top.entryCount - 1;
}

void ResetRecord(DirNode& dir) {
  FreeTree(dir.firstChild);
  dir.firstChild = dir.lastChild = nullptr;
  dir.ownBytes = dir.treeBytes = dir.largestBytes = 0;
  dir.largestName.clear();
  dir.entryCount = 0;
}

}  // namespace

ScanOutcome ScanDirectory(UsageView& view, const std::string& path, const ScanOptions& options,
                          ScanControl& control) {
  DirNode& top = *view.scanDir;
  UniqueFd topFd(OpenDirectoryPath(path));
  if (!topFd.Valid()) {
    control.CountUnreadable();
    top.entryCount = 1;
    return {};
  }
  struct statx st;
  if (::statx(topFd.Get(), "", AT_EMPTY_PATH, kStatxMask, &st) != 0) {
    control.CountUnreadable();
    top.entryCount = 1;
    return {};
  }
  const bool hasMountId = (st.stx_mask & STATX_MNT_ID) != 0;
  const std::uint64_t mount = hasMountId ? st.stx_mnt_id : makedev(st.stx_dev_major, st.stx_dev_minor);
  if (!options.apparentSize) top.ownBytes = AddBytes(top.ownBytes, st.stx_blocks * 512);

  unsigned threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  OpStatus status;
  std::uint32_t subdirs = 0;
  try {
    Scan scan(top, topFd.Get(), mount, hasMountId, path, options, control);
    status = scan.Run(threads);
    if (status == OpStatus::Done) subdirs = SumTotals(top);
  } catch (const std::bad_alloc&) {
    status = OpStatus::OutOfMemory;
  }
  if (status != OpStatus::Done) {
    ResetRecord(top);
    return {status, 0};
  }
  return {OpStatus::Done, subdirs};
}

}  // namespace sorvane
