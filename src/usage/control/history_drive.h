#pragma once
// Which file system a scanned directory lies on, as the history names it.

#include <string>
#include <vector>

#include "usage/control/history_snapshot.h"
#include "usage/drives/mount_table.h"

namespace sorvane {

// The place of currentPath ("/" or "/a/b/") below the drive mounted at mountPoint: the key
// is "uuid:" and the file system's UUID where /dev/disk/by-uuid or the device's superblock
// tells it, else "mount:" with the mount point and the device; a bind mount's paths start at
// the folder it shows.
HistoryPlace PlaceOf(const std::string& mountPoint, const std::string& currentPath,
                     const std::vector<MountEntry>& mounts, const std::string& uuidLinkDir = "/dev/disk/by-uuid");

// The same with this process's mount table.
HistoryPlace PlaceOf(const std::string& mountPoint, const std::string& currentPath);

}  // namespace sorvane
