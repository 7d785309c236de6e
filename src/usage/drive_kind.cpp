#include "usage/drive_kind.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace sorvane {
namespace {

constexpr std::string_view kPseudoTypes[] = {
    "proc",    "sysfs",      "cgroup",  "cgroup2",     "devpts",    "devtmpfs",   "securityfs",
    "debugfs", "tracefs",    "mqueue",  "bpf",         "pstore",    "configfs",   "autofs",
    "binfmt_misc", "fusectl", "nsfs",   "hugetlbfs",   "rpc_pipefs", "efivarfs",  "selinuxfs",
    "nfsd",    "fuse.portal", "rootfs"};

constexpr std::string_view kRemoteTypes[] = {
    "nfs",  "nfs4",           "cifs",  "smb3", "smbfs",      "sshfs",     "fuse.sshfs", "9p",
    "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs", "afs", "fuse.rclone", "lustre"};

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool IsRemoteType(const std::string& t) { return Contains(kRemoteTypes, t); }

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool IsPseudoFileSystem(const std::string& fsType) { return Contains(kPseudoTypes, fsType); }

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
  if (IsRemoteType(t)) return kDriveRemote;
  if (t == "iso9660" || t == "udf") return kDriveCdRom;
  if (t == "tmpfs" || t == "ramfs") return kDriveRamDisk;
  // Device number 0 means no block device (overlay, fuse, btrfs subvolumes report others).
  if (mount.major != 0 && IsRemovableDevice(sysfsRoot, mount.major, mount.minor)) return kDriveRemovable;
  return kDriveFixed;
}

}  // namespace sorvane
