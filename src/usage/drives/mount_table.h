#pragma once
// The mounted file systems, as /proc/self/mountinfo lists them.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

struct MountEntry {
  std::uint64_t mountId = 0;
  std::uint64_t parentId = 0;  // the mount this one sits on
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;        // the folder of the file system mounted: "/", or a bind's "/srv/data"
  std::string mountPoint;  // octal escapes decoded
  std::string fsType;      // "ext4", "nfs4", "fuse.sshfs"
  std::string source;      // "/dev/sda1", "server:/export", "tmpfs"
  bool readOnly = false;   // mounted ro
};

// Parses mountinfo text with libmount; malformed lines are skipped. Where one mount hides
// another at the same mount point, only the later (visible) one is kept.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The mount table in the mountinfo file at path ("/proc/self/mountinfo" for this process's);
// empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& path = "/proc/self/mountinfo");

}  // namespace sorvane
