#include "io/stream_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sorvane {
namespace {

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::Open() {
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    return true;
  }
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, a FIFO) is written as it is: never replaced.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(std::strerror(errno));
    direct_ = fd_ >= 0;
    return direct_;
  }
  // A link to a file stays a link: the file it leads to is replaced.
  if (char* real = ::realpath(path_.c_str(), nullptr)) {
    path_ = real;
    std::free(real);
  }
  const std::size_t slash = path_.rfind('/');
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string temp = FolderOfPath(path_) + "/." + base + ".XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temp_ = temp;
  // The new file is readable as files the user makes are; mkostemp gives 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  return true;
}

void OutputFile::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

void OutputFile::Drain() {
  std::size_t done = 0;
  while (done < buffer_.size() && !Failed()) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail(put < 0 ? std::strerror(errno) : "nothing written");
    else done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
}

bool OutputFile::Commit() {
  Drain();
  if (Failed()) return false;
  if (fd_ == STDOUT_FILENO) return true;
  if (direct_) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) Fail(std::strerror(errno));
    return !Failed();
  }
  if (::fsync(fd_) != 0) Fail(std::strerror(errno));
  if (::close(fd_) != 0) Fail(std::strerror(errno));
  fd_ = -1;
  if (Failed()) return false;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temp_.clear();
  const int folder = ::open(FolderOfPath(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace sorvane
