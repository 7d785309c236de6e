/*
 * Measures the bytes that lie in folders of a drive on which other file systems are mounted. It
 * reads the mount table for mounts that sit directly on the drive's own mount. It then clones the
 * drive's mount with open_tree, and the clone carries none of those mounts. Each covered folder is
 * scanned through the clone's /proc/self/fd path, summed into the total, and sorted largest first.
 */
#include "usage/drives/hidden_under_mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/dir_fd.h"
#include "usage/drives/account_facts.h"
#include "usage/drives/mount_table.h"
#include "usage/tree/dir_node.h"

namespace sorvane {
namespace {

// Asks statx for the mount ID without setting off an automount; 0 when the call fails or no mount
// ID comes back, and a 0 drive ID matches no mount below.
std::uint64_t MountIdOf(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
    return 0;
  return sx.stx_mnt_id;
}

// The mount point's path below the drive's: "/home/u/mnt" below "/home" is "u/mnt".
std::string Below(const std::string& mountPoint, const std::string& drive) {
  // The root drive's prefix is a single "/", so only one character is dropped: "/mnt" below "/" is
  // "mnt".
  if (drive == "/") return mountPoint.substr(1);
  return mountPoint.substr(drive.size() + 1);
}

}  // namespace

HiddenUnderMounts MeasureHiddenUnderMounts(const std::string& mountPoint, unsigned threads, ScanControl& control,
                                           const std::string& mountInfoPath) {
  HiddenUnderMounts hidden;
  const std::uint64_t driveId = MountIdOf(mountPoint);
  const std::string prefix = mountPoint == "/" ? "/" : mountPoint + "/";
  // A mount counts only when its parent is the drive's mount and it lies under prefix. The
  // trailing slash keeps "/home2" from counting as below "/home".
  for (const MountEntry& m : ReadMountTable(mountInfoPath))
    if (driveId != 0 && m.parentId == driveId && m.mountId != driveId && m.mountPoint.starts_with(prefix))
      hidden.folders.push_back({m.mountPoint, 0});
  if (hidden.folders.empty()) return hidden;

  // A clone without the mounts on it shows the folders as they are below them. It is only
  // a descriptor: closing it leaves nothing behind.
  UniqueFd clone(::open_tree(AT_FDCWD, mountPoint.c_str(), OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC));
  if (!clone.Valid()) {
    hidden.seen = false;
    hidden.reason = errno == EPERM ? "only root can look under them" : std::strerror(errno);
    return hidden;
  }
  // The clone is reached by path through procfs, so it must stay open until every scan below has
  // ended.
  const std::string base = "/proc/self/fd/" + std::to_string(clone.Get()) + "/";
  for (CoveredFolder& folder : hidden.folders) {
    // A scan that gives no totals leaves the folder at 0 bytes, and those 0 bytes are still added.
    if (const std::optional<ScanTotals> totals = ScanTotalsAt(base + Below(folder.mountPoint, mountPoint), threads, control))
      folder.bytes = totals->treeBytes;
    hidden.bytes = AddBytes(hidden.bytes, folder.bytes);
  }
  // stable_sort keeps folders of equal size in mount table order.
  std::stable_sort(hidden.folders.begin(), hidden.folders.end(),
                   [](const CoveredFolder& a, const CoveredFolder& b) { return a.bytes > b.bytes; });
  return hidden;
}

}  // namespace sorvane
