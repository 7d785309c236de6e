#pragma once
// The largest files of a tree. A scan keeps only folders as records; these are the files it
// met that were at least as large as a floor that rises as the list fills, so that the
// largest files below any folder are known without a second pass.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "usage/tree/dir_node.h"

namespace sorvane {

// A later run of a large folder's listing, stat'ed apart: its first position in the
// listing, and the subdirectories listed before it.
struct SplitRun {
  const DirNode* folder;
  std::uint32_t firstIndex;
  std::uint32_t dirsBefore;
};

// Marks a parallel scan's order that already counts every subdirectory listed before the
// file (a hard-linked file, credited once the tree was whole).
inline constexpr std::uint64_t kOrderSettled = 1ull << 63;

// About a megabyte of files.
inline constexpr std::size_t kKeptFilesCap = 20000;

struct KeptFile {
  DirNode* parent = nullptr;  // the folder that lists it
  std::string name;           // the listing's bytes
  std::uint64_t bytes = 0;    // as the scan counted it: allocated, or apparent
  std::int64_t mtime = 0;     // seconds since the epoch
  // Depth-first listing order among the files of one scan; while a parallel scan runs,
  // (subdirectories listed before it << 32) | its position in the folder's listing.
  std::uint64_t order = 0;
};

// Every file of the tree of at least Floor() bytes, at most cap of them: when one more
// would pass the cap, the smallest sizes kept go, every file of each, until an eighth of the
// list has gone, and the floor rises above them. A caller that needs n files whatever their ties (keepAtLeast) holds the floor
// back while fewer than n would remain, and may then keep more than cap.
class KeptFiles {
 public:
  explicit KeptFiles(std::size_t cap = kKeptFilesCap, std::size_t keepAtLeast = 0)
      : cap_(cap), keepAtLeast_(keepAtLeast) {}

  std::uint64_t Floor() const { return floor_; }
  bool Wanted(std::uint64_t bytes) const { return bytes >= floor_; }
  void Offer(KeptFile file);
  // Drops every file below floor; a lower floor changes nothing.
  void RaiseFloor(std::uint64_t floor);

  // Forgets the files in top and below it, before those records are released.
  void DropSubtree(const DirNode& top);
  // Adds the files a scan of top alone kept, those in scanRoot (its own record for top)
  // going to top. The floor becomes the higher of the two.
  void Graft(KeptFiles&& scanned, const DirNode* scanRoot, DirNode& top);
  // A file that left the tree; false when it was not kept.
  bool Remove(const DirNode& parent, std::string_view name);

  // Replaces the parallel scan's orders with depth-first listing order below top. A file
  // listed in a split run of a large folder counted only that run's subdirectories: runs
  // name the subdirectories listed before each such run.
  void NumberInListingOrder(const DirNode& top, const std::vector<SplitRun>& runs = {});

  const std::vector<KeptFile>& Files() const { return files_; }  // in no order
  // The kept files in dir and below it, largest first, ties in listing order.
  std::vector<const KeptFile*> Below(const DirNode& dir) const;
  std::size_t Size() const { return files_.size(); }
  void Clear();

 private:
  void Prune();

  std::size_t cap_;
  std::size_t keepAtLeast_;
  std::uint64_t floor_ = 0;
  std::vector<KeptFile> files_;
  std::size_t pruneAt_ = 0;  // with ties held for keepAtLeast: the size that prunes again
};

// Whether dir is node or one of its ancestors.
bool IsWithin(const DirNode* node, const DirNode& dir);

// The file's path below top, which holds it: "name", or "a/b/name" (the listing's bytes).
std::string PathBelow(const KeptFile& file, const DirNode& top);

}  // namespace sorvane
