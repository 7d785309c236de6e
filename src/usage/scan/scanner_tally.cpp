#include "usage/scan/scanner_tally.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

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

void TallyEntry(FolderTally& tally, int dirFd, const char* name, std::uint32_t listIndex,
                const EntryRules& rules) {
  struct statx st;
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kScanStatxMask, &st) != 0) {
    // Gone since the listing is fine; anything else (a folder that may be listed but not
    // searched) leaves part of this folder uncounted.
    if (errno != ENOENT) tally.unreadable = true;
    return;
  }
  const std::uint64_t blocksBytes = st.stx_blocks * 512;
  if (S_ISDIR(st.stx_mode)) {
    // Another mount sits here (or a bind mount of this one): its own drive, not ours.
    if (rules.useMountId ? st.stx_mnt_id != rules.mount
                         : makedev(st.stx_dev_major, st.stx_dev_minor) != rules.mount)
      return;
    if (rules.exclude != nullptr && rules.exclude->caches && HoldsCacheTag(dirFd, name)) {
      tally.excluded += 1;
      return;
    }
    tally.subdirs.push_back(TalliedSubdir{name, rules.apparentSize ? 0 : blocksBytes});
    return;
  }
  const std::uint64_t bytes = rules.apparentSize ? st.stx_size : blocksBytes;
  tally.files += 1;
  tally.fileBytes = AddBytes(tally.fileBytes, bytes);
  if (st.stx_nlink > 1) {
    tally.linked.push_back(LinkedFile{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, bytes, listIndex,
                                      static_cast<std::uint32_t>(tally.subdirs.size()), name});
    return;
  }
  tally.ownBytes = AddBytes(tally.ownBytes, bytes);
  if (bytes > tally.largestBytes) {
    tally.largestBytes = bytes;
    tally.largestName = name;
    tally.largestIndex = listIndex;
  }
}

}  // namespace sorvane
