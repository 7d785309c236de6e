#include "usage/scan/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "io/dir_fd.h"
#include "usage/tree/lower_case.h"
#include "usage/scan/dir_reader.h"
#include "usage/scan/entry_facts.h"

namespace sorvane {
namespace {

// Below this many names one thread stats them all: starting workers costs more than
// they save on a folder of a few thousand files.
constexpr std::size_t kSplitThreshold = 4096;
constexpr std::size_t kChunk = 1024;

// Records read from the listing and not yet in the tree, in listing order. They are
// released with the listing unless Release hands them over.
class PendingFiles {
 public:
  PendingFiles() = default;
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;
  ~PendingFiles() {
    for (DirNode* node : nodes) delete node;
  }
  std::deque<DirNode*> Release() { return std::exchange(nodes, {}); }

  // A deque: it grows without the copy (and the twice-sized moment) of a vector.
  std::deque<DirNode*> nodes;
};

// Set on a pending record that turned out not to be a file, or to be gone.
constexpr std::uint32_t kNotAFile = 1;

// A record for every name but "." and ".."; names the listing already marks as
// directories are left out, so they cost no statx. False when the listing failed part-way.
bool ReadNames(int fd, PendingFiles& pending, const ScanOptions& options, const std::string& dirPath,
               ScanControl& control) {
  const bool lowerCase = options.lowerCase;
  EntryRules rules;
  rules.exclude = options.exclude.get();
  std::vector<char> buffer;
  DirReader reader(fd, buffer);
  unsigned char type = DT_UNKNOWN;
  while (const char* name = reader.Next(&type)) {
    if (control.Cancelled()) return true;
    if (type == DT_DIR) continue;
    if (ExcludedByPattern(rules, dirPath, name)) {
      control.CountExcluded();
      continue;
    }
    pending.nodes.push_back(nullptr);
    DirNode* file = pending.nodes.back() = AllocNode();
    if (lowerCase) {
      file->name = LowerName(name);
      if (file->name != name) file->fsName = name;
    } else {
      file->name = name;
    }
  }
  return !reader.Failed();
}

// Sizes records [from, to); false when a file could not be stat'ed for another reason
// than being gone.
bool StatRange(int fd, const std::deque<DirNode*>& nodes, std::size_t from, std::size_t to, bool apparentSize,
               const ScanControl& control) {
  // Folders are no files wherever they are mounted, and no cache tag is looked for.
  EntryRules rules;
  rules.apparentSize = apparentSize;
  bool ok = true;
  for (std::size_t i = from; i < to; ++i) {
    if (control.Cancelled()) return ok;
    DirNode& file = *nodes[i];
    const EntryFacts facts = ClassifyEntry(fd, FsName(file).c_str(), rules);
    if (facts.kind != EntryKind::File) {
      if (facts.kind == EntryKind::Unstatable) ok = false;
      file.entryCount = kNotAFile;
      continue;
    }
    file.ownBytes = file.treeBytes = facts.Bytes(apparentSize);
  }
  return ok;
}

// The listing order stays that of one stream; only the statx calls are shared out, in
// chunks taken in turn, so a folder of a million files uses every core.
bool StatAll(int fd, const std::deque<DirNode*>& nodes, const ScanOptions& options, const ScanControl& control) {
  const std::size_t n = nodes.size();
  unsigned threads = options.threads != 0 ? options.threads : DefaultScanThreads();
  if (n < kSplitThreshold || threads < 2) return StatRange(fd, nodes, 0, n, options.apparentSize, control);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, (n + kChunk - 1) / kChunk));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (std::size_t from; (from = next.fetch_add(kChunk)) < n;)
      if (!StatRange(fd, nodes, from, std::min(n, from + kChunk), options.apparentSize, control)) ok.store(false);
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
  PendingFiles pending;
  const std::string dirPath = path.empty() || path.back() == '/' ? path : path + "/";
  bool complete = ReadNames(fd.Get(), pending, options, dirPath, control);
  if (!StatAll(fd.Get(), pending.nodes, options, control)) complete = false;
  if (!complete) control.CountUnreadable();
  if (control.Cancelled()) return 0;

  std::uint32_t count = 0;
  for (DirNode* node : pending.Release()) {
    if (node->entryCount == kNotAFile) {
      delete node;
      continue;
    }
    AppendChild(dir, *node);
    dir.treeBytes = AddBytes(dir.treeBytes, node->treeBytes);
    ++count;
  }
  return count;
}

OpStatus ScanFilesWith(UsageView& filesView, ScanControl& control, const FileLister& list) {
  control.SetStage(kReadingFiles);
  filesView.Clear();
  try {
    DirNode* root = AllocNode();
    root->name = kRootName;
    filesView.root = filesView.self = filesView.shown = filesView.scanDir = root;
    const auto [status, files] = list(filesView);
    filesView.scanDir = nullptr;
    if (control.Cancelled() || status != OpStatus::Done) {
      filesView.Clear();
      return control.Cancelled() ? OpStatus::Cancelled : status;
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

OpStatus ScanFiles(UsageView& filesView, const std::string& path, const ScanOptions& options,
                   ScanControl& control) {
  return ScanFilesWith(filesView, control, [&](UsageView& view) {
    return std::pair{OpStatus::Done, ListFiles(view, path, options, control)};
  });
}

}  // namespace sorvane
