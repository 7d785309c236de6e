#include "usage/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>
#include <vector>

#include "usage/alloc_node.h"
#include "usage/dir_fd.h"
#include "usage/lower_case.h"

namespace sorvane {
namespace {

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Below this many names one thread stats them all: starting workers costs more than
// they save on a folder of a few thousand files.
constexpr std::size_t kSplitThreshold = 4096;
constexpr std::size_t kChunk = 1024;

// The names of one listing, packed: offset i is where name i starts, each ends in NUL.
struct Listing {
  std::string bytes;
  std::vector<std::uint32_t> offsets;
  const char* Name(std::size_t i) const { return bytes.data() + offsets[i]; }
};

enum class Kind : std::uint8_t { Unknown, Directory, File, Gone };

struct Stat {
  std::uint64_t bytes = 0;
  Kind kind = Kind::Unknown;
};

// Reads every name but "." and ".."; names the listing already marks as directories are
// left out, so they cost no statx. False when the listing failed part-way.
bool ReadNames(int fd, Listing& listing, const ScanControl& control) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    long got;
    do got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    if (got == 0) return true;
    if (control.Cancelled()) return true;
    for (long off = 0; off < got;) {
      const auto* entry = reinterpret_cast<const linux_dirent64*>(buffer.data() + off);
      off += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (entry->d_type == DT_DIR) continue;
      listing.offsets.push_back(static_cast<std::uint32_t>(listing.bytes.size()));
      listing.bytes.append(name);
      listing.bytes.push_back('\0');
    }
  }
}

// Stats names [from, to) of the listing into stats; false when a file could not be
// stat'ed for another reason than being gone.
bool StatRange(int fd, const Listing& listing, std::vector<Stat>& stats, std::size_t from, std::size_t to,
               bool apparentSize, const ScanControl& control) {
  bool ok = true;
  for (std::size_t i = from; i < to; ++i) {
    if (control.Cancelled()) return ok;
    struct statx st;
    if (::statx(fd, listing.Name(i), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_BLOCKS,
                &st) != 0) {
      if (errno != ENOENT) ok = false;
      stats[i].kind = Kind::Gone;
      continue;
    }
    stats[i].kind = S_ISDIR(st.stx_mode) ? Kind::Directory : Kind::File;
    stats[i].bytes = apparentSize ? st.stx_size : st.stx_blocks * 512;
  }
  return ok;
}

// The listing order stays that of one stream; only the statx calls are shared out, in
// chunks taken in turn, so a folder of a million files uses every core.
bool StatAll(int fd, const Listing& listing, std::vector<Stat>& stats, const ScanOptions& options,
             const ScanControl& control) {
  const std::size_t n = listing.offsets.size();
  unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  if (n < kSplitThreshold || threads < 2) return StatRange(fd, listing, stats, 0, n, options.apparentSize, control);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, (n + kChunk - 1) / kChunk));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (std::size_t from; (from = next.fetch_add(kChunk)) < n;)
      if (!StatRange(fd, listing, stats, from, std::min(n, from + kChunk), options.apparentSize, control))
        ok.store(false);
  };
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception&) {
      break;  // fewer threads: the same listing, only slower
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  return ok.load();
}

}  // namespace

std::uint32_t ListFiles(UsageView& view, const std::string& path, const ScanOptions& options,
                        ScanControl& control) {
  DirNode& dir = *view.scanDir;
  UniqueFd fd(OpenDirectoryPath(path));
  if (!fd.Valid()) {
    control.CountUnreadable();
    return 0;
  }
  Listing listing;
  bool complete = ReadNames(fd.Get(), listing, control);
  std::vector<Stat> stats(listing.offsets.size());
  if (!StatAll(fd.Get(), listing, stats, options, control)) complete = false;
  if (!complete) control.CountUnreadable();
  if (control.Cancelled()) return 0;

  std::uint32_t count = 0;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    if (stats[i].kind != Kind::File) continue;
    const char* raw = listing.Name(i);
    DirNode* file = AllocNode();
    AppendChild(dir, *file);
    ++count;
    if (options.lowerCase) {
      file->name = LowerName(raw);
      if (file->name != raw) file->fsName = raw;
    } else {
      file->name = raw;
    }
    file->ownBytes = file->treeBytes = stats[i].bytes;
    dir.treeBytes = AddBytes(dir.treeBytes, stats[i].bytes);
  }
  return count;
}

OpStatus ScanFiles(UsageView& filesView, const std::string& path, const ScanOptions& options,
                   ScanControl& control) {
  control.SetStage(kReadingFiles);
  filesView.Clear();
  try {
    DirNode* root = AllocNode();
    root->name = kRootName;
    filesView.root = filesView.self = filesView.shown = filesView.scanDir = root;
    const std::uint32_t files = ListFiles(filesView, path, options, control);
    filesView.scanDir = nullptr;
    if (control.Cancelled()) {
      filesView.Clear();
      return OpStatus::Cancelled;
    }
    root->entryCount = files == 0 ? 0 : files + 1;
    control.SetStage(kSortingFiles);
    if (BuildOrder(filesView, false) != OpStatus::Done) {
      filesView.Clear();
      return OpStatus::OutOfMemory;
    }
    return OpStatus::Done;
  } catch (const std::bad_alloc&) {
    filesView.Clear();
    return OpStatus::OutOfMemory;
  }
}

}  // namespace sorvane
