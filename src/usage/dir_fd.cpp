#include "usage/dir_fd.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>

namespace sorvane {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

SharedDirFd::~SharedDirFd() {
  ::close(fd);
  count.fetch_sub(1, std::memory_order_relaxed);
}

int OpenDirAt(int dirFd, const char* name) {
  return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

int OpenDirBelow(int dirFd, const std::vector<const std::string*>& names) {
  constexpr std::size_t kChunk = PATH_MAX - 256;
  UniqueFd dir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
  std::size_t next = 0;
  bool kernelResolves = true;
  while (dir.Valid() && next < names.size()) {
    if (kernelResolves) {
      std::string chunk;
      std::size_t end = next;
      while (end < names.size() && (chunk.empty() || chunk.size() + 1 + names[end]->size() < kChunk)) {
        if (!chunk.empty()) chunk += '/';
        chunk += *names[end++];
      }
      open_how how{};
      how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
      how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
      const int fd = static_cast<int>(::syscall(SYS_openat2, dir.Get(), chunk.c_str(), &how, sizeof how));
      if (fd >= 0 || (errno != ENOSYS && errno != E2BIG)) {
        dir = UniqueFd(fd);
        next = end;
        continue;
      }
      kernelResolves = false;  // an older kernel: one name at a time
    }
    dir = UniqueFd(OpenDirAt(dir.Get(), names[next++]->c_str()));
  }
  return dir.Release();
}

int OpenDirectoryPath(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (path.size() < PATH_MAX) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  // Too long for the kernel in one piece: walk it, following links as open() would.
  UniqueFd dir(::open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::size_t pos = 0;
  while (dir.Valid() && pos < path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > pos) {
      const std::string part = path.substr(pos, end - pos);
      dir = UniqueFd(::openat(dir.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    pos = end + 1;
  }
  return dir.Release();
}

void RaiseOpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
}

int DirectoryFdBudget() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 256;
  // Half of what the process may open, the rest left to everything else it does.
  const rlim_t half = lim.rlim_cur == RLIM_INFINITY ? 65536 : lim.rlim_cur / 2;
  return static_cast<int>(std::min<rlim_t>(half, 65536));
}

}  // namespace sorvane
