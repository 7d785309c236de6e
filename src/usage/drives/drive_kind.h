#pragma once
// What kind of drive a mounted file system is.

#include <string>

#include "usage/drives/mount_table.h"

namespace sorvane {

enum DriveKind : int {
  kDriveUnknown = 0,  // pseudo file systems: kept out of the drive box
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// proc, sysfs, cgroup, swap and the like, as libmount knows them: nothing a user stores
// files on. tmpfs, ramfs, overlay, virtiofs and gvfs hold files and are not counted here.
bool IsPseudoFileSystem(const std::string& fsType);

// nfs, cifs, sshfs and the other file systems served over a network.
bool IsNetworkFileSystem(const std::string& fsType);

// Whether the block device major:minor sits on a disk that reports removable media or
// hangs off USB, as sysfsRoot ("/sys" outside tests) describes it.
bool IsRemovableDevice(const std::string& sysfsRoot, unsigned major, unsigned minor);

// Remote for network file systems, CD-ROM for iso9660 and udf, RAM disk for tmpfs and
// ramfs, removable for a removable or USB block device, fixed for every other real file
// system; kDriveUnknown for pseudo file systems.
DriveKind ClassifyDrive(const MountEntry& mount, const std::string& sysfsRoot);

}  // namespace sorvane
