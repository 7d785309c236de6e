#pragma once
// Which mounted file systems are drives, and which of those the drive box lists.

#include <string>
#include <vector>

#include "usage/drives/drive_kind.h"
#include "usage/drives/mount_table.h"

namespace sorvane {

enum class MountVerdict {
  kListed,     // a drive the box lists
  kHidden,     // a drive the box leaves out; started on, it is listed while it is the drive
  kNotADrive,  // pseudo file systems, /dev, and whatever lies under /proc and /sys
};

// Whether path is mountPoint or lies below it.
bool IsAtOrUnder(const std::string& path, const std::string& mountPoint);

// The verdict on one mount by itself: not a drive for a pseudo file system (kind unknown),
// /dev, and mounts under /proc or /sys; hidden for gvfs under /run/user, read-only images
// under /snap, read-only RAM disks (which nobody fills) and overlays other than the root;
// listed otherwise.
MountVerdict JudgeMount(const MountEntry& mount, DriveKind kind);

// Hides every listed mount that shows a folder of a file system which another listed mount
// shows too, or shows a folder above: bind mounts, and one device mounted twice. Of mounts
// showing the same folder the one with the shortest mount point stays. Linear in the number
// of mounts, for tables of thousands of bind mounts.
void HideDuplicates(const std::vector<MountEntry>& mounts, std::vector<MountVerdict>& verdicts);

}  // namespace sorvane
