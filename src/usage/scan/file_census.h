#pragma once
// What a scan keeps of its files beyond the folders' totals: the largest files and the
// totals per type, gathered as the files are stat'ed, without a second pass.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "usage/scan/file_types.h"
#include "usage/tree/kept_files.h"

namespace sorvane {

struct FileCensus {
  KeptFiles largest;
  TypeTotals types;

  // One file the scan credited to dir (each hard-linked inode once).
  void Count(DirNode& dir, std::string_view name, std::uint64_t bytes, std::int64_t mtime, std::uint64_t order) {
    types.Add(name, bytes);
    if (largest.Wanted(bytes)) largest.Offer(KeptFile{&dir, std::string(name), bytes, mtime, order});
  }
  void Clear() {
    largest.Clear();
    types = TypeTotals();
  }
};

// A file's place in a parallel scan until the tree is whole (KeptFile::order).
inline std::uint64_t FileOrder(std::uint32_t dirsBefore, std::uint32_t listIndex) {
  return (static_cast<std::uint64_t>(dirsBefore) << 32) | listIndex;
}

// The census of a parallel scan. Workers read the floor without a lock and hand over what
// they gathered in batches, under the lock.
class SharedCensus {
 public:
  explicit SharedCensus(FileCensus& census) : census_(census), floor_(census.largest.Floor()) {}
  std::uint64_t Floor() const { return floor_.load(std::memory_order_relaxed); }
  // Empties files into the census, and types when given.
  void Take(std::vector<KeptFile>& files, TypeTotals* types);

 private:
  FileCensus& census_;
  std::mutex mutex_;
  std::atomic<std::uint64_t> floor_;
};

// One worker's share of a census: only that worker touches it. Files go to the census in
// small batches as they are met, so that the floor rises early and a folder of a million
// files holds back no more than a batch.
struct CensusShare {
  SharedCensus* shared = nullptr;  // none: the scan keeps no census
  DirNode* folder = nullptr;       // the folder whose entries are being stat'ed
  TypeTotals types;
  std::vector<KeptFile> files;

  bool Gathering() const { return shared != nullptr; }
  bool Wanted(std::uint64_t bytes) const { return bytes >= shared->Floor(); }
  void Keep(std::string_view name, std::uint64_t bytes, std::int64_t mtime, std::uint64_t order) {
    files.push_back(KeptFile{folder, std::string(name), bytes, mtime, order});
    if (files.size() >= 64) shared->Take(files, nullptr);
  }
  // The worker is done: everything goes to the census.
  void HandOver() {
    if (shared != nullptr) shared->Take(files, &types);
  }
};

}  // namespace sorvane
