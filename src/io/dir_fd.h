#pragma once
// Directory file descriptors: how the scanner reaches directories whatever the length of
// their paths.

#include <cerrno>
#include <cstddef>
#include <atomic>
#include <string>
#include <vector>

namespace sorvane {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A directory's descriptor shared by the subdirectories that still open through it: the
// last to let go closes it and takes it off count.
struct SharedDirFd {
  SharedDirFd(int fd, std::atomic<int>& count) : fd(fd), count(count) {}
  ~SharedDirFd();
  SharedDirFd(const SharedDirFd&) = delete;
  SharedDirFd& operator=(const SharedDirFd&) = delete;
  int fd;
  std::atomic<int>& count;
};

// Opens the directory name inside dirFd for listing, never through a symbolic link. An
// interrupted call is repeated; running out of descriptors is left to the caller, who may
// hold some it can close.
int OpenDirAt(int dirFd, const char* name);

// Opens the directory that names, one directory name after another, lead to from dirFd,
// never through a symbolic link or onto another mount. The kernel resolves as many names
// per call as fit in a path, so a directory thousands of levels down costs a few calls.
int OpenDirBelow(int dirFd, const std::vector<const std::string*>& names);

// One getdents64 call into buffer: the bytes of whole entries read, 0 at the end of the
// listing, -1 with errno set on failure. An interrupted call is repeated, so -1 is a real
// failure to read the directory.
long ReadDirEntries(int dirFd, char* buffer, std::size_t size);

// Opens a directory by path for listing, following links as open() does. Paths longer than
// PATH_MAX are opened a few thousand bytes at a time, each piece relative to the folder the
// one before reached. Waits for free descriptors (see OpenRetrying). Returns -1 with errno
// set on failure.
int OpenDirectoryPath(const std::string& path);

// The absolute path without links, "." or ".." that path leads to, as realpath() gives it,
// but resolved name by name through directory descriptors, so that neither path nor the
// result is limited to PATH_MAX; and a descriptor (O_PATH) of what it names.
struct ResolvedPath {
  UniqueFd fd;
  std::string path;
  int error = 0;  // errno when fd is not valid
};
ResolvedPath ResolvePath(const std::string& path);

// Whether an open failed for want of a descriptor, in the process or in the system.
inline bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// Sleeps a moment so that other threads can close descriptors; false once a caller has
// waited about a second in all (waits counts its calls).
bool WaitForDescriptors(int& waits);

// Calls open until it gives a descriptor or fails for a reason of its own. An interrupted
// call is repeated at once. Out of descriptors, release is asked to close some of the
// caller's (it returns false when it has none to close); without them the call waits for
// other threads to close theirs, for about a second. errno is open's on failure.
template <typename Open, typename Release>
int OpenRetrying(Open open, Release release) {
  int waits = 0;
  for (;;) {
    const int fd = open();
    if (fd >= 0) return fd;
    const int error = errno;
    if (error == EINTR) continue;
    if (!OutOfDescriptors(error) || (!release() && !WaitForDescriptors(waits))) {
      errno = error;
      return -1;
    }
  }
}

template <typename Open>
int OpenRetrying(Open open) {
  return OpenRetrying(open, [] { return false; });
}

// Raises the soft limit of open files to the hard limit: a scan keeps one descriptor per
// directory level that still has subdirectories waiting, and more of them mean fewer
// directories reopened name by name.
void RaiseOpenFileLimit();

// How many directory descriptors a scan may keep open under the current limit.
int DirectoryFdBudget();

}  // namespace sorvane
