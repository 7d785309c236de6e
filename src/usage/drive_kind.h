#pragma once
// What kind of drive a mounted file system is.

#include <string>

#include "usage/mount_table.h"

namespace sorvane {

enum DriveKind : int {
  kDriveUnknown = 0,  // pseudo file systems: kept out of the drive box
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// proc, sysfs, cgroup and the like: nothing a user stores files on.
bool IsPseudoFileSystem(const std::string& fsType);

// Whether the block device major:minor sits on a disk that reports removable media or
// hangs off USB, as sysfsRoot ("/sys" outside tests) describes it.
bool IsRemovableDevice(const std::string& sysfsRoot, unsigned major, unsigned minor);

// Remote for network file systems, CD-ROM for iso9660 and udf, RAM disk for tmpfs and
// ramfs, removable for a removable or USB block device, fixed for every other real file
// system; kDriveUnknown for pseudo file systems.
DriveKind ClassifyDrive(const MountEntry& mount, const std::string& sysfsRoot);

}  // namespace sorvane
