#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/atomic_file.h"
#include "io/line_escape.h"

namespace sorvane {
namespace {

std::string Failure(const std::string& path, const char* reason) {
  return "cannot write '" + Escaped(path) + "': " + reason;
}

// Devices and pipes take their data as it comes: there is nothing to rename over them.
std::string WriteInPlace(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure(path, std::strerror(errno));
  int error = WriteAll(fd, data) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::string() : Failure(path, std::strerror(error));
}

}  // namespace

std::string WriteOutputFile(const std::string& path, std::string_view data) {
  if (path.empty()) return Failure(path, std::strerror(ENOENT));
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Failure(path, std::strerror(EISDIR));
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteInPlace(path, data);
    if (!S_ISREG(st.st_mode)) return Failure(path, "not a regular file");
  } else if (errno != ENOENT) {
    return Failure(path, std::strerror(errno));
  }
  // A link stays a link: the file it leads to is the one replaced, or created.
  std::string target;
  std::string error;
  if (!FollowLinks(path, target, error)) return Escaped(error);
  const int failed = ReplaceFileAt(target, data, 0666);
  return failed == 0 ? std::string() : Failure(path, std::strerror(failed));
}

}  // namespace sorvane
