#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace sorvane {
namespace {

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

constexpr const char* kTemporaryInfix = ".tmp-";
constexpr std::size_t kSuffixLength = 6;

}  // namespace

std::string RandomNameSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(::getpid());
  }
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i, bits /= sizeof kChars - 1) suffix += kChars[bits % (sizeof kChars - 1)];
  return suffix;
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

int ReplaceFileAt(const std::string& path, std::string_view text, unsigned newFileMode) {
  struct stat old;
  const bool exists = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // The folder's write permission would let the rename through; the file's own is what the
  // user set to keep it as it is.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = path + kTemporaryInfix + RandomNameSuffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, newFileMode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  if (exists) {
    ::fchmod(fd, old.st_mode & 07777);
    // Keeps a user's file theirs when root saves it; refused, and harmless, otherwise.
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  }
  int error = WriteAll(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // Some file systems refuse fsync on a folder; the new file is complete either way.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string& error) {
  const int failed = ReplaceFileAt(path, text, 0600);
  if (failed != 0) error = Failure("cannot write", path, failed);
  return failed == 0;
}

void RemoveLeftoverTemporaries(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryInfix;
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* dir = ::fdopendir(folder);
  if (dir == nullptr) {
    ::close(folder);
    return;
  }
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix) ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      continue;
    // Only what a save of this user can have left: a regular file of theirs.
    struct stat st;
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == self)
      ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
}

FileLock::FileLock(const std::string& lockPath) {
  // Never through a link: a planted one would have the lock create or open any file.
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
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
