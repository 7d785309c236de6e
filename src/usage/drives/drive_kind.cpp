#include "usage/drives/drive_kind.h"

#include <libmount.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace sorvane {
namespace {

// libmount counts these as pseudo, yet users keep files on them: RAM disks, a container's
// root, a virtual machine's shared folder, the desktop's network shares.
constexpr std::string_view kFileHoldingTypes[] = {"tmpfs", "ramfs", "overlay", "virtiofs", "fuse.gvfsd-fuse"};

// What libmount does not count as pseudo: the desktop's document portal re-exports files
// kept elsewhere, and swap holds none.
constexpr std::string_view kMorePseudoTypes[] = {"fuse.portal", "fuse.xdg-document-portal", "swap"};

// Network file systems that libmount does not list.
constexpr std::string_view kMoreRemoteTypes[] = {"ceph", "sshfs", "davfs", "fuse.davfs", "fuse.glusterfs",
                                                 "fuse.rclone", "lustre", "fuse.gvfsd-fuse"};

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool IsPseudoFileSystem(const std::string& fsType) {
  if (Contains(kFileHoldingTypes, fsType)) return false;
  return mnt_fstype_is_pseudofs(fsType.c_str()) != 0 || Contains(kMorePseudoTypes, fsType);
}

bool IsNetworkFileSystem(const std::string& fsType) {
  return mnt_fstype_is_netfs(fsType.c_str()) != 0 || Contains(kMoreRemoteTypes, fsType);
}

bool IsRemovableDevice(const std::string& sysfsRoot, unsigned major, unsigned minor) {
  const std::string link = sysfsRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return false;
  std::string device = resolved;
  // A partition's disk is the folder above it.
  std::ifstream partition(device + "/partition");
  const std::string disk = partition ? device.substr(0, device.rfind('/')) : device;
  if (ReadFirstLine(disk + "/removable") == "1") return true;
  return disk.find("/usb") != std::string::npos;
}

DriveKind ClassifyDrive(const MountEntry& mount, const std::string& sysfsRoot) {
  const std::string& t = mount.fsType;
  if (IsPseudoFileSystem(t)) return kDriveUnknown;
  if (IsNetworkFileSystem(t)) return kDriveRemote;
  if (t == "iso9660" || t == "udf") return kDriveCdRom;
  if (t == "tmpfs" || t == "ramfs") return kDriveRamDisk;
  // Device number 0 means no block device (overlay, fuse, btrfs subvolumes report others).
  if (mount.major != 0 && IsRemovableDevice(sysfsRoot, mount.major, mount.minor)) return kDriveRemovable;
  return kDriveFixed;
}

}  // namespace sorvane
