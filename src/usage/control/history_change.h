#pragma once
// What changed in a directory's entries since an earlier scan.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "usage/control/history_store.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

struct EntryChange {
  bool isNew = false;      // not there at the earlier scan
  bool grew = false;       // else it shrank, or stayed when delta is 0
  std::uint64_t delta = 0;
};

// A directory's entries against the earlier scan. When the two scans measured differently
// (size mode, exclusions), refusal says why and nothing is compared.
struct DirChanges {
  std::int64_t earlierTime = 0;
  std::string refusal;
  std::unordered_map<std::string, EntryChange> entries;  // by file-system name
  EntryChange files;                                     // the files directly in it
  std::uint32_t goneDirs = 0;                            // there then, not now
  std::uint64_t goneBytes = 0;
  std::vector<StoredEntry> gone;                         // in the earlier scan's order
  EntryChange total;                                     // the directory's own tree size
};

EntryChange ChangeBetween(std::uint64_t before, std::uint64_t now);

// The changes of dir's entries (subdirectories and its own files) since earlier.
DirChanges CompareDir(const DirNode& dir, const StoredDir& earlier);

// Nothing when the scans compare; else why not, one sentence.
std::string WhyNotComparable(bool apparentNow, const std::string& exclusionsNow, const HistoryScan& earlier);

// The change of the shown directory's entry; nothing for entries the earlier scan cannot
// speak of (the free space) or when there is no comparison.
std::optional<EntryChange> ChangeOf(const DirChanges& changes, const DirNode& entry, bool isSelf);

}  // namespace sorvane
