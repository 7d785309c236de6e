#pragma once
// Directory file descriptors: how the scanner reaches directories whatever the length of
// their paths.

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

// One record of getdents64's listing.
struct LinuxDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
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

// Opens the directory name inside dirFd for listing, never through a symbolic link.
int OpenDirAt(int dirFd, const char* name);

// Opens the directory that names, one directory name after another, lead to from dirFd,
// never through a symbolic link or onto another mount. The kernel resolves as many names
// per call as fit in a path, so a directory thousands of levels down costs a few calls.
int OpenDirBelow(int dirFd, const std::vector<const std::string*>& names);

// Opens a directory by path for listing. Paths longer than PATH_MAX are walked one
// component at a time through directory descriptors. Returns -1 with errno set on failure.
int OpenDirectoryPath(const std::string& path);

// Raises the soft limit of open files to the hard limit: a scan keeps one descriptor per
// directory level that still has subdirectories waiting, and more of them mean fewer
// directories reopened name by name.
void RaiseOpenFileLimit();

// How many directory descriptors a scan may keep open under the current limit.
int DirectoryFdBudget();

}  // namespace sorvane
