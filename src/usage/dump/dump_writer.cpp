#include "usage/dump/dump_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "io/dir_fd.h"
#include "version.h"
#include "usage/scan/dir_reader.h"
#include "usage/scan/entry_facts.h"
#include "usage/scan/scan_threads.h"
#include "usage/tree/alloc_node.h"


namespace sorvane {
namespace {


void AppendNumber(std::string& out, const char* key, std::uint64_t value) {
  out += ",\"";
  out += key;
  out += "\":";
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// What the listing of a directory found, statx included.
struct Listed {
  enum Kind : std::uint8_t { File, Dir, OtherMount, ExcludedByRule };
  Kind kind = File;
  bool regular = true;
  std::uint32_t nameAt = 0;  // in the task's names
  std::uint32_t nameLength = 0;
  std::uint64_t asize = 0, dsize = 0, ino = 0, nlink = 0;
  std::shared_ptr<struct Task> child;  // Dir: its own listing
};

// One directory to list. Any thread may list it (a worker ahead of the writer, or the
// writer itself); the writer alone writes it, in order, once it is Ready.
struct Task {
  enum State { Queued, Claimed, Ready };
  // The folder it is listed in; alive while this task may be listed (the writer's frames
  // and the entries of the tasks above hold it), and never written through.
  const Task* up = nullptr;
  std::string name;                     // as listed in up
  std::shared_ptr<SharedDirFd> parent;  // up's descriptor; none: opened from the top by names
  std::uint64_t asize = 0, dsize = 0;
  std::atomic<int> state{Queued};
  // Written by the thread that claimed it, read by the writer once Ready.
  std::vector<Listed> entries;
  std::string names;
  bool readError = false;
  bool complete = false;           // the whole listing is in entries (or has been written)
  UniqueFd fd;                     // while not complete
  std::vector<char> rest;          // the listing read but not yet looked at
  std::shared_ptr<SharedDirFd> keep;   // its descriptor, lent to its subdirectories
};

// Lists directories ahead of the writer on worker threads, the first-listed subdirectory
// first (a stack), and writes them depth first in listing order on the calling thread.
// Listings waiting to be written are bounded; a directory larger than a listing's share is
// listed a part at a time.
class Walk {
 public:
  Walk(OutputFile& out, ScanControl& control, const EntryRules& rules, int topFd, std::string topPath)
      : out_(out), control_(control), rules_(rules), topFd_(topFd), topPath_(std::move(topPath)) {
    fdBudget_ = DirectoryFdBudget();
  }

  // False when memory ran out; the workers are joined either way.
  bool Run(std::shared_ptr<Task> top, std::string topInfo, unsigned threads) {
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) {
      try {
        workers.emplace_back([this] { Work(); });
      } catch (const std::exception&) {
        break;
      }
    }
    // The tasks being written hold those below them, which workers may still be listing:
    // they outlive the workers.
    std::vector<Frame> frames;
    try {
      top->state = Task::Claimed;
      List(*top, buffer_);
      Write(std::move(top), std::move(topInfo), frames);
    } catch (const std::bad_alloc&) {
      Fail();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers) t.join();
    stack_.clear();
    return !failed_.load();
  }

 private:
  static constexpr std::size_t kListingShare = 16384;         // entries one listing takes at a time
  static constexpr std::int64_t kWaitingEntries = 1 << 15;   // listed, not yet written

  struct Frame {
    std::shared_ptr<Task> task;
    std::size_t next = 0;
  };

  bool Stopping() const { return control_.Cancelled() || out_.Failed() || failed_.load(std::memory_order_relaxed); }

  void Fail() {
    failed_.store(true);
    ready_.notify_all();
  }

  void Work() {
    std::vector<char> buffer;
    for (;;) {
      std::shared_ptr<Task> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] {
          return finished_ || (!stack_.empty() && waiting_.load() < kWaitingEntries && !Stopping());
        });
        if (finished_) return;
        task = std::move(stack_.back());
        stack_.pop_back();
      }
      try {
        ListIfQueued(*task, buffer);
      } catch (const std::bad_alloc&) {
        Fail();
      }
    }
  }

  // Lists task unless another thread has claimed it. True when this thread listed it.
  bool ListIfQueued(Task& task, std::vector<char>& buffer) {
    int queued = Task::Queued;
    if (!task.state.compare_exchange_strong(queued, Task::Claimed)) return false;
    List(task, buffer);
    task.state = Task::Ready;
    ready_.notify_all();
    return true;
  }

  // The absolute path of task's folder, ending in "/".
  std::string PathOf(const Task& task) const {
    std::vector<const Task*> chain;
    for (const Task* t = &task; t->up != nullptr; t = t->up) chain.push_back(t);
    std::string path = topPath_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      path += (*it)->name;
      path += '/';
    }
    return path;
  }

  // Opens a folder whose parent's descriptor was not kept: from the top, name by name.
  int OpenFromTop(const Task& task) const {
    std::vector<const std::string*> names;
    for (const Task* t = &task; t->up != nullptr; t = t->up) names.push_back(&t->name);
    std::reverse(names.begin(), names.end());
    return OpenDirBelow(topFd_, names);
  }

  // The listing of task, or its next part; new subdirectories go on the stack.
  void List(Task& task, std::vector<char>& buffer) {
    if (!task.fd.Valid() && !task.complete) {
      task.fd = UniqueFd(OpenRetrying(
          [&] { return task.parent ? OpenDirAt(task.parent->fd, task.name.c_str()) : OpenFromTop(task); }));
      task.parent.reset();
      control_.CountEntered();
      if (!task.fd.Valid()) {
        task.readError = true;
        task.complete = true;
        return;
      }
    }
    std::vector<std::shared_ptr<Task>> children;
    task.entries.clear();
    task.names.clear();
    // What an earlier part left unread comes first, then the rest of the listing.
    const std::vector<char> rest = std::move(task.rest);
    DirReader reader(task.fd.Get(), buffer);
    reader.Resume(rest);
    std::string dirPath;  // built at the first name an exclusion pattern has to see
    while (task.entries.size() < kListingShare && !Stopping()) {
      const char* name = reader.Next();
      if (name == nullptr) break;
      if (rules_.exclude != nullptr && !rules_.exclude->patterns.empty() && dirPath.empty()) dirPath = PathOf(task);
      Look(task, name, dirPath, children);
    }
    if (reader.Failed()) task.readError = true;
    if (reader.Ended()) {
      task.complete = true;
      task.fd = UniqueFd();
    } else {
      task.rest = reader.Park();
    }
    waiting_.fetch_add(static_cast<std::int64_t>(task.entries.size()));
    // The subdirectories hold the descriptor now: the last to open closes it.
    task.keep.reset();
    if (children.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stack_.insert(stack_.end(), std::make_move_iterator(children.rbegin()), std::make_move_iterator(children.rend()));
    }
    ready_.notify_all();
  }

  void Look(Task& task, const char* name, const std::string& dirPath, std::vector<std::shared_ptr<Task>>& children) {
    Listed listed;
    listed.nameAt = static_cast<std::uint32_t>(task.names.size());
    listed.nameLength = static_cast<std::uint32_t>(std::strlen(name));
    if (ExcludedByPattern(rules_, dirPath, name)) {
      listed.kind = Listed::ExcludedByRule;
    } else {
      const EntryFacts facts = ClassifyEntry(task.fd.Get(), name, rules_);
      if (facts.kind == EntryKind::Gone) return;
      if (facts.kind == EntryKind::Unstatable) {
        task.readError = true;
        return;
      }
      listed.asize = facts.asize;
      listed.dsize = facts.dsize;
      listed.ino = facts.ino;
      listed.nlink = facts.nlink;
      listed.regular = facts.regular;
      if (facts.kind == EntryKind::OtherMount) {
        listed.kind = Listed::OtherMount;
      } else if (facts.kind == EntryKind::CacheDir) {
        listed.kind = Listed::ExcludedByRule;
      } else if (facts.kind == EntryKind::Dir) {
        listed.kind = Listed::Dir;
        auto child = std::make_shared<Task>();
        child->up = &task;
        child->name = name;
        child->asize = listed.asize;
        child->dsize = listed.dsize;
        if (!task.keep) {
          if (openFds_.fetch_add(1, std::memory_order_relaxed) < fdBudget_) {
            task.keep = std::make_shared<SharedDirFd>(::fcntl(task.fd.Get(), F_DUPFD_CLOEXEC, 0), openFds_);
            if (task.keep->fd < 0) task.keep.reset();
          } else {
            openFds_.fetch_sub(1, std::memory_order_relaxed);
          }
        }
        child->parent = task.keep;
        listed.child = child;
        children.push_back(std::move(child));
      }
    }
    task.names += name;
    task.entries.push_back(std::move(listed));
  }

  // Waits until task is listed; lists it, or other waiting directories, meanwhile. False
  // when the walk stops first.
  bool Acquire(const std::shared_ptr<Task>& task) {
    if (ListIfQueued(*task, buffer_)) return true;
    while (task->state.load() != Task::Ready) {
      if (Stopping()) return false;
      std::shared_ptr<Task> other;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stack_.empty() || waiting_.load() >= kWaitingEntries) {
          ready_.wait_for(lock, std::chrono::milliseconds(1), [&] { return task->state.load() == Task::Ready; });
          continue;
        }
        other = std::move(stack_.back());
        stack_.pop_back();
      }
      ListIfQueued(*other, buffer_);
    }
    return true;
  }

  void Write(std::shared_ptr<Task> top, std::string topInfo, std::vector<Frame>& frames) {
    WriteInfo(*top, std::move(topInfo));
    frames.push_back(Frame{std::move(top)});
    std::string text;
    while (!frames.empty() && !Stopping()) {
      Frame& frame = frames.back();
      Task& task = *frame.task;
      if (frame.next < task.entries.size()) {
        const Listed& e = task.entries[frame.next++];
        const std::string_view name(task.names.data() + e.nameAt, e.nameLength);
        text.clear();
        if (e.kind == Listed::Dir) {
          const std::shared_ptr<Task> child = e.child;
          if (!Acquire(child)) break;
          text = ",\n[{\"name\":";
          AppendDumpString(text, name);
          if (child->asize > 0) AppendNumber(text, "asize", child->asize);
          if (child->dsize > 0) AppendNumber(text, "dsize", child->dsize);
          WriteInfo(*child, std::move(text));
          frames.push_back(Frame{child});
          continue;
        }
        text = ",\n{\"name\":";
        AppendDumpString(text, name);
        if (e.kind == Listed::OtherMount || e.kind == Listed::ExcludedByRule) {
          if (e.kind == Listed::ExcludedByRule) control_.CountExcluded();
          text += e.kind == Listed::OtherMount ? ",\"excluded\":\"otherfs\"}" : ",\"excluded\":\"pattern\"}";
          out_.Write(text);
          continue;
        }
        if (e.asize > 0) AppendNumber(text, "asize", e.asize);
        if (e.dsize > 0) AppendNumber(text, "dsize", e.dsize);
        if (e.nlink > 1) {
          AppendNumber(text, "ino", e.ino);
          text += ",\"hlnkc\":true";
          AppendNumber(text, "nlink", e.nlink);
        }
        if (!e.regular) text += ",\"notreg\":true";
        text += '}';
        out_.Write(text);
        continue;
      }
      Done(task);
      if (!task.complete) {
        List(task, buffer_);  // the directory's next part, listed by the writer itself
        frame.next = 0;
        continue;
      }
      out_.Write("]");
      frames.pop_back();
    }
  }

  // The entries of task, written: they no longer count as waiting.
  void Done(Task& task) {
    waiting_.fetch_sub(static_cast<std::int64_t>(task.entries.size()));
    task.entries = {};
    task.names = {};
    ready_.notify_all();
  }

  void WriteInfo(Task& task, std::string info) {
    if (task.readError) {
      info += ",\"read_error\":true";
      control_.CountUnreadable();
    }
    info += '}';
    out_.Write(info);
  }

  OutputFile& out_;
  ScanControl& control_;
  const EntryRules rules_;
  const int topFd_;        // the top folder, for folders reopened by names; the caller keeps it
  const std::string topPath_;  // absolute, ending in "/"
  int fdBudget_ = 256;
  std::atomic<int> openFds_{0};
  std::atomic<std::int64_t> waiting_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::shared_ptr<Task>> stack_;  // guarded by mutex_
  std::vector<char> buffer_;                  // the writer's listing buffer
  bool finished_ = false;                     // guarded by mutex_
};

}  // namespace

void AppendDumpString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // bytes taken as they are, appended in one piece
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) continue;
    out.append(bytes.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(bytes.data() + plain, bytes.size() - plain);
  out += '"';
}

ExportOutcome ExportTree(const std::string& path, OutputFile& out, const ExportOptions& options,
                         ScanControl& control, std::string& error) {
  UniqueFd top(OpenDirectoryPath(path));
  struct statx st;
  if (!top.Valid() || ::statx(top.Get(), "", AT_EMPTY_PATH, kEntryStatxMask, &st) != 0) {
    error = std::strerror(errno);
    return {ExportStatus::Unreadable};
  }
  try {
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string rootName = real != nullptr ? real : path;
    std::free(real);

    std::string head = "[1,2,{\"progname\":\"sorvane\",\"progver\":\"" SORVANE_VERSION "\",\"timestamp\":";
    head += std::to_string(options.timestamp);
    head += "},\n[{\"name\":";
    AppendDumpString(head, rootName);
    if (st.stx_size > 0) AppendNumber(head, "asize", st.stx_size);
    if (st.stx_blocks > 0) AppendNumber(head, "dsize", st.stx_blocks * 512);
    AppendNumber(head, "dev", makedev(st.stx_dev_major, st.stx_dev_minor));

    // The top stays open for the folders reopened from it by names; the top task lists a
    // duplicate.
    auto task = std::make_shared<Task>();
    task->fd = UniqueFd(::fcntl(top.Get(), F_DUPFD_CLOEXEC, 0));
    if (!task->fd.Valid()) {
      error = std::strerror(errno);
      return {ExportStatus::Unreadable};
    }
    control.CountEntered();
    const unsigned threads = options.threads != 0 ? options.threads : DefaultScanThreads();
    Walk walk(out, control, RulesBelow(st, false, options.exclude), top.Get(),
              rootName == "/" ? "/" : rootName + "/");
    if (!walk.Run(std::move(task), std::move(head), threads)) {
      error = kAllocErrorText;
      return {ExportStatus::OutOfMemory};
    }
  } catch (const std::bad_alloc&) {
    error = kAllocErrorText;
    return {ExportStatus::OutOfMemory};
  }
  out.Write("]\n");
  return {ExportStatus::Done};
}

}  // namespace sorvane
