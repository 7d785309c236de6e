#pragma once
// What the history keeps of a finished scan: its directories, flat, copied out of the tree
// so that a writer thread can store them while the window goes on using (and freeing) the
// tree itself. Files are never kept.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "usage/tree/dir_node.h"

namespace sorvane {

// Where a scan was made. The drive key names the file system (its UUID where known), so a
// drive mounted elsewhere keeps its history; fsPath is the scan's root inside that file
// system, "/" or "/a/b/", so a scan of a folder and a scan of the drive meet on its paths.
struct HistoryPlace {
  std::string driveKey;
  std::string fsPath = "/";
  std::string shownPath;  // the directory as the user named it, for listings
};

struct HistoryDir {
  std::uint32_t parent = 0;  // index of the parent in dirs; the root's is its own, 0
  std::uint32_t nameOffset = 0;
  std::uint32_t nameSize = 0;
  std::uint32_t entries = 0;
  std::uint64_t bytes = 0;  // tree bytes
};

struct HistorySnapshot {
  HistoryPlace place;
  std::int64_t time = 0;  // seconds since the epoch
  bool apparentSize = false;
  std::string exclusions;  // the scan's exclusion patterns, one a line, "caches" marked
  // Parents stand before their children; dirs[0] is the scan's root.
  std::vector<HistoryDir> dirs;
  std::string names;

  std::string_view Name(const HistoryDir& dir) const { return {names.data() + dir.nameOffset, dir.nameSize}; }
};

// The directories of the tree below root (root included), its free-space entry left out and
// taken off the root's size. Names are the file system's bytes. Throws std::bad_alloc.
void SnapshotTree(const DirNode& root, HistorySnapshot& snapshot);

// The exclusion text two scans compare: patterns one a line, then "+caches" when set.
std::string ExclusionText(const std::vector<std::string>& patterns, bool excludeCaches);

}  // namespace sorvane
