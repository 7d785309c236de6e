#include "io/output_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <string>

#include "io/atomic_file.h"

namespace sorvane {
namespace {

constexpr std::string_view kMark = ".sorvane-";
constexpr std::size_t kSuffixLength = 6;

bool AllOf(std::string_view text, int (*test)(int)) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// Whether the process that wrote a temporary is gone. EPERM means it runs as another user.
bool WriterGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string TemporaryName(std::string_view base, pid_t pid, std::string_view suffix) {
  const std::string tail = std::string(kMark) + std::to_string(pid) + "-" + std::string(suffix);
  const std::size_t room = NAME_MAX - 1 - tail.size();
  return "." + std::string(base.substr(0, room)) + tail;
}

pid_t TemporaryWriter(std::string_view name, std::string_view base) {
  if (name.size() < kSuffixLength + 2) return 0;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  std::string_view rest = name.substr(0, name.size() - kSuffixLength - 1);
  if (!AllOf(suffix, std::isalnum) || name[rest.size()] != '-') return 0;
  const std::string_view digits = rest.substr(rest.find_last_not_of("0123456789") + 1);
  if (digits.empty() || digits.size() > 9) return 0;
  const auto pid = static_cast<pid_t>(std::stol(std::string(digits)));
  // Made again from its parts, the name must come out the same: this also accepts a base
  // that TemporaryName cut to fit, and nothing else.
  return pid > 0 && TemporaryName(base, pid, suffix) == name ? pid : 0;
}

int CreateTemporary(int folderFd, std::string_view base, std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    name = TemporaryName(base, ::getpid(), RandomNameSuffix());
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void RemoveStaleTemporaries(int folderFd, std::string_view base, std::time_t now) {
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = TemporaryWriter(entry->d_name, base);
    if (writer == 0) continue;
    struct stat st;
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != self)
      continue;
    if (WriterGone(writer) || now - st.st_mtime > kStaleTemporaryAge) ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace sorvane
