/*
 * Every read of a dump goes through Read. A regular file is handed to ReadDump afresh each time,
 * and the state stays Unread. Any other input is claimed under mutex_ (Unread to Reading) and read
 * once by ReadStream, which may copy it into an unlinked temporary file as it goes. That read
 * leaves the state at Kept, holding the copy's descriptor, or at Spent, holding the reason. Later
 * reads, from any thread, then read the copy or get that reason as a refusal.
 */
#include "usage/dump/dump_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace sorvane {
namespace {

std::string TemporaryFolder() {
  // An unset or empty TMPDIR gives "/tmp".
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// An unlinked file in folder: it goes when the program does. -1 with errno set when it
// cannot be made.
int AnonymousFile(const std::string& folder) {
  // O_TMPFILE makes a file with no name. When that open fails, mkostemp makes a named file, which
  // is unlinked at once so that only the descriptor holds it.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/sorvane-dump.XXXXXX";
  const int made = ::mkostemp(name.data(), O_CLOEXEC);
  // When mkostemp fails, made is -1 and its errno is left for the caller's message.
  if (made >= 0) ::unlink(name.c_str());
  return made;
}

// A refusal has found false and zero counts, with the reason as its error.
DumpRead Refused(std::string why) {
  DumpRead refused;
  refused.status = OpStatus::BadInput;
  refused.error = std::move(why);
  return refused;
}

}  // namespace

DumpSource::DumpSource(std::string file, bool keepInput) : file_(std::move(file)), keepInput_(keepInput) {}

std::string DumpSource::FileLabel() const { return file_ == "-" ? "standard input" : file_; }

std::string DumpSource::DriveText() const { return FileLabel() + ": " + rootName_; }

DumpRead DumpSource::Read(UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                          ScanControl& control) const {
  // An input read once is never opened again: a FIFO's second open would wait for a
  // writer, or take a writer's data meant for someone else.
  if (std::optional<DumpRead> done = ReadAgain(view, place, part, options, control)) return std::move(*done);
  // Reached only while the input is still Unread: a regular file, or a stream no read has claimed
  // yet.
  UniqueFd opened;
  int fd = STDIN_FILENO;
  if (file_ != "-") {
    // Without O_NONBLOCK, opening a FIFO waits for a writer where nothing can stop it.
    opened = UniqueFd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!opened.Valid()) return Refused(std::string("cannot open it: ") + std::strerror(errno));
    fd = opened.Get();
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refused(std::string("cannot read it: ") + std::strerror(errno));
  // A regular file is read from its first byte each time, so no copy is kept and the state stays
  // Unread.
  if (S_ISREG(st.st_mode)) return ReadDump(fd, view, place, part, options, control);
  // A stream may have been claimed by another thread since the first check; ReadStream checks
  // again under the lock.
  return ReadStream(fd, view, place, part, options, control);
}

std::optional<DumpRead> DumpSource::ReadAgain(UsageView& view, const std::string& place, DumpPart part,
                                              const ScanOptions& options, ScanControl& control, bool claim) const {
  int copy = -1;
  {
    std::lock_guard lock(mutex_);
    switch (once_) {
      case Once::Kept:
        // Read outside the lock: ReadDump neither uses nor moves the descriptor's offset, so
        // several reads can share the copy.
        copy = copy_.Get();  // never changes once kept
        break;
      case Once::Reading:
        return Refused("it is being read, and it can be read only once (it is not a regular file)");
      case Once::Spent:
        return Refused(spent_);
      case Once::Unread:
        // Only a claiming caller moves the state on, so a concurrent read sees Reading and is
        // refused.
        if (claim) once_ = Once::Reading;
        return std::nullopt;
    }
  }
  return ReadDump(copy, view, place, part, options, control);
}

DumpRead DumpSource::ReadStream(int fd, UsageView& view, const std::string& place, DumpPart part,
                                const ScanOptions& options, ScanControl& control) const {
  if (std::optional<DumpRead> done = ReadAgain(view, place, part, options, control, true)) return std::move(*done);
  DumpRead read;
  UniqueFd kept;
  // Without a copy the input is read once and then turns Spent, even after a read that succeeded.
  if (!keepInput_) {
    read = ReadDump(fd, view, place, part, options, control);
  } else {
    const std::string folder = TemporaryFolder();
    kept = UniqueFd(AnonymousFile(folder));
    struct statvfs room {};
    if (!kept.Valid()) {
      read = Refused("cannot make a copy of it in the temporary folder '" + folder + "': " + std::strerror(errno));
    } else if (::fstatvfs(kept.Get(), &room) != 0) {
      read = Refused("cannot tell the free space of the temporary folder '" + folder + "': " + std::strerror(errno));
    } else {
      DumpCopy copy;
      copy.fd = kept.Get();
      copy.folder = folder;
      // Free space usable without privilege: 1000 blocks of 4096 bytes gives a room of 4096000
      // bytes for the copy.
      copy.room = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
      read = ReadDump(fd, view, place, part, options, control, &copy);
    }
  }
  std::lock_guard lock(mutex_);
  // Only a finished read that made a copy can be read again.
  if (read.status == OpStatus::Done && kept.Valid()) {
    copy_ = std::move(kept);
    once_ = Once::Kept;
  } else {
    once_ = Once::Spent;
    const std::string once = "it can be read only once (it is not a regular file), and ";
    // A bad dump keeps its own error; a cancelled or finished read without a copy is refused with
    // "it can be read only once…".
    spent_ = read.status == OpStatus::BadInput    ? read.error
             : read.status == OpStatus::Cancelled ? once + "its read was stopped"
                                                  : once + "it has been read";
  }
  return read;
}

}  // namespace sorvane
