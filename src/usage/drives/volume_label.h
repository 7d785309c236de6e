#pragma once
// Volume labels of block devices: udev's links first, the device's own superblock where
// there is no udev (containers, minimal systems).

#include <map>
#include <string>

namespace sorvane {

// The path with links, "." and ".." resolved; empty when it cannot be.
std::string CanonicalPath(const std::string& path);

// Volume labels by canonical device path, from a folder of links such as /dev/disk/by-label.
std::map<std::string, std::string> ReadVolumeLabels(const std::string& labelDir);

// The file system label that libblkid reads from the device or image at path; empty when
// there is none or the device cannot be read (an unprivileged user, mostly). Reads a few
// kilobytes: only for local block devices, never for a network or FUSE mount.
std::string ProbeVolumeLabel(const std::string& path);

}  // namespace sorvane
