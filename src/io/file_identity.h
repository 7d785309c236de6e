#pragma once
// Which file a path below a mount point names right now: what an action checks before it
// touches a file, so that a folder swapped for a symbolic link meanwhile never leads it
// into another tree.

#include <cstdint>
#include <string>

namespace sorvane {

struct FileIdentity {
  bool valid = false;  // false: nothing could be reached that way
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint32_t links = 0;
};

// The same file: both valid, same device and inode.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}

// The file that name names in the directory at place ("/" or "/a/b/") below mountPoint,
// reached from the mount point one directory after another without following a symbolic
// link or leaving the mount; the directory itself when name is empty. The entry itself may
// be a link: it is not followed either.
FileIdentity IdentifyBelow(const std::string& mountPoint, const std::string& place, const std::string& name);

}  // namespace sorvane
