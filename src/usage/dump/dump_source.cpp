#include "usage/dump/dump_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sorvane {
namespace {

// An unlinked file in the temporary folder: it goes when the program does.
int AnonymousFile() {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/sorvane-dump.XXXXXX";
  const int made = ::mkostemp(name.data(), O_CLOEXEC);
  if (made >= 0) ::unlink(name.c_str());
  return made;
}

// Copies standard input to an unlinked file; an invalid descriptor when it cannot.
UniqueFd CopyStandardInput() {
  UniqueFd copy(AnonymousFile());
  if (!copy.Valid()) return copy;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(copy.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return UniqueFd();
      done += put;
    }
  }
  return copy;
}

}  // namespace

DumpSource::DumpSource(std::string file, bool keepInput) : file_(std::move(file)) {
  if (file_ == "-" && keepInput) copy_ = CopyStandardInput();
}

std::string DumpSource::FileLabel() const { return file_ == "-" ? "standard input" : file_; }

std::string DumpSource::DriveText() const { return FileLabel() + ": " + rootName_; }

DumpRead DumpSource::Read(UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                          ScanControl& control) const {
  if (copy_.Valid()) return ReadDump(copy_.Get(), view, place, part, options, control);
  if (file_ == "-") {
    DumpRead once;
    if (stdinRead_) {
      once.status = OpStatus::BadInput;
      once.error = "standard input has been read already";
      return once;
    }
    stdinRead_ = true;
    return ReadDump(STDIN_FILENO, view, place, part, options, control);
  }
  UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    DumpRead failed;
    failed.status = OpStatus::BadInput;
    failed.error = std::string("cannot open it: ") + std::strerror(errno);
    return failed;
  }
  return ReadDump(fd.Get(), view, place, part, options, control);
}

}  // namespace sorvane
