#pragma once
// The usage tree: what a scan leaves behind. Every part of Sorvane reads these records
// directly; they are plain data with links, no accessors.

#include <cstdint>
#include <string>
#include <vector>

#include "usage/tree/compact_fields.h"

namespace sorvane {

// Name of the pseudo child that stands for a drive's free space.
inline constexpr const char* kFreeSpaceName = "...free...";
// Name of every root record, whatever directory it stands for.
inline constexpr const char* kRootName = "/";

// One directory, one file (files view only), or the free space of a drive.
// Only directories are records in the main view: a tree of 500,000 files in 20,000
// directories costs 20,000 of these. The files view has one per file, so a record stays
// at 120 bytes and its name: 128 with the allocator's word.
struct DirNode {
  DirNode* next = nullptr;        // next sibling in the parent's child list
  DirNode* firstChild = nullptr;
  DirNode* lastChild = nullptr;   // new children are appended here
  DirNode* parent = nullptr;      // none for a root
  // Entries sorted by size, largest first; built for the shown node only, empty elsewhere.
  OrderIndex order;
  // Directory: subdirectory records + 1 (self entry) + 1 at a root with a free-space entry.
  // Files root: file entries + 1, or 0 without files. File and free-space entries: 0.
  std::uint32_t entryCount = 0;
  // The free-space entry. Its name, "...free...", is also a valid directory name here, so
  // the name alone cannot tell them apart.
  bool freeSpace = false;
  // A directory that could not be opened or listed whole: it counts what could be seen.
  bool unreadable = false;
  // The errno of that failure when it is known (every errno fits a byte), else 0.
  std::uint8_t readErrno = 0;
  std::string name;               // as shown: lowered when LowerCase was on at scan time
  OptionalName fsName;            // the listing's bytes when they differ from name, else empty
  std::uint64_t ownBytes = 0;     // files directly in it (and its own blocks); file size; free bytes
  std::uint64_t treeBytes = 0;    // ownBytes + treeBytes of every child
  OptionalName largestName;       // first-listed largest file directly in it; empty if none > 0
  std::uint64_t largestBytes = 0;
};

// The name that reaches the entry on disk: the listing's own bytes.
inline const std::string& FsName(const DirNode& node) {
  return node.fsName.empty() ? node.name : node.fsName.str();
}

inline bool IsFreeSpaceEntry(const DirNode& node) { return node.freeSpace; }

// Flags a directory the scan could not read; error is errno at the failure, or 0 unknown.
inline void MarkUnreadable(DirNode& dir, int error) {
  dir.unreadable = true;
  if (error > 0 && error < 256) dir.readErrno = static_cast<std::uint8_t>(error);
}

// One tree with the references a scan and the display need. A view owns its tree.
struct UsageView {
  DirNode* scanDir = nullptr;  // the directory a running scan is filling
  DirNode* root = nullptr;
  DirNode* self = nullptr;     // the record the self entry stands for
  DirNode* shown = nullptr;    // the record whose order index is displayed (always the root)

  UsageView() = default;
  UsageView(const UsageView&) = delete;
  UsageView& operator=(const UsageView&) = delete;
  ~UsageView();

  // Releases the tree and clears every reference.
  void Clear();
};

static_assert(sizeof(void*) != 8 || sizeof(DirNode) <= 120, "a record grew past 120 bytes");

// Appends child behind parent's last child and makes parent its parent.
void AppendChild(DirNode& parent, DirNode& child);

// Saturating addition: sizes never wrap, even for trees of huge sparse files.
inline std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

// Whether a size stopped at the largest count: the true size is that or more. (No real
// file system holds 2^64 - 1 bytes, so the value itself marks a saturated sum.)
inline bool IsSaturated(std::uint64_t bytes) { return bytes == UINT64_MAX; }

}  // namespace sorvane
