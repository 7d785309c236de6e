#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sorvane {
namespace {

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

FileText ReadWholeFile(const std::string& path) {
  FileText result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;
    result.outcome = ReadOutcome::Failed;
    result.error = Failure("cannot read", path, errno);
    return result;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.outcome = ReadOutcome::Failed;
    result.error = "cannot read " + path + ": not a regular file";
    return result;
  }
  std::vector<char> buf(65536);
  for (;;) {
    const ssize_t got = ::read(fd, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.outcome = ReadOutcome::Failed;
      result.error = Failure("cannot read", path, errno);
      break;
    }
    if (got == 0) {
      result.outcome = ReadOutcome::Read;
      break;
    }
    result.text.append(buf.data(), static_cast<std::size_t>(got));
    if (result.text.size() > kMaxTextFileBytes) {
      result.outcome = ReadOutcome::Failed;
      result.error = "cannot read " + path + ": too large for a settings file";
      break;
    }
  }
  ::close(fd);
  if (result.outcome == ReadOutcome::Failed) result.text.clear();
  return result;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  while (slash > 0 && path[slash - 1] == '/') --slash;
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = Failure("cannot look at", current, errno);
        return false;
      }
      target = current;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = current;
      return true;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t len = ::readlink(current.c_str(), buf.data(), buf.size());
    if (len <= 0 || static_cast<std::size_t>(len) >= buf.size()) {
      error = Failure("cannot read the link", current, len < 0 ? errno : EIO);
      return false;
    }
    const std::string link(buf.data(), static_cast<std::size_t>(len));
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  error = Failure("cannot follow", path, ELOOP);
  return false;
}

bool MakeFolders(const std::string& folder, std::string& error) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = Failure("cannot create the folder", folder, ENOTDIR);
    return false;
  }
  if (errno != ENOENT) {
    error = Failure("cannot create the folder", folder, errno);
    return false;
  }
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent, error)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = Failure("cannot create the folder", folder, errno);
    return false;
  }
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string& error) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.find_last_of('/');
  std::string temp = folder + "/" + (slash == std::string::npos ? path : path.substr(slash + 1)) +
                     ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failure("cannot create a file in", folder, errno);
    return false;
  }
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
    // Keeps a user's file theirs when root saves it; refused, and harmless, otherwise.
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  }
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    error = Failure("cannot write", temp, written ? errno : writeError);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = Failure("cannot replace", path, errno);
    ::unlink(temp.c_str());
    return false;
  }
  // Some file systems refuse fsync on a folder; the new file is complete either way.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

FileLock::FileLock(const std::string& lockPath) {
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd_ < 0) {
    error_ = Failure("cannot open the lock file", lockPath, errno);
    return;
  }
  int rc;
  do rc = ::flock(fd_, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = Failure("cannot lock", lockPath, errno);
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sorvane
