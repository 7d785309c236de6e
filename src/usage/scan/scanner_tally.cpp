/*
 * Folds one classified directory entry into a FolderTally. Vanished and other-mount entries are
 * dropped, unstatable ones flag the tally, and excluded ones are counted. Subdirectories are held
 * for records to be made later. Linked files wait apart, while unlinked ones feed ownBytes, the
 * census and the largest file.
 */
#include "usage/scan/scanner_tally.h"

#include "usage/tree/dir_node.h"

namespace sorvane {

void FolderTally::Clear() {
  ownBytes = largestBytes = 0;
  largestIndex = UINT32_MAX;
  largestName.clear();
  subdirs.clear();
  linked.clear();
  unreadable = false;
  files = fileBytes = excluded = 0;
}

void TallyEntry(FolderTally& tally, const char* name, std::uint32_t listIndex, const EntryFacts& facts,
                bool apparentSize, CensusShare& gather) {
  switch (facts.kind) {
    case EntryKind::Gone:
    case EntryKind::OtherMount:
      // These leave no trace at all, not even in the progress counts.
      return;
    case EntryKind::Unstatable:
      tally.unreadable = true;
      return;
    case EntryKind::Excluded:
    case EntryKind::CacheDir:
      tally.excluded += 1;
      return;
    case EntryKind::Dir:
      tally.subdirs.push_back(TalliedSubdir{name, apparentSize ? 0 : facts.dsize});
      return;
    case EntryKind::File:
      break;
  }
  const std::uint64_t bytes = facts.Bytes(apparentSize);
  tally.files += 1;
  // Progress counts every file, linked ones too, before the link check diverts them.
  tally.fileBytes = AddBytes(tally.fileBytes, bytes);
  if (facts.nlink > 1) {
    tally.linked.push_back(LinkedFile{facts.dev, facts.ino, bytes, facts.mtime, listIndex,
                                      static_cast<std::uint32_t>(tally.subdirs.size()), name});
    return;
  }
  tally.ownBytes = AddBytes(tally.ownBytes, bytes);
  if (gather.Gathering()) {
    gather.types.Add(name, bytes);
    if (gather.Wanted(bytes))
      gather.Keep(name, bytes, facts.mtime, FileOrder(static_cast<std::uint32_t>(tally.subdirs.size()), listIndex));
  }
  // The strict > keeps the first listed of equal sizes; a folder of empty files keeps largestIndex
  // at UINT32_MAX.
  if (bytes > tally.largestBytes) {
    tally.largestBytes = bytes;
    tally.largestName = name;
    tally.largestIndex = listIndex;
  }
}

}  // namespace sorvane
