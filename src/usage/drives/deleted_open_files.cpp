// Files deleted while a process still holds them: their blocks stay in use until the last
// descriptor or mapping goes, and no scan can see them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <utility>

#include "usage/drives/drive_account.h"
#include "usage/tree/dir_node.h"

namespace sorvane {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::size_t kLargestKept = 10;

std::string ReadLink(int dirFd, const char* name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string ReadComm(int pidFd) {
  const int fd = ::openat(pidFd, "comm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return {};
  std::string comm(buffer, static_cast<std::size_t>(n));
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

struct Search {
  dev_t device;
  std::set<std::pair<dev_t, ino_t>> counted;
  DeletedOpenFiles result;
};

// Every link in one of a process's folders of descriptors or mapped files ("fd",
// "map_files"); false when the folder could not be read.
bool SearchLinks(Search& search, int pidFd, const char* folder, int pid, std::string& comm) {
  const int fd = ::openat(pidFd, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only a refusal hides something: a process that ended meanwhile holds nothing.
  if (fd < 0) return errno != EACCES && errno != EPERM;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool readable = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    errno = 0;
    std::string target = ReadLink(fd, entry->d_name);
    if (target.empty() && (errno == EACCES || errno == EPERM)) readable = false;
    if (target.size() <= kDeletedSuffix.size() || !target.ends_with(kDeletedSuffix)) continue;
    // stat through the link reaches the open file itself, not a path.
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, 0) != 0) {
      if (errno == EACCES || errno == EPERM) readable = false;
      continue;
    }
    if (st.st_dev != search.device || st.st_nlink != 0 || !S_ISREG(st.st_mode)) continue;
    if (!search.counted.emplace(st.st_dev, st.st_ino).second) continue;
    const std::uint64_t bytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
    search.result.bytes = AddBytes(search.result.bytes, bytes);
    ++search.result.files;
    if (comm.empty()) comm = ReadComm(pidFd);
    if (bytes == 0) continue;
    target.resize(target.size() - kDeletedSuffix.size());
    search.result.largest.push_back({bytes, pid, comm, std::move(target)});
  }
  ::closedir(dir);
  return readable;
}

}  // namespace

DeletedOpenFiles FindDeletedOpenFiles(dev_t device, const std::string& procRoot) {
  Search search{device, {}, {}};
  const int procFd = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd < 0) return {};
  DIR* proc = ::fdopendir(procFd);
  if (proc == nullptr) {
    ::close(procFd);
    return {};
  }
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const int pidFd = ::openat(procFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) continue;
    const int pid = std::stoi(std::string(name));
    std::string comm;
    const bool fds = SearchLinks(search, pidFd, "fd", pid, comm);
    // A file stays mapped after its descriptor is closed. The kernel shows mappings only to
    // a reader with the right to trace the process, so a refusal here counts for nothing.
    SearchLinks(search, pidFd, "map_files", pid, comm);
    if (!fds) ++search.result.uninspected;
    ::close(pidFd);
  }
  ::closedir(proc);
  std::vector<DeletedOpenFile>& largest = search.result.largest;
  std::stable_sort(largest.begin(), largest.end(),
                   [](const DeletedOpenFile& a, const DeletedOpenFile& b) { return a.bytes > b.bytes; });
  if (largest.size() > kLargestKept) largest.resize(kLargestKept);
  return std::move(search.result);
}

}  // namespace sorvane
