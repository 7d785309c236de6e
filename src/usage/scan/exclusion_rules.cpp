#include "usage/scan/exclusion_rules.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "io/dir_fd.h"

namespace sorvane {

bool ExclusionRules::Matches(std::string_view dirPath, std::string_view name) const {
  if (patterns.empty()) return false;
  std::string path;
  path.reserve(dirPath.size() + name.size());
  path.append(dirPath);
  path.append(name);
  for (const std::string& pattern : patterns) {
    if (::fnmatch(pattern.c_str(), path.c_str(), 0) == 0) return true;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
      if (path[i] == '/' && path[i + 1] != '/' && ::fnmatch(pattern.c_str(), path.c_str() + i + 1, 0) == 0)
        return true;
  }
  return false;
}

std::shared_ptr<const ExclusionRules> MakeExclusionRules(const std::vector<std::string>& patterns, bool caches) {
  if (patterns.empty() && !caches) return nullptr;
  return std::make_shared<const ExclusionRules>(ExclusionRules{patterns, caches});
}

bool ReadExcludeFile(const std::string& file, std::vector<std::string>& patterns, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) patterns.push_back(line);
  }
  if (in.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

bool HoldsCacheTag(int dirFd, const char* name) {
  static constexpr char kSignature[] = "Signature: 8a477f597d28d172789f06886806bc55";
  UniqueFd dir(OpenDirAt(dirFd, name));
  if (!dir.Valid()) return false;
  // The type first, without opening: opening a FIFO would release a writer blocked on it,
  // and a device may act on being opened.
  struct statx st;
  if (::statx(dir.Get(), "CACHEDIR.TAG", AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0 ||
      !S_ISREG(st.stx_mode))
    return false;
  UniqueFd tag(::openat(dir.Get(), "CACHEDIR.TAG", O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!tag.Valid()) return false;
  char head[sizeof kSignature - 1];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(tag.Get(), head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

}  // namespace sorvane
