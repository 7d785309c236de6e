#pragma once
// A stand-in for the system's own files, for SystemDriveSource(root): a sysfs with a SATA
// disk, a USB stick and a virtio disk, mount tables from tests/usage/data, and file system
// images with labels.

#include <string>

#include "support/temp_tree.h"

namespace sorvane::test {

// The text of a file in tests/usage/data.
std::string ReadData(const std::string& name);

// sys/ under t as the kernel lays it out for a SATA disk sda (8:0, partitions 8:1 and 8:2),
// a USB stick sdb (8:16, partition 8:17) and a virtio disk vda (254:0, partition 254:1).
// Partitions carry the uevent DEVNAME line.
void MakeSysfs(const TempTree& t);

// Writes text as t's proc/self/mountinfo.
void WriteMountTable(const TempTree& t, const std::string& text);

// An ext2 superblock with the given volume label at rel: enough for libblkid to read it.
void WriteExtImage(const TempTree& t, const std::string& rel, const std::string& label);

}  // namespace sorvane::test
