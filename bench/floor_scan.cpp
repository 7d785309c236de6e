// The floor a scan can reach on this machine: two threads that list every folder and stat
// every entry, on the same mount, and keep nothing but a count and a sum. Sorvane's scan
// is timed against it.
//
//   bench_floor_scan DIRECTORY [THREADS]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "usage/scan/scanner_dirent.h"

namespace {

using sorvane::IsDotOrDotDot;
using sorvane::LinuxDirent64;

// A listed folder stays open while its subfolders still have to be opened through it.
struct OpenDir {
  explicit OpenDir(int fd) : fd(fd) {}
  ~OpenDir() { ::close(fd); }
  int fd;
};

struct Task {
  std::shared_ptr<OpenDir> parent;  // none for the top
  std::string name;
};

class FloorScan {
 public:
  FloorScan(std::string top, dev_t device) : device_(device) { stack_.push_back(Task{nullptr, std::move(top)}); }

  void Run(unsigned threads) {
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back([this] { Work(); });
    Work();
    for (std::thread& t : pool) t.join();
  }

  std::uint64_t entries = 0;  // guarded by mutex_ until the threads are joined
  std::uint64_t bytes = 0;

 private:
  void Work() {
    std::vector<char> buffer(64 * 1024);
    std::vector<std::string> subdirs;
    std::uint64_t myEntries = 0;
    std::uint64_t myBytes = 0;
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !stack_.empty() || outstanding_ == 0; });
        if (stack_.empty()) break;
        task = std::move(stack_.back());
        stack_.pop_back();
      }
      const int fd = task.parent
                         ? ::openat(task.parent->fd, task.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : ::open(task.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      task.parent.reset();
      subdirs.clear();
      if (fd >= 0) {
        for (;;) {
          const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
          if (got <= 0) break;
          for (long off = 0; off < got;) {
            const auto* e = reinterpret_cast<const LinuxDirent64*>(buffer.data() + off);
            off += e->d_reclen;
            const char* name = e->d_name;
            if (IsDotOrDotDot(name)) continue;
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            ++myEntries;
            myBytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
            if (S_ISDIR(st.st_mode) && st.st_dev == device_) subdirs.emplace_back(name);
          }
        }
      }
      std::shared_ptr<OpenDir> self;
      if (!subdirs.empty()) self = std::make_shared<OpenDir>(fd);
      else if (fd >= 0) ::close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& name : subdirs) stack_.push_back(Task{self, std::move(name)});
      outstanding_ += subdirs.size();
      outstanding_ -= 1;
      ready_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries += myEntries;
    bytes += myBytes;
  }

  const dev_t device_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Task> stack_;     // guarded by mutex_
  std::size_t outstanding_ = 1;  // queued or being listed; guarded by mutex_
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DIRECTORY [THREADS]\n", argv[0]);
    return 2;
  }
  const unsigned threads = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;
  struct stat top;
  if (::stat(argv[1], &top) != 0 || !S_ISDIR(top.st_mode) || threads == 0) {
    std::fprintf(stderr, "%s: not a directory or bad thread count\n", argv[0]);
    return 2;
  }
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  FloorScan scan(argv[1], top.st_dev);
  scan.Run(threads);
  std::printf("%llu entries\t%llu bytes (with every link)\n", static_cast<unsigned long long>(scan.entries),
              static_cast<unsigned long long>(scan.bytes + static_cast<std::uint64_t>(top.st_blocks) * 512));
  return 0;
}
