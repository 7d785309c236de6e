#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "io/atomic_file.h"
#include "io/line_escape.h"
#include "io/output_temporary.h"

namespace sorvane {
namespace {

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenWriting(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(folderFd_, temp_.c_str(), 0);
  temp_.clear();
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
}

bool OutputFile::Open() {
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    inPlace_ = true;
    return true;
  }
  if (path_.empty()) {
    Fail(ENOENT);
    return false;
  }
  // The kernel follows the links here, so /dev/stdout reaches the pipe it stands for.
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return OpenInPlace(path_);
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    else if (S_ISBLK(st.st_mode)) Fail("Is a block device");
    else if (!S_ISREG(st.st_mode)) Fail("Is a socket");
  } else if (errno != ENOENT) {
    Fail(errno);
  }
  if (Failed()) return false;
  std::string target;
  std::string unused;
  if (!FollowLinks(path_, target, unused)) {
    Fail(::stat(path_.c_str(), &st) != 0 ? errno : ELOOP);
    return false;
  }
  return OpenTemporary(target);
}

bool OutputFile::OpenInPlace(const std::string& target) {
  fd_ = OpenWriting(target);
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  // Whatever took the name's place since it was looked at is checked again, open.
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    Fail("not a device or a pipe any more");
    Discard();
    return false;
  }
  inPlace_ = true;
  return true;
}

bool OutputFile::OpenTemporary(const std::string& target) {
  base_ = BaseOf(target);
  if (base_.empty() || base_ == "." || base_ == "..") {
    Fail(EISDIR);
    return false;
  }
  folderFd_ = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    Fail(errno);
    return false;
  }
  struct stat st;
  if (::fstatat(folderFd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    if (::faccessat(folderFd_, base_.c_str(), W_OK, AT_EACCESS) != 0) {
      Fail(errno);
      Discard();
      return false;
    }
    keepOwner_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  RemoveStaleTemporaries(folderFd_, base_, std::time(nullptr));
  fd_ = CreateTemporary(folderFd_, base_, temp_);
  if (fd_ < 0) {
    Fail(errno);
    temp_.clear();
    Discard();
    return false;
  }
  return true;
}

void OutputFile::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

void OutputFile::Fail(int error) { Fail(std::string(std::strerror(error))); }

std::string OutputFile::ErrorLine() const { return "cannot write '" + Escaped(path_) + "': " + error_; }

void OutputFile::Drain() {
  if (!Failed() && fd_ >= 0 && !WriteAll(fd_, std::string_view(buffer_.data(), buffer_.size()))) Fail(errno);
  buffer_.clear();
}

bool OutputFile::Commit() {
  Drain();
  if (fd_ < 0 && !Failed()) Fail(EBADF);
  if (Failed()) {
    Discard();
    return false;
  }
  if (inPlace_) {
    if (fd_ != STDOUT_FILENO && ::close(std::exchange(fd_, -1)) != 0) Fail(errno);
    return !Failed();
  }
  if (::fsync(fd_) != 0) Fail(errno);
  // The owner first: a change of owner clears the set-user-ID bits that the mode restores.
  // Keeping another user's file theirs works for root only, and is harmless otherwise.
  if (keepOwner_) {
    [[maybe_unused]] const int owned = ::fchown(fd_, uid_, gid_);
  }
  if (!Failed() && ::fchmod(fd_, mode_) != 0) Fail(errno);
  if (::close(std::exchange(fd_, -1)) != 0) Fail(errno);
  if (!Failed() && ::renameat(folderFd_, temp_.c_str(), folderFd_, base_.c_str()) != 0) Fail(errno);
  if (Failed()) {
    Discard();
    return false;
  }
  temp_.clear();
  // Some file systems refuse fsync on a folder; the new file is complete either way.
  ::fsync(folderFd_);
  Discard();
  return true;
}

std::string WriteOutputFile(const std::string& path, std::string_view data) {
  OutputFile out(path);
  if (out.Open()) {
    out.Write(data);
    out.Commit();
  }
  return out.Failed() ? out.ErrorLine() : std::string();
}

}  // namespace sorvane
