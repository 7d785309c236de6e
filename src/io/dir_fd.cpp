#include "io/dir_fd.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>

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
  int fd;
  do fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  return fd;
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
      if (fd < 0 && errno == EINTR) continue;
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

long ReadDirEntries(int dirFd, char* buffer, std::size_t size) {
  long got;
  do got = ::syscall(SYS_getdents64, dirFd, buffer, size);
  while (got < 0 && errno == EINTR);
  return got;
}

int OpenDirectoryPath(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  constexpr int kListing = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (path.size() < PATH_MAX) return OpenRetrying([&] { return ::open(path.c_str(), kListing); });

  // The folders on the way are only passed through: O_PATH needs no read permission on
  // them, as open() of the whole path would not.
  constexpr int kPassing = O_PATH | O_DIRECTORY | O_CLOEXEC;
  constexpr std::size_t kPiece = PATH_MAX - 256;
  UniqueFd dir(OpenRetrying([&] { return ::open(path[0] == '/' ? "/" : ".", kPassing); }));
  std::size_t pos = 0;
  while (dir.Valid()) {
    while (pos < path.size() && path[pos] == '/') ++pos;
    std::size_t end = path.size();
    if (end - pos > kPiece) {
      end = path.rfind('/', pos + kPiece);
      if (end == std::string::npos || end <= pos) {
        errno = ENAMETOOLONG;  // one name longer than any file system allows
        return -1;
      }
    }
    const bool last = end == path.size();
    const std::string piece = end > pos ? path.substr(pos, end - pos) : std::string(".");
    dir = UniqueFd(OpenRetrying([&] { return ::openat(dir.Get(), piece.c_str(), last ? kListing : kPassing); }));
    if (last) break;
    pos = end;
  }
  return dir.Release();
}

ResolvedPath ResolvePath(const std::string& path) {
  ResolvedPath result;
  auto fail = [&result](int error) {
    result.fd = UniqueFd();
    result.path.clear();
    result.error = error;
    return std::move(result);
  };
  if (path.empty()) return fail(ENOENT);
  constexpr int kPassing = O_PATH | O_DIRECTORY | O_CLOEXEC;
  auto openRoot = [] { return UniqueFd(OpenRetrying([] { return ::open("/", kPassing); })); };

  // What is resolved so far, below "/", and a descriptor of it.
  std::vector<std::string> parts;
  UniqueFd dir;
  std::deque<std::string> pending;
  auto push = [&pending](const std::string& text, bool front) {
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos <= text.size();) {
      const std::size_t slash = std::min(text.find('/', pos), text.size());
      if (slash > pos) names.push_back(text.substr(pos, slash - pos));
      pos = slash + 1;
    }
    if (front) pending.insert(pending.begin(), names.begin(), names.end());
    else pending.insert(pending.end(), names.begin(), names.end());
  };
  if (path[0] == '/') {
    dir = openRoot();
  } else {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return fail(errno);
    push(cwd.get(), false);
    for (std::string& name : pending) parts.push_back(std::move(name));
    pending.clear();
    dir = UniqueFd(OpenRetrying([] { return ::open(".", kPassing); }));
  }
  if (!dir.Valid()) return fail(errno);
  push(path, false);

  int links = 0;
  bool lastIsFile = false;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (lastIsFile) return fail(ENOTDIR);  // a name below a file
    if (name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      dir = UniqueFd(OpenRetrying([&] { return ::openat(dir.Get(), "..", kPassing); }));
      if (!dir.Valid()) return fail(errno);
      continue;
    }
    struct stat st;
    if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return fail(ELOOP);
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
      const ssize_t length = ::readlinkat(dir.Get(), name.c_str(), target.data(), target.size());
      if (length < 0) return fail(errno);
      target.resize(static_cast<std::size_t>(length));
      push(target, true);
      if (!target.empty() && target[0] == '/') {
        parts.clear();
        dir = openRoot();
        if (!dir.Valid()) return fail(errno);
      }
      continue;
    }
    const bool isDir = S_ISDIR(st.st_mode);
    const int flags = isDir ? kPassing : O_PATH | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(OpenRetrying([&] { return ::openat(dir.Get(), name.c_str(), flags); }));
    if (!next.Valid()) return fail(errno);
    dir = std::move(next);
    parts.push_back(name);
    lastIsFile = !isDir;
  }
  std::string resolved(1, '/');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) resolved += '/';
    resolved += parts[i];
  }
  result.path = std::move(resolved);
  result.fd = std::move(dir);
  return result;
}

bool WaitForDescriptors(int& waits) {
  if (++waits > 100) return false;
  ::usleep(10'000);
  return true;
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
